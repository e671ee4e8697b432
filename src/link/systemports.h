#pragma once

// The serial ports the operating system offers (the platform part).

#include <QString>
#include <QStringList>

// The system's serial ports as one comma text.
QString PlatformPortListing();

// The ports the system's console writes to (on Linux the names in
// /sys/class/tty/console/active, ttyS0 for a serial console): never offered,
// since nothing is to be sent to them. None on Windows.
QStringList SystemConsoleNames();

// The ports that are USB serial adapters: those Qt reports a vendor id for.
QStringList UsbAdapterNames();

// ListSerialPorts(PlatformPortListing(), UsbAdapterNames(),
// SystemConsoleNames()): what the real program offers, adapters first.
QStringList SystemSerialPorts();
