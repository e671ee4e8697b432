#pragma once

// What the program may assume about where its output goes.

#include <QByteArray>
#include <QString>
#include <cstdio>

namespace cli
{

// Makes the console show what the program writes: on Windows its output
// code page becomes UTF-8 and it interprets the progress view's escape
// sequences; elsewhere the terminal follows the locale already.
void SetUpConsole();

// The bytes that carry text to a terminal, a pipe or a file: UTF-8 on
// Windows (the console was set to it, and files get the same bytes), the
// locale's encoding elsewhere.
QByteArray Encoded(const QString &text);

// True when the stream is a terminal.
bool IsTerminal(std::FILE *stream);

// Colour only on a terminal, and never when NO_COLOR is set to anything.
bool UseColour(std::FILE *stream);

struct TerminalSize {
    int columns = 0;
    int rows = 0;
};
// The size of the terminal the stream writes to, asked anew on every call
// (the window may have been resized since); zeros when it is not known.
TerminalSize SizeOf(std::FILE *stream);

} // namespace cli
