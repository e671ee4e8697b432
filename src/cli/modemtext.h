#pragma once

// How the command-line tool judges and shows what a modem says: the whole
// value of a query reply, a refusal, and modem text made safe for a
// terminal.

#include "cli/profile.h"

#include <QString>

namespace cli
{

// The whole value a query reply carries for setting: everything after the
// first ": " up to the two characters that close the reply, the way the
// window reads the server. The port is then trimmed of blanks and control
// characters, as the window shows it; every other value is taken as it
// came. Unlike the window's fixed-width pieces, a modem that reports more,
// less or something else than was written cannot pass for it.
QString WholeValue(Setting setting, const QString &replyText);

// True when a line of the reply, after leading blanks, starts with "ERROR":
// the modem refused, whatever follows ("ERROR NOK" holds an "OK" too).
bool IsRefusal(const QString &replyText);

// The text with every control character written out ("\r", "\n", "\t",
// "\x1b", ...) and a backslash doubled, so that modem bytes printed for a
// terminal can neither move its cursor nor hide from the reader.
QString EscapeControls(const QString &text);

// A line of the program's own, which may carry text from outside (a port
// name, a profile key, another process's name), made safe for a terminal:
// every control character written out as EscapeControls does, backslashes
// left as they are, so that text escaped already reads the same.
QString TerminalSafe(const QString &text);

// A value from a modem or a profile as a report shows it: escaped, and cut
// after kShownValueLimit characters with its whole length stated, so that a
// modem that floods cannot fill the screen or a log.
inline constexpr int kShownValueLimit = 256;
QString ShownValue(const QString &value);

} // namespace cli
