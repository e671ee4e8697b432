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
// The same, from members whose values are JSON text already.
QByteArray OrderedJsonObject(const QList<std::pair<QString, QByteArray>> &members, bool indented);

// One value as JSON text, compact, that every parser takes: valid UTF-8
// only (half of a UTF-16 pair becomes U+FFFD), and every control character
// escaped, C1 controls and DEL too, and the line and paragraph separators,
// so that a line of JSON stays one line for any reader.
QByteArray JsonText(const QJsonValue &value);
QByteArray JsonString(const QString &text);

// A text that may be missing: null when it is empty.
QJsonValue TextOrNull(const QString &text);

} // namespace cli
