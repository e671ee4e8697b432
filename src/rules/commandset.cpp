/*
 * Turns form values into write commands and cuts values out of query replies, with each setting's
 * row deciding the details. The extractors share one idea of where a value starts, valueStart(),
 * and differ in where they end it. Nothing is kept between calls.
 */
#include "rules/commandset.h"

#include "rules/characters.h"

namespace cmd
{

namespace
{

// Where a query's value starts, counted from 0: two characters past the first
// ": ", or the reply's second character when it has none.
qsizetype valueStart(const QString &replyText)
{
    // In "+OC: 15" the separator is at 4, so the value starts at 6; with none, -1 leads to 1.
    const qsizetype separator = replyText.indexOf(QLatin1String(": "));
    const qsizetype oneBased = separator + 1; // 0 when there is no ": "
    return oneBased + 1;
}

QString valueFrom(const QString &replyText)
{
    const qsizetype start = valueStart(replyText);
    // An empty reply, or one that ends right after ": ", has no value.
    if (start >= replyText.size())
        return QString();
    return replyText.mid(start);
}

} // namespace

// Idle with the text " 15 " gives "AT+OC=15"; the operator with entry -1 gives "AT+OPER=0". No
// line ending is added here.
QByteArray WriteCommand(settings::Setting setting, const FormValue &value)
{
    const settings::Definition &definition = settings::Define(setting);
    QString argument = definition.kind == settings::Kind::Choice
                           ? settings::ChoiceWire(setting, value.entry)
                           : value.text;
    if (definition.argumentTrimmed)
        argument = TrimControls(argument);
    return QByteArray(definition.write) + chars::ToSingleBytes(argument);
}

QString ReplyValue(settings::Setting setting, const QString &replyText)
{
    const settings::Definition &definition = settings::Define(setting);
    // Width 0, as the server has, means the value has no fixed length.
    const QString value = definition.replyWidth > 0 ? ExtractFixed(replyText, definition.replyWidth)
                                                    : ExtractServer(replyText);
    return definition.replyTrimmed ? TrimControls(value) : value;
}

QString WholeReplyValue(settings::Setting setting, const QString &replyText)
{
    // For idle, "+OC: 155" and two closing characters give "155" here, where ReplyValue() gives
    // "15".
    const QString value = ExtractServer(replyText);
    return settings::Define(setting).replyTrimmed ? TrimControls(value) : value;
}

QString TrimControls(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Both loops stop where the ends meet, so a text of blanks alone gives an empty one.
    while (first < last && chars::IsBlankOrControl(text.at(first)))
        ++first;
    while (last > first && chars::IsBlankOrControl(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

bool IsAcknowledged(const QString &replyText)
{
    return replyText.contains(QLatin1String("OK"), Qt::CaseSensitive);
}

bool EndsWithOk(const QByteArray &reply)
{
    const qsizetype length = reply.size();
    // The length test must come first, as it keeps both indexes from going negative.
    return length >= 4 && reply.at(length - 4) == 'O' && reply.at(length - 3) == 'K';
}

QString ExtractFixed(const QString &replyText, int width)
{
    // left() returns the whole text for a negative count, hence the floor of 0.
    return valueFrom(replyText).left(qMax(width, 0));
}

QString ExtractPort(const QString &replyText)
{
    // Cut first, then trimmed: "80\r\n" gives "80", but leading blanks use up some of the five
    // characters.
    return TrimControls(ExtractFixed(replyText, 5));
}

QString ExtractServer(const QString &replyText)
{
    // The modem closes every reply with two characters after the value.
    const QString rest = valueFrom(replyText);
    // chopped() must not be asked to remove more than the text holds.
    if (rest.size() < 2)
        return QString();
    return rest.chopped(2);
}

bool HasBanner(const QString &replyText)
{
    return replyText.contains(QLatin1String(Banner), Qt::CaseSensitive);
}

} // namespace cmd
