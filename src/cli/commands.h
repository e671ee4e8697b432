#pragma once

// The commands of corvella-cli, each returning the program's exit code.
// Data goes to standard output; progress and diagnostics to standard error.

// Diagnostic and ResolvePort, for the files that take them from here.
#include "cli/diagnostics.h"
#include "cli/portpath.h"
#include "provisioning/portjob.h"
#include "profile/profile.h"

#include <QJsonValue>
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

// A port's result in a JSON line: "ok", "partial_write", ...
QString ResultName(int code);
// What the modem holds of the profile after a write, one JSON object per
// setting, its members in the documented order; what the modem holds is
// always its text, as it came, or null.
QByteArray ReportJson(const QList<SettingReport> &report);
// A port's result in words, for the summary table: "ok", "sem resposta", ...
QString ResultText(int code);
// The same as a table, one indented line per setting.
QString ReportTable(const QList<SettingReport> &report);
// A value in the form a profile gives it (false, 8080), not the modem's
// (0, 08080).
QString ProfileForm(Setting setting, const QString &wire);
// A text in JSON, or null where it is empty.
QJsonValue TextOrNull(const QString &text);

} // namespace cli
