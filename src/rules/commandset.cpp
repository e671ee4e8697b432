#include "rules/commandset.h"

#include "rules/settings.h"

namespace cmd
{

namespace
{

// Commands travel one byte per character. A character the modem's single-byte
// set cannot hold goes out as '?' rather than being dropped, so the command
// keeps its length.
QByteArray toWire(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(c.unicode() <= 0xFF ? char(c.unicode()) : '?');
    return bytes;
}

QByteArray withArgument(const char *command, const QString &argument)
{
    return QByteArray(command) + toWire(argument);
}

// Where a query's value starts, counted from 0: two characters past the first
// ": ", or the reply's second character when it has none.
qsizetype valueStart(const QString &replyText)
{
    const qsizetype separator = replyText.indexOf(QLatin1String(": "));
    const qsizetype oneBased = separator + 1; // 0 when there is no ": "
    return oneBased + 1;
}

const char *WriteCommand(settings::Setting setting)
{
    return settings::Define(setting).write;
}

QString valueFrom(const QString &replyText)
{
    const qsizetype start = valueStart(replyText);
    if (start >= replyText.size())
        return QString();
    return replyText.mid(start);
}

} // namespace

QStringList OperatorNames()
{
    return {
        QStringLiteral("1 - Amazônia Celular"),
        QStringLiteral("2 - Brasil Telecom"),
        QStringLiteral("3 - Claro"),
        QStringLiteral("4 - Oi"),
        QStringLiteral("5 - Telemig"),
        QStringLiteral("6 - Tim"),
        QStringLiteral("7 - Vivo"),
    };
}

QByteArray DnsCommand(int dnsItemIndex)
{
    return QByteArray(WriteCommand(settings::Setting::Dns)) + QByteArray::number(dnsItemIndex);
}

QByteArray ServCommand(const QString &serverText)
{
    return withArgument(WriteCommand(settings::Setting::Server), serverText);
}

QByteArray PortCommand(const QString &portText)
{
    return withArgument(WriteCommand(settings::Setting::Port), TrimControls(portText));
}

QByteArray OperCommand(int operatorListIndex)
{
    // No selection is index -1, which goes out as operator 0.
    return QByteArray(WriteCommand(settings::Setting::Operator)) +
           QByteArray::number(operatorListIndex + 1);
}

QByteArray InicCommand(bool disabledSelected)
{
    return QByteArray(WriteCommand(settings::Setting::Confirmation)) +
           (disabledSelected ? "D" : "H");
}

QByteArray OcCommand(const QString &idleText)
{
    return withArgument(WriteCommand(settings::Setting::Idle), TrimControls(idleText));
}

QByteArray SinalCommand(const QString &signalText)
{
    return withArgument(WriteCommand(settings::Setting::Signal), signalText);
}

QString TrimControls(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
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
    return length >= 4 && reply.at(length - 4) == 'O' && reply.at(length - 3) == 'K';
}

QString ExtractFixed(const QString &replyText, int width)
{
    return valueFrom(replyText).left(qMax(width, 0));
}

QString ExtractPort(const QString &replyText)
{
    return TrimControls(ExtractFixed(replyText, 5));
}

QString ExtractServer(const QString &replyText)
{
    // The modem closes every reply with two characters after the value.
    const QString rest = valueFrom(replyText);
    if (rest.size() < 2)
        return QString();
    return rest.chopped(2);
}

bool HasBanner(const QString &replyText)
{
    return replyText.contains(QLatin1String(Banner), Qt::CaseSensitive);
}

} // namespace cmd
