#pragma once

// The simulated modem's settings by the profile's keys: which of the
// simulator's fields holds the value a profile gives under each key. Written
// here once, in the tests' own words, rather than read from the program's
// settings table, so that a test compares the program against an
// independent list.

#include "modemgrammar.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>

namespace simsettings
{

using Field = QByteArray ModemSettings::*;

// Every profile key, in the program's order, with the simulator's field.
inline const std::pair<const char *, Field> kFields[] = {
    {"dns", &ModemSettings::dns},           {"server", &ModemSettings::serv},
    {"port", &ModemSettings::port},         {"operator", &ModemSettings::oper},
    {"confirmation", &ModemSettings::inic}, {"idle", &ModemSettings::oc},
    {"signal", &ModemSettings::sinal},
};

inline QStringList Keys()
{
    QStringList keys;
    for (const auto &[key, field] : kFields)
        keys << QString::fromLatin1(key);
    return keys;
}

// The simulator's field for a profile key; null for a key the profile has not.
inline Field FieldFor(const QString &key)
{
    for (const auto &[k, field] : kFields)
        if (key == QLatin1String(k))
            return field;
    return nullptr;
}

// What the modem holds under a profile key; empty for an unknown key.
inline QByteArray Held(const ModemSettings &settings, const QString &key)
{
    const Field field = FieldFor(key);
    return field ? settings.*field : QByteArray();
}

inline bool SameSettings(const ModemSettings &a, const ModemSettings &b)
{
    for (const auto &[key, field] : kFields)
        if (a.*field != b.*field)
            return false;
    return true;
}

} // namespace simsettings
