#pragma once

// JSON objects written with their members in a fixed order: a profile reads
// in the order of the window's fields, and one line per port starts with the
// port. (QJsonObject sorts its keys.)

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <utility>

namespace cli
{

using JsonMembers = QList<std::pair<QString, QJsonValue>>;

// One line without blanks, or one member a line indented by four.
QByteArray OrderedJsonObject(const JsonMembers &members, bool indented);

// One value as JSON text, compact.
QByteArray JsonText(const QJsonValue &value);

} // namespace cli
