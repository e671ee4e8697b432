#pragma once

// How the command-line tool's process ends once its work is done.

namespace cli
{

// Flushes the standard streams and ends the process with the exit code.
// On Windows the runtime libraries' own teardown is skipped: it can wait
// for good on a lock that one of the system's threads held when the exit
// ended it (seen with the serial ports' threads under Wine), long after
// every result was written. Elsewhere the process exits as usual.
[[noreturn]] void EndProcess(int exitCode);

} // namespace cli
