#pragma once

// The port names offered in the port list.

#include <QString>
#include <QStringList>

// Splits the platform's comma-separated port listing into names: taken as
// collected (no trimming, no unquoting), the first of names equal but for
// letter case kept, an empty name kept once, sorted case-insensitively in
// the user's locale, character by character (COM10 before COM2).
QStringList ListSerialPorts(const QString &commaText);
