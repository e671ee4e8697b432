#pragma once

// JSON objects written with their members in a fixed order: a profile reads
// in the order of the window's fields, and one line per port starts with the
// port. (QJsonObject sorts its keys.)

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <type_traits>
#include <utility>

namespace cli
{

QByteArray JsonText(const QJsonValue &value);

// A JSON value written out once, as it is made, so that it nests whole in
// an object or an array made later: an object made here keeps its members
// in the order given, at any depth.
class OrderedJson
{
public:
    // null
    OrderedJson() : m_text("null") {}
    // Anything a QJsonValue is made from: a text, a number, a QJsonArray, ...
    // (a QJsonObject nested this way has its keys sorted).
    template <typename T>
    requires(std::is_constructible_v<QJsonValue, T> &&
             !std::is_same_v<std::remove_cvref_t<T>, QByteArray>) OrderedJson(T &&value)
        : m_text(JsonText(QJsonValue(std::forward<T>(value))))
    {
    }

    static OrderedJson object(const QList<std::pair<QString, OrderedJson>> &members);
    static OrderedJson array(const QList<OrderedJson> &elements);

    // The value's JSON text, compact.
    const QByteArray &text() const { return m_text; }

private:
    struct Written {
        QByteArray text;
    };
    explicit OrderedJson(Written written) : m_text(std::move(written.text)) {}

    QByteArray m_text;
};

using JsonMembers = QList<std::pair<QString, OrderedJson>>;

// One line without blanks, or one member a line indented by four (the
// members' own values compact).
QByteArray OrderedJsonObject(const JsonMembers &members, bool indented);
// The same, from members whose values are JSON text already.
QByteArray OrderedJsonObject(const QList<std::pair<QString, QByteArray>> &members, bool indented);

// One value as JSON text, compact, that every parser takes: valid UTF-8
// only (half of a UTF-16 pair becomes U+FFFD), and every control character
// escaped, C1 controls and DEL too, and the line and paragraph separators,
// so that a line of JSON stays one line for any reader.
QByteArray JsonString(const QString &text);

// A text that may be missing: null when it is empty.
QJsonValue TextOrNull(const QString &text);

} // namespace cli
