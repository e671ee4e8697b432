#pragma once

// The commands of corvella-cli, each returning the program's exit code.
// Data goes to standard output; progress and diagnostics to standard error.

#include "cli/profile.h"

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
int RunRead(const QString &port, const ModemOptions &options);
// A write is a provision of one port; only the summary differs.
int RunWrite(const QStringList &ports, const GivenSettings &given, const ModemOptions &options,
             bool summary);
int RunReset(const QString &port, const ModemOptions &options);

// Prints "corvella-cli: text" on standard error.
void Diagnostic(const QString &text);

} // namespace cli
