#include "rules/fieldrules.h"

#include "rules/characters.h"
#include "rules/ipv4address.h"

namespace fields
{

QString InDigits(qint32 number, int width)
{
    return QString::asprintf("%.*d", width, number);
}

namespace
{

// The rewrite takes its pieces apart as the text splitter does, which also
// breaks at a double quote and at every blank or control character and stops
// at a zero character (the blanks are gone already). In a text holding none
// of those its pieces are exactly the dot-separated pieces the operator sees;
// in any other, three dots no longer mean four pieces and the rewrite would
// send an address nobody typed.
bool SplitsOnlyAtDots(const QString &copyWithoutBlanks)
{
    for (const QChar c : copyWithoutBlanks) {
        if (c == u'"' || chars::IsBlankOrControl(c))
            return false;
    }
    return true;
}

} // namespace

ServerVerdict CheckServerAddress(const QString &copyWithoutBlanks)
{
    int dots = 0;
    for (const QChar c : copyWithoutBlanks) {
        const char16_t code = c.unicode();
        if ((code >= u'A' && code <= u'Z') || (code >= u'a' && code <= u'z'))
            return {ServerVerdict::Kind::HasLetter, QString()};
        if (code == u'.')
            ++dots;
    }

    // An address whose rewrite would stop half-way (a sign or a hexadecimal
    // marker ahead of a piece's digits, as in 1.+2.3.4) would be sent to the
    // modem cut short; refuse it like any other malformed address.
    if (dots != 3 || !SplitsOnlyAtDots(copyWithoutBlanks) ||
        !NormalizeIPv4Completes(copyWithoutBlanks))
        return {ServerVerdict::Kind::BadFormat, QString()};

    return {ServerVerdict::Kind::Accepted, NormalizeIPv4(copyWithoutBlanks)};
}

} // namespace fields
