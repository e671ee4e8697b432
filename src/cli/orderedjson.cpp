#include "cli/orderedjson.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace cli
{

QByteArray JsonText(const QJsonValue &value)
{
    // A document holds only an array or an object: write the value as the one
    // element of an array and take the brackets off.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray OrderedJsonObject(const JsonMembers &members, bool indented)
{
    QByteArray out = "{";
    bool first = true;
    for (const auto &[key, value] : members) {
        if (!first)
            out += ',';
        first = false;
        if (indented)
            out += "\n    ";
        out += JsonText(key);
        out += indented ? ": " : ":";
        out += JsonText(value);
    }
    if (indented && !members.isEmpty())
        out += '\n';
    out += '}';
    return out;
}

} // namespace cli
