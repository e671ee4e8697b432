#pragma once

// How the command-line tool shows what a modem says: modem text made safe
// for a terminal.

#include <QString>

namespace cli
{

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
