/*
 * One pass over the text does all the escaping; its callers differ in whether a backslash is
 * doubled, and the report form cuts only after escaping.
 */
#include "cli/modemtext.h"

#include "rules/characters.h"

namespace cli
{

namespace
{

QString Escaped(const QString &text, bool doubleBackslash)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Doubling keeps a backslash followed by "n" in the input distinct from an escaped line
        // feed.
        if (u == u'\\' && doubleBackslash) {
            shown += QStringLiteral("\\\\");
        } else if (u == u'\r') {
            shown += QStringLiteral("\\r");
        } else if (u == u'\n') {
            shown += QStringLiteral("\\n");
        } else if (u == u'\t') {
            shown += QStringLiteral("\\t");
        } else if (chars::IsControlCharacter(c, chars::Controls::Latin1)) {
            // Padded to two digits, so U+0007 gives "\x07".
            shown +=
                QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, QLatin1Char('0'));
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
    // The limit counts escaped characters, the stated length those of value: 200 ESC characters
    // grow to 800, are cut to 256 and reported as 200.
    return shown.left(kShownValueLimit) + QStringLiteral("… (") + QString::number(value.size()) +
           QStringLiteral(" caracteres)");
}

} // namespace cli
