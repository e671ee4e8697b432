#pragma once

// corvella-cli's command line read into a request for one command. --help
// and --version are answered here; so is a line that names no command or
// that the parser cannot follow.

#include "cli/commandrequest.h"

#include <optional>

namespace cli
{

struct ParsedCommandLine {
    CommandRequest request;
    // Set when the run ends here: help or version printed, or a usage error
    // said.
    std::optional<int> exitCode;
};
// The application exists; argv is read in the locale's encoding.
ParsedCommandLine ParseCommandLine(int argc, char *argv[]);

} // namespace cli
