#pragma once

// The commands of corvella-cli, each returning the program's exit code.
// Data goes to standard output; progress and diagnostics to standard error.

#include "provisioning/portjob.h"
#include "provisioning/portlisting.h"
#include "profile/profile.h"

#include <QString>
#include <QStringList>

namespace cli
{

class InterruptWatch;

struct ModemOptions {
    int timeoutMs = 10000;
    bool json = false;
    // Passes SIGINT, SIGTERM and SIGHUP on to the port jobs; may be null.
    InterruptWatch *watch = nullptr;
};

int RunPorts(bool json);
// Looks at what on this computer keeps a modem from being configured (and
// at ports besides those listed), with the commands that mend it.
int RunDoctor(const QStringList &ports, bool json);
int RunRead(const QString &port, const ModemOptions &options);
// A write is a provision of one port; only the summary differs.
int RunWrite(const QStringList &ports, const GivenSettings &given, const ModemOptions &options,
             bool summary);
int RunReset(const QString &port, const ModemOptions &options);
// Prints the audit trail at path as a table, or as CSV.
int RunAudit(const QString &path, bool csv);
// Provisions every modem that appears on ports (names or patterns) with
// given, once per attachment, and appends a line per attachment to the
// audit trail at auditPath. profileName and profileBytes are what the trail
// says of the profile.
int RunWatch(const QStringList &ports, const GivenSettings &given, const QString &profileName,
             const QByteArray &profileBytes, const QString &auditPath, const ModemOptions &options);

// Prints "corvella-cli: text" on standard error.
void Diagnostic(const QString &text);

// With --json, an error that stops a command before any port is reached is
// one JSON object on standard output too, so that a script finds a line
// for every run: {"result": ..., "exit_code": ..., "error": ..., "hint":
// ..., "details": [...]}.
void PrintJsonError(int exitCode, const QString &error, const QStringList &details = {},
                    const QString &hint = {});

} // namespace cli
