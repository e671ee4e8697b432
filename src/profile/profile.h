#pragma once

// A profile: the modem's seven settings by name, as JSON
//
//   {"dns": false, "server": "10.0.0.1", "port": 8080, "operator": 3,
//    "confirmation": true, "idle": 15, "signal": 10}
//
// and the checks that turn what a user gave (a profile, or --set NAME=VALUE)
// into the values the modem is sent: the window's field rules and
// normalisation, except that a value the window would quietly rewrite or
// only refuse half-way through a send is refused here, before any byte goes
// out.

#include "rules/settings.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace cli
{

// The seven settings, in the order the send and read sequences take them.
using Setting = settings::Setting;
QList<Setting> AllSettings();
// "dns, server, port, operator, confirmation, idle, signal"
QString KeyList();

// The profile's key, as rules/settings.cpp defines it.
QString SettingKey(Setting setting);
std::optional<Setting> SettingForKey(const QString &key);
// The window's caption for the setting, without its colon.
QString SettingCaption(Setting setting);

// Settings in the modem's own form, as sent and as read back: "0" or "1",
// the server text, five port digits, the operator number "1" to "7", "H" or
// "D", and two digits each for idle and signal. A missing entry is not known.
using WireSettings = QMap<Setting, QString>;

// Values as a user gave them: JSON booleans, numbers or strings (a --set
// value is always a string).
using GivenSettings = QMap<Setting, QJsonValue>;

struct ProfileParse {
    GivenSettings values;
    // One message per problem: not JSON, not an object, an unknown key, a
    // key given twice.
    QStringList errors;
};
// name is the profile file's name as the user gave it, for the messages.
ProfileParse ParseProfile(const QByteArray &json, const QString &name = {});

// A profile is a handful of settings; anything much larger is a mistake
// (a log, a device) and is not read at all.
constexpr qint64 kProfileMaxBytes = 64 * 1024;
struct ProfileFile {
    QByteArray bytes;
    // Empty when the file was read.
    QString error;
};
// Reads a profile: a regular file (a FIFO or a device would block or never
// end) of at most kProfileMaxBytes.
ProfileFile ReadProfileFile(const QString &path);

enum class Assignment { Taken, Malformed, UnknownName };
// Takes one --set NAME=VALUE into settings (a later one for the same name
// wins).
Assignment TakeAssignment(const QString &assignment, GivenSettings &settings);

struct CheckedSettings {
    WireSettings values;
    // One message per refused value.
    QStringList errors;
};
// Checks every given value and, for a setting not given, the modem's
// current value when it is known. The server is checked as an address only
// once it is known whether DNS is off.
CheckedSettings CheckSettings(const GivenSettings &given, const WireSettings &current = {});

// A value read from the modem as it goes into a profile: booleans and
// numbers where the value is one, else the text as read.
QJsonValue WireToJson(Setting setting, const QString &wire);
// The profile of the settings read, on one line, in the order above.
QByteArray ProfileJson(const WireSettings &settings);
// A value read from the modem as the window shows it ("Desativado",
// "3 - Claro", "Habilitado", ...).
QString WireToDisplay(Setting setting, const QString &wire);

} // namespace cli
