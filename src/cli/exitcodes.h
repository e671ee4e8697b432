#pragma once

// The exit codes of corvella-cli, one per kind of outcome, so that a script
// can tell a typo in a profile from a modem that is not there.

namespace cli
{

enum ExitCode : int {
    Success = 0,
    // Anything the program did not expect.
    Unexpected = 1,
    // A command line the program cannot follow.
    UsageError = 2,
    // A profile or --set value the field rules refuse, an unknown setting, a
    // profile that is no JSON object; nothing was sent.
    InvalidValue = 3,
    // The port is missing, in use or not permitted, or vanished under us.
    PortUnavailable = 4,
    // No banner within the time-out, or the modem stayed silent to a command.
    NoAnswer = 5,
    // The modem answered a command without "OK".
    Refused = 6,
    // The modem acknowledged the settings but reads back different ones.
    Mismatch = 7,
};

// Of two port outcomes, the one a run of several ports reports: an
// unexpected failure first, then the highest code (a modem left in a state
// nobody asked for outranks one that was never touched).
inline int WorseOutcome(int a, int b)
{
    if (a == Unexpected || b == Unexpected)
        return Unexpected;
    return a > b ? a : b;
}

} // namespace cli
