#include "rules/numbers.h"

#include "rules/characters.h"

#include <limits>

namespace
{

// The value of a hexadecimal digit of either case, or -1.
int hexDigitValue(QChar c)
{
    if (chars::IsDecimalDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

bool isHexMarkerLetter(QChar c)
{
    return c == u'x' || c == u'X';
}

// Reads hexadecimal digits from pos to the end. The value may use all 32 bits
// and is taken as signed, so eight digits with the top bit set are negative.
// Anything wider than 32 bits cannot be meant as a number the modem knows and
// fails; leading zeros do not count against the width.
std::optional<qint32> readHex(const QString &text, qsizetype pos, bool negative)
{
    if (pos >= text.size())
        return std::nullopt;
    quint64 value = 0;
    for (qsizetype i = pos; i < text.size(); ++i) {
        const int digit = hexDigitValue(text.at(i));
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + quint64(digit);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    quint32 bits = quint32(value);
    // Negation wraps in 32 bits: "-$80000000" stays the smallest number,
    // just as "$80000000" itself is, instead of failing.
    if (negative)
        bits = 0u - bits;
    return qint32(bits);
}

// Reads decimal digits from pos to the end; the signed value must fit 32 bits.
std::optional<qint32> readDecimal(const QString &text, qsizetype pos, bool negative)
{
    if (pos >= text.size())
        return std::nullopt;
    const qint64 limit = negative ? -qint64(std::numeric_limits<qint32>::min())
                                  : qint64(std::numeric_limits<qint32>::max());
    qint64 value = 0;
    for (qsizetype i = pos; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!chars::IsDecimalDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > limit)
            return std::nullopt;
    }
    return qint32(negative ? -value : value);
}

} // namespace

std::optional<qint32> StrToIntStrict(const QString &text)
{
    qsizetype pos = 0;
    while (pos < text.size() && text.at(pos) == u' ')
        ++pos;

    bool negative = false;
    if (pos < text.size() && (text.at(pos) == u'+' || text.at(pos) == u'-')) {
        negative = text.at(pos) == u'-';
        ++pos;
    }
    if (pos >= text.size())
        return std::nullopt;

    const QChar first = text.at(pos);
    if (first == u'$' || isHexMarkerLetter(first))
        return readHex(text, pos + 1, negative);
    // "0x" is a marker only when digits follow it; "0x" alone fails, and so
    // does reading it as a zero followed by a stray letter.
    if (first == u'0' && pos + 1 < text.size() && isHexMarkerLetter(text.at(pos + 1)))
        return readHex(text, pos + 2, negative);
    return readDecimal(text, pos, negative);
}

bool IsByteValue(const QString &text)
{
    const std::optional<qint32> value = StrToIntStrict(text);
    return value && *value >= 0 && *value <= 255;
}
