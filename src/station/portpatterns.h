#pragma once

// The ports a bench watches, given as names or patterns ('/dev/ttyUSB*',
// '/dev/serial/by-id/*', 'COM*'), found again each time they are looked at.

#include <QMap>
#include <QString>
#include <QStringList>

namespace cli
{

// Whether port holds a wildcard (*, ? or [).
bool IsPortPattern(const QString &port);

// The ports present now that the names and patterns give, each under the
// device it leads to (its canonical path), so that two names for one device
// count once; the value is the first name found for it.
QMap<QString, QString> PresentPorts(const QStringList &patterns);

} // namespace cli
