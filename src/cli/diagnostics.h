#pragma once

// What the command line says about a run that went wrong: a diagnostic on
// standard error, and with --json the same as one line on standard output.

#include <QString>
#include <QStringList>

namespace cli
{

// Prints "corvella-cli: text" on standard error.
void Diagnostic(const QString &text);

// With --json, an error that stops a command before any port is reached is
// one JSON object on standard output too, so that a script finds a line
// for every run: {"result": ..., "exit_code": ..., "error": ..., "hint":
// ..., "details": [...]}.
void PrintJsonError(int exitCode, const QString &error, const QStringList &details = {},
                    const QString &hint = {});

// A usage error: said with a pointer to the help, as a JSON line too when
// JSON was asked for. Returns the exit code for a usage error.
int ReportUsageError(const QString &text, bool json);

} // namespace cli
