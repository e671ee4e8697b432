/*
 * Builds JSON text piece by piece in byte arrays. JsonText walks a QJsonValue recursively and
 * sends its strings and keys through JsonString, while OrderedJson keeps text that is already
 * finished, so that object and array only join such pieces in the order given. Member values that
 * come as QByteArray go in as they are: they must be valid JSON already, while keys are quoted and
 * escaped here.
 */
#include "text/orderedjson.h"

#include "rules/characters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli
{

namespace
{

// Controls, the two line separators that end a line for Unicode line
// readers, and U+FEFF, which readers that take it for a byte-order mark
// drop from the start of a text (Qt's own parser among them).
bool Escaped(char16_t u)
{
    return chars::IsControlCharacter(QChar(u), chars::Controls::Latin1) || u == 0x2028 ||
           u == 0x2029 || u == 0xfeff;
}

} // namespace

QByteArray JsonString(const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    // Room for the two quotes; escapes and characters outside ASCII make the array grow beyond it.
    out.reserve(text.size() + 2);
    out += '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // Both halves must be encoded together to give one UTF-8 character: D83D DE00 becomes the
        // four bytes F0 9F 98 80. The extra step of i keeps the low half from being taken again as
        // a lone one.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += QStringView(text).mid(i, 2).toUtf8();
            ++i;
        } else if (c.isSurrogate()) {
            // Half a pair is no character: no strict parser takes it.
            out += "\xef\xbf\xbd";
        } else if (u == u'"') {
            out += "\\\"";
        } else if (u == u'\\') {
            out += "\\\\";
        } else if (u == u'\n') {
            out += "\\n";
        } else if (u == u'\r') {
            out += "\\r";
        } else if (u == u'\t') {
            out += "\\t";
        } else if (Escaped(u)) {
            out += "\\u";
            out += hex[(u >> 12) & 0xf];
            out += hex[(u >> 8) & 0xf];
            out += hex[(u >> 4) & 0xf];
            out += hex[u & 0xf];
        } else {
            out += QStringView(&c, 1).toUtf8();
        }
    }
    out += '"';
    return out;
}

QJsonValue TextOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QByteArray JsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    // Undefined has no form in JSON; written as null, it keeps the text around it valid.
    case QJsonValue::Undefined:
        return "null";
    case QJsonValue::Bool:
        return value.toBool() ? "true" : "false";
    case QJsonValue::String:
        return JsonString(value.toString());
    case QJsonValue::Array: {
        QByteArray out = "[";
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out += ',';
            // An element may be an array or an object itself, so the recursion goes as deep as the
            // value is nested.
            out += JsonText(array.at(i));
        }
        return out + ']';
    }
    case QJsonValue::Object: {
        QByteArray out = "{";
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it != object.begin())
                out += ',';
            out += JsonString(it.key()) + ':' + JsonText(it.value());
        }
        return out + '}';
    }
    case QJsonValue::Double:
        break;
    }
    // A number: a document holds only an array or an object, so the number
    // is written as the one element of an array and the brackets taken off.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // "[12.5]" is six bytes long; the four from index 1 are 12.5.
    return array.mid(1, array.size() - 2);
}

QByteArray OrderedJsonObject(const QList<std::pair<QString, QByteArray>> &members, bool indented)
{
    QByteArray out = "{";
    bool first = true;
    // Nothing merges members: a key given twice is written twice.
    for (const auto &[key, value] : members) {
        if (!first)
            out += ',';
        first = false;
        if (indented)
            out += "\n    ";
        out += JsonString(key);
        out += indented ? ": " : ":";
        out += value;
    }
    // An empty object stays "{}" even when indented; otherwise the closing brace gets a line of
    // its own.
    if (indented && !members.isEmpty())
        out += '\n';
    out += '}';
    return out;
}

QByteArray OrderedJsonObject(const JsonMembers &members, bool indented)
{
    QList<std::pair<QString, QByteArray>> texts;
    texts.reserve(members.size());
    // The values are text already, so this overload only pairs them with their keys and leaves
    // commas and indentation to the other one.
    for (const auto &[key, value] : members)
        texts.append({key, value.text()});
    return OrderedJsonObject(texts, indented);
}

OrderedJson OrderedJson::object(const QList<std::pair<QString, OrderedJson>> &members)
{
    // Written selects the constructor that stores the bytes unchanged, with no second pass through
    // JsonText.
    return OrderedJson(Written{OrderedJsonObject(members, false)});
}

OrderedJson OrderedJson::array(const QList<OrderedJson> &elements)
{
    QByteArray out = "[";
    for (const OrderedJson &element : elements) {
        // More than the opening bracket means that an element is already in, so a comma is due.
        if (out.size() > 1)
            out += ',';
        out += element.text();
    }
    out += ']';
    return OrderedJson(Written{std::move(out)});
}

} // namespace cli
