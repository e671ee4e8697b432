/*
 * Tests single characters and whole texts by code, and turns text into the bytes the line carries.
 */
#include "rules/characters.h"

#include <algorithm>

namespace chars
{

bool IsDecimalDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool AllDecimalDigits(const QString &text)
{
    // The emptiness test is needed because all_of holds for an empty range.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), IsDecimalDigit);
}

bool IsBlankOrControl(QChar c)
{
    return c.unicode() <= 32;
}

bool IsControlCharacter(QChar c, Controls which)
{
    const char16_t u = c.unicode();
    // 127 counts in both modes; the mode decides only about 0x80 to 0x9f.
    if (u < 32 || u == 127)
        return true;
    return which == Controls::Latin1 && u >= 0x80 && u <= 0x9f;
}

bool HoldsControlCharacter(const QString &text, Controls which)
{
    return std::any_of(text.begin(), text.end(),
                       [which](QChar c) { return IsControlCharacter(c, which); });
}

QByteArray ToSingleBytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(c.unicode() <= 0xff ? char(c.unicode()) : '?');
    return bytes;
}

std::optional<QChar> FirstBeyondLatin1(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xff)
            return c;
    return std::nullopt;
}

} // namespace chars
