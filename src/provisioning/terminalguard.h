#pragma once

// Terminals that are no modem's port: the program's own terminal, /dev/tty,
// the consoles, and any terminal that a session runs on (someone's shell).
// Opening one as a port would switch it to raw mode under its user and type
// the modem's commands on the screen; they are refused by name and passed
// over by patterns. Entries that are no serial device at all (files,
// folders, other devices) are told apart too, so that a pattern matching
// many of them costs nothing but a look.

#include <QString>

namespace cli
{

// Why the device at path is a terminal that must not be taken for a port,
// in words; empty when it may be.
QString TerminalInUse(const QString &path);

// Why the entry at path cannot be a serial port at all (not a character
// device, or one that is no terminal); empty when it may be one.
QString NotASerialDevice(const QString &path);

} // namespace cli
