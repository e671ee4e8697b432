#include "rules/talmorfunctions.h"

#include <QtGlobal>

#include <limits>

namespace
{

bool isDecimalDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The value of a hexadecimal digit of either case, or -1.
int hexDigitValue(QChar c)
{
    if (isDecimalDigit(c))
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
        if (!isDecimalDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > limit)
            return std::nullopt;
    }
    return qint32(negative ? -value : value);
}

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

void SplitText(QChar delimiter, const QString &text, QStringList *list)
{
    if (!list)
        qFatal("Assertion failure");

    list->clear();

    // A zero character ends the text: nothing after it can start a piece,
    // and it cannot be skipped like a blank.
    qsizetype end = text.indexOf(QChar(u'\0'));
    if (end < 0)
        end = text.size();

    qsizetype pos = 0;
    auto skipBlanksAndControls = [&] {
        while (pos < end && text.at(pos).unicode() >= 1 && text.at(pos).unicode() <= 32)
            ++pos;
    };

    skipBlanksAndControls();
    while (pos < end) {
        QString piece;
        if (text.at(pos) == u'"') {
            ++pos;
            while (pos < end) {
                const QChar c = text.at(pos);
                if (c == u'"') {
                    if (pos + 1 < end && text.at(pos + 1) == u'"') {
                        piece += u'"';
                        pos += 2;
                        continue;
                    }
                    ++pos; // the closing quote
                    break;
                }
                piece += c;
                ++pos;
            }
        } else {
            const qsizetype start = pos;
            while (pos < end && text.at(pos) != delimiter && text.at(pos).unicode() > 32)
                ++pos;
            piece = text.mid(start, pos - start);
        }
        list->append(piece);

        skipBlanksAndControls();
        if (pos < end && text.at(pos) == delimiter) {
            // A delimiter that closes the text still separates an empty piece.
            if (pos == end - 1)
                list->append(QString());
            ++pos;
            skipBlanksAndControls();
        }
    }
}

bool IsByteValue(const QString &text)
{
    const std::optional<qint32> value = StrToIntStrict(text);
    return value && *value >= 0 && *value <= 255;
}

QString NormalizeIPv4(const QString &text)
{
    return rewriteIPv4(text).text;
}

bool NormalizeIPv4Completes(const QString &text)
{
    return rewriteIPv4(text).completed;
}
