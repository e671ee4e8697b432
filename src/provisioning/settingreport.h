#pragma once

// What a write left in the modem, setting by setting: as a table for the
// operator and as JSON for a script, and a value in the form a profile
// gives it.

#include "provisioning/portjob.h"
#include "text/orderedjson.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace cli
{

// A value in the form a profile gives it (false, 8080), not the modem's
// (0, 08080).
QString ProfileForm(Setting setting, const QString &wire);

// What the modem holds of the profile, one line per setting, indented by
// two.
QString ReportTable(const QList<SettingReport> &report);

// What the modem holds of the profile after a write, one JSON object per
// setting, its members in the documented order; what the modem holds is
// always its text, as it came, or null.
OrderedJson ReportJson(const QList<SettingReport> &report);

} // namespace cli
