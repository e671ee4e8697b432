#include "text/modemtext.h"

#include "rules/characters.h"

namespace cli
{

namespace
{

// Characters a terminal would use to turn the following text around (the
// bidirectional embeddings, overrides and isolates, the direction marks) or
// to break the line (the line and paragraph separators): text from outside
// would then read otherwise than it is.
bool ReordersOrBreaks(char16_t u)
{
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069) || u == 0x2028 || u == 0x2029;
}

QString Escaped(const QString &text, bool doubleBackslash)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' && doubleBackslash) {
            shown += QStringLiteral("\\\\");
        } else if (u == u'\r') {
            shown += QStringLiteral("\\r");
        } else if (u == u'\n') {
            shown += QStringLiteral("\\n");
        } else if (u == u'\t') {
            shown += QStringLiteral("\\t");
        } else if (chars::IsControlCharacter(c, chars::Controls::Latin1)) {
            shown +=
                QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, QLatin1Char('0'));
        } else if (ReordersOrBreaks(u)) {
            shown += QStringLiteral("\\u") + QString::number(u, 16);
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace

QString EscapeControls(const QString &text)
{
    return Escaped(text, true);
}

QString TerminalSafe(const QString &text)
{
    return Escaped(text, false);
}

QString ShownValue(const QString &value)
{
    const QString shown = EscapeControls(value);
    if (shown.size() <= kShownValueLimit)
        return shown;
    return shown.left(kShownValueLimit) + QStringLiteral("… (") + QString::number(value.size()) +
           QStringLiteral(" caracteres)");
}

} // namespace cli
