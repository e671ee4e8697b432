#include "cli/modemtext.h"

#include "rules/commandset.h"

#include <QRegularExpression>

namespace cli
{

QString WholeValue(Setting setting, const QString &replyText)
{
    const QString value = cmd::ExtractServer(replyText);
    return setting == Setting::Port ? cmd::TrimControls(value) : value;
}

bool IsRefusal(const QString &replyText)
{
    const QStringList lines =
        replyText.split(QRegularExpression(QStringLiteral("[\\r\\n]")), Qt::SkipEmptyParts);
    for (const QString &line : lines)
        if (line.trimmed().startsWith(QLatin1String("ERROR")))
            return true;
    return false;
}

QString EscapeControls(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\') {
            shown += QStringLiteral("\\\\");
        } else if (u == u'\r') {
            shown += QStringLiteral("\\r");
        } else if (u == u'\n') {
            shown += QStringLiteral("\\n");
        } else if (u == u'\t') {
            shown += QStringLiteral("\\t");
        } else if (u < 0x20 || u == 0x7f || (u >= 0x80 && u <= 0x9f)) {
            shown +=
                QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, QLatin1Char('0'));
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace cli
