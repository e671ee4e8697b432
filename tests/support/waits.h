#pragma once

// How long a test waits, at most, for what it waits for. Each is far beyond
// what the wait takes on an idle machine, so that a busy one (ctest -j, the
// sanitizer build) does not fail a test that would pass; a wait only runs to
// its end when something is wrong.

namespace waits
{

// A label, a log line, an open, a poll's verdict: what one step of the
// session brings.
inline constexpr int kEventMs = 10000;
// A whole read, send or reset with the modem's pauses.
inline constexpr int kSequenceMs = 40000;
// One of the project's programs, run to its end (a write and its read-back
// included).
inline constexpr int kProgramMs = 120000;

} // namespace waits
