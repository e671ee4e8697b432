#pragma once

// The exit codes of corvella-cli, one per kind of outcome, so that a script
// can tell a typo in a profile from a modem that is not there, and a modem
// left half-written from one that was never touched.

#include <QString>

namespace cli
{

enum ExitCode : int {
    Success = 0,
    // Anything the program did not expect.
    Unexpected = 1,
    // A command line the program cannot follow, a profile it cannot read.
    UsageError = 2,
    // A profile or --set value the field rules refuse, an unknown setting, a
    // profile that is no JSON object; nothing was sent.
    InvalidValue = 3,
    // The port is missing, in use or not permitted, or vanished under us.
    PortUnavailable = 4,
    // No banner within the time-out, or the modem stayed silent to a command.
    NoAnswer = 5,
    // The modem refused a command (a reply without "OK", or one that says
    // "ERROR").
    Refused = 6,
    // The modem acknowledged the settings but reads back different ones.
    Mismatch = 7,
    // A write stopped (a failure, an interruption) after some settings went
    // out, and the modem now holds some of the profile's values but not
    // all: which ones is reported per setting.
    PartialWrite = 8,
    // Writing to standard output or standard error failed (a closed pipe, a
    // full disk): the work on the wire was done as far as it went, but its
    // report did not all reach its reader. Replaces the run's own code.
    OutputLost = 9,
    // The last of the codes above, which follow one another from 0; a code
    // added after it moves this along, and the words' table must grow with
    // it to build.
    LastPlainCode = OutputLost,
    // Ended by a signal before anything was left half-done: 128 plus the
    // signal's number (130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP).
    InterruptedBase = 128,
};

inline bool IsInterrupted(int code)
{
    return code > InterruptedBase && code < InterruptedBase + 64;
}

// Of two port outcomes, the one a run of several ports reports: an
// unexpected failure first, then a half-written modem, then an interruption,
// then the highest code (a modem left in a state nobody asked for outranks
// one that was never touched).
inline int WorseOutcome(int a, int b)
{
    const auto rank = [](int code) {
        if (code == Unexpected)
            return 1000;
        if (code == PartialWrite)
            return 900;
        if (IsInterrupted(code))
            return 800;
        return code;
    };
    return rank(a) >= rank(b) ? a : b;
}

// A code's name in a JSON line ("ok", "partial_write", ...) and its words
// in a table ("gravado em parte"). A code the table has no row for (128, or
// past 191) is shown as an unexpected error.
struct ExitCodeWords {
    int code;
    const char *name;
    const char16_t *text;
};

// The row of a code: its own, an interruption's for 129 to 191, or the
// unexpected error's.
const ExitCodeWords &WordsForCode(int code);
QString ResultName(int code);
QString ResultText(int code);

} // namespace cli
