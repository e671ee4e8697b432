#pragma once

// The tool's two output streams as part of its job: a reader that went away
// or a full disk makes a write fail, never ends the program in the middle of
// a command on the wire; the failure is remembered, and the run's exit code
// says that output was lost.

#include <QByteArray>
#include <QString>
#include <cstdio>

namespace cli
{

// Called first thing in main, before any descriptor is made: a standard
// descriptor (0, 1 or 2) that was closed is opened on the null device, so
// that a pipe or a port made later cannot take its number and be read or
// written as standard input or output; and a closed pipe makes writes fail
// with an error instead of ending the program.
void PrepareStandardStreams();

// Writes bytes to stdout or stderr and flushes; false, and the failure
// remembered, when they could not all be written.
bool WriteOut(std::FILE *stream, const QByteArray &bytes);

// Text on standard output, in the terminal's encoding; a line of bytes
// (JSON, always UTF-8) on standard output.
void Print(const QString &text);
void PrintLine(const QByteArray &line);

// Flushes both streams. When a write to either failed at any time, says so
// on standard error (while it can) and returns the exit code for lost
// output; otherwise returns exitCode.
int ExitCodeAfterOutput(int exitCode);

} // namespace cli
