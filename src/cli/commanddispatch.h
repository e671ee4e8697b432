#pragma once

// Runs the command a request names, through its row of the command table,
// once the request was found to be one it takes: the options it takes, its
// ports and what it needs. A usage error is said on standard error (and as
// a JSON line with --json) and ends the run with its exit code.

#include "cli/commandrequest.h"

namespace cli
{

int RunCommand(const CommandRequest &request);

} // namespace cli
