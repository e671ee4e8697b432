#pragma once

// The number conversion rule written out a second time, plainly and apart
// from the program's own code, so that the fuzz targets can hold the two
// against each other:
//   leading blanks (character 32 only), one optional sign, then decimal
//   digits, or a hexadecimal marker ("$", "x", "X", "0x", "0X") followed by
//   hexadecimal digits, and nothing after. Decimal must fit signed 32 bits;
//   hexadecimal may use all 32 bits, read as signed; a minus sign negates.

#include <cstdint>
#include <optional>
#include <string>

namespace reference
{

inline bool IsDecimal(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

inline int HexValue(char16_t c)
{
    if (IsDecimal(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The digits with their leading zeros dropped ("0" stays one zero).
inline std::u16string Significant(const std::u16string &digits)
{
    const std::size_t first = digits.find_first_not_of(u'0');
    return first == std::u16string::npos ? std::u16string(u"0") : digits.substr(first);
}

inline std::optional<std::int32_t> Decimal(const std::u16string &digits, bool negative)
{
    if (digits.empty())
        return std::nullopt;
    for (const char16_t c : digits) {
        if (!IsDecimal(c))
            return std::nullopt;
    }
    const std::u16string significant = Significant(digits);
    if (significant.size() > 10)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char16_t c : significant)
        value = value * 10 + (c - u'0');
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return std::int32_t(value);
}

inline std::optional<std::int32_t> Hexadecimal(const std::u16string &digits, bool negative)
{
    if (digits.empty())
        return std::nullopt;
    for (const char16_t c : digits) {
        if (HexValue(c) < 0)
            return std::nullopt;
    }
    const std::u16string significant = Significant(digits);
    if (significant.size() > 8)
        return std::nullopt;
    std::uint32_t bits = 0;
    for (const char16_t c : significant)
        bits = bits * 16u + std::uint32_t(HexValue(c));
    if (negative)
        bits = 0u - bits;
    return std::int32_t(bits);
}

inline bool StartsWith(const std::u16string &text, const std::u16string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

inline std::optional<std::int32_t> Convert(const std::u16string &text)
{
    std::size_t pos = text.find_first_not_of(u' ');
    if (pos == std::u16string::npos)
        return std::nullopt;
    bool negative = false;
    if (text[pos] == u'+' || text[pos] == u'-') {
        negative = text[pos] == u'-';
        ++pos;
    }
    const std::u16string body = text.substr(pos);
    // The two-character markers first: "0x5" is a marker and a digit, never
    // a zero followed by something else.
    for (const std::u16string marker : {u"0x", u"0X", u"$", u"x", u"X"}) {
        if (StartsWith(body, marker))
            return Hexadecimal(body.substr(marker.size()), negative);
    }
    return Decimal(body, negative);
}

} // namespace reference
