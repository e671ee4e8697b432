// The text splitter, the address rewrite and the server check with DNS off,
// over any text. Whatever the check accepts must be a complete dotted
// address, four pieces from 0 to 255 without leading zeros, and must be what
// the operator's pieces between the dots say: each piece's number, or
// 0.0.0.0 when one of them is no number from 0 to 255.

#include "input.h"
#include "rules/fieldrules.h"
#include "reference.h"
#include "rules/ipv4address.h"
#include "rules/splittext.h"

#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

[[noreturn]] void Fail(const char *what, const QString &text, const QString &result = {})
{
    std::fprintf(stderr, "%s: \"%s\" gave \"%s\"\n", what, qPrintable(text), qPrintable(result));
    std::abort();
}

std::vector<std::u16string> SplitAtDots(const std::u16string &text)
{
    std::vector<std::u16string> pieces(1);
    for (const char16_t c : text) {
        if (c == u'.')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

bool HasAsciiLetter(const std::u16string &text)
{
    for (const char16_t c : text) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            return true;
    }
    return false;
}

// Four pieces, each "0" or a number from 1 to 255 without a leading zero.
bool IsDottedAddress(const std::u16string &text)
{
    const std::vector<std::u16string> pieces = SplitAtDots(text);
    if (pieces.size() != 4)
        return false;
    for (const std::u16string &piece : pieces) {
        if (piece.empty() || piece.size() > 3 || (piece.size() > 1 && piece[0] == u'0'))
            return false;
        int value = 0;
        for (const char16_t c : piece) {
            if (!reference::IsDecimal(c))
                return false;
            value = value * 10 + (c - u'0');
        }
        if (value > 255)
            return false;
    }
    return true;
}

// What the operator's pieces say, read by the conversion rule.
std::u16string AddressOfPieces(const std::vector<std::u16string> &pieces)
{
    std::u16string address;
    for (const std::u16string &piece : pieces) {
        const std::optional<std::int32_t> value =
            reference::Convert(piece.empty() ? std::u16string(u"0") : piece);
        if (!value || *value < 0 || *value > 255)
            return u"0.0.0.0";
        if (!address.empty())
            address += u'.';
        for (const char c : std::to_string(*value))
            address += char16_t(c);
    }
    return address;
}

void CheckSplit(const QString &text)
{
    if (text.isEmpty())
        return;
    QStringList pieces;
    SplitText(text.at(0), text, &pieces);
    qsizetype total = 0;
    for (const QString &piece : pieces)
        total += piece.size();
    if (total > text.size())
        Fail("pieces longer than the text", text, pieces.join(u'|'));
    SplitText(u'.', text, &pieces);
}

void CheckServer(const QString &text)
{
    const QString rewritten = NormalizeIPv4(text);
    if (rewritten.size() > text.size() + 7)
        Fail("rewrite longer than the text allows", text, rewritten);

    QString copy = text;
    copy.remove(QChar(u' '));
    const fields::ServerVerdict verdict = fields::CheckServerAddress(copy);
    const std::u16string plain = fuzzinput::Plain(copy);

    const bool letter = HasAsciiLetter(plain);
    if (letter != (verdict.kind == fields::ServerVerdict::Kind::HasLetter))
        Fail("letter verdict", copy);
    if (verdict.kind != fields::ServerVerdict::Kind::Accepted)
        return;

    const std::u16string accepted = fuzzinput::Plain(verdict.normalized);
    if (!IsDottedAddress(accepted))
        Fail("accepted something that is no complete address", copy, verdict.normalized);
    const std::vector<std::u16string> pieces = SplitAtDots(plain);
    if (pieces.size() != 4)
        Fail("accepted a text without four pieces", copy, verdict.normalized);
    if (accepted != AddressOfPieces(pieces))
        Fail("accepted address differs from the typed pieces", copy, verdict.normalized);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    for (const QString &text : fuzzinput::Texts(data, size)) {
        CheckSplit(text);
        CheckServer(text);
    }
    return 0;
}
