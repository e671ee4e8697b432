#pragma once

// What the program may assume about where its output goes.

#include <cstdio>

namespace cli
{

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
