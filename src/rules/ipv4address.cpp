#include "rules/ipv4address.h"

#include "rules/numbers.h"
#include "rules/splittext.h"

#include <QStringList>

namespace
{

// The rewrite behind NormalizeIPv4, with whether it ran to its end.
struct Ipv4Rewrite {
    QString text;
    bool completed;
};

Ipv4Rewrite rewriteIPv4(const QString &text)
{
    QString result;
    QStringList pieces;
    SplitText(u'.', text, &pieces);

    for (qsizetype index = 0; index < pieces.size(); ++index) {
        const QString piece = pieces.at(index).isEmpty() ? QStringLiteral("0") : pieces.at(index);

        if (!IsByteValue(piece))
            return {QStringLiteral("0.0.0.0"), true};

        if (StrToIntStrict(piece) == 0) {
            result += u'0';
        } else {
            // Drop the leading zeros digit by digit. A character that is no
            // number on its own (a sign, a hexadecimal marker, a blank) stops
            // the whole rewrite where it stands.
            bool significant = false;
            for (const QChar c : piece) {
                if (!significant) {
                    const std::optional<qint32> digit = StrToIntStrict(QString(c));
                    if (!digit)
                        return {result, false};
                    if (*digit == 0)
                        continue;
                    significant = true;
                }
                result += c;
            }
        }

        if (index <= 2)
            result += u'.';
    }
    return {result, true};
}

} // namespace

QString NormalizeIPv4(const QString &text)
{
    return rewriteIPv4(text).text;
}

bool NormalizeIPv4Completes(const QString &text)
{
    return rewriteIPv4(text).completed;
}
