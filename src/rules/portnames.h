#pragma once

// The port names offered in the port list, and the order they are offered in.

#include <QString>
#include <QStringList>

// The order ports are offered in: the USB serial adapters (adapters) first,
// then the rest, each group in natural order with letter case ignored
// (ttyS2 before ttyS10, COM2 before COM10). The first port offered is then
// the one a technician plugged in, not the computer's own.
QStringList OrderPortNames(const QStringList &names, const QStringList &adapters = {});

// Splits the platform's comma-separated port listing into names: taken as
// collected (no trimming, no unquoting), the first of names equal but for
// letter case kept, an empty name kept once, the system's console (consoles)
// left out, in the order of OrderPortNames.
QStringList ListSerialPorts(const QString &commaText, const QStringList &adapters = {},
                            const QStringList &consoles = {});
