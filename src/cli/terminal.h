#pragma once

// What the program may assume about where its output goes.

#include <cstdio>

namespace cli
{

// True when the stream is a terminal.
bool IsTerminal(std::FILE *stream);

// Colour only on a terminal, and never when NO_COLOR is set to anything.
bool UseColour(std::FILE *stream);

} // namespace cli
