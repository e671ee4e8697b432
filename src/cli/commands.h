#pragma once

// How a port's outcome reads in the command line's output: result names
// and words, what the modem holds of the profile as a table and as JSON.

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

// A port's result in a JSON line: "ok", "partial_write", ...
QString ResultName(int code);
// A port's result in words, for the summary table: "ok", "sem resposta", ...
QString ResultText(int code);
// What the modem holds of the profile after a write, one JSON object per
// setting, its members in the documented order; what the modem holds is
// always its text, as it came, or null.
QByteArray ReportJson(const QList<SettingReport> &report);
// The same as a table, one indented line per setting.
QString ReportTable(const QList<SettingReport> &report);
// A value in the form a profile gives it (false, 8080), not the modem's
// (0, 08080).
QString ProfileForm(Setting setting, const QString &wire);
// A text in JSON, or null where it is empty.
QJsonValue TextOrNull(const QString &text);

} // namespace cli
