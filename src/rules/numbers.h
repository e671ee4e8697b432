#pragma once

// Number conversion: the one strict rule by which a field's or a reply's text
// becomes a number, and the byte-value test built on it. Qt Core only.

#include <QString>
#include <optional>

// Converts a field's or a reply's text to a number by the one strict rule the
// program uses everywhere: leading blanks (character 32 only), one optional
// sign, then decimal digits or a hexadecimal marker ("$", "x", "X", "0x",
// "0X") with hexadecimal digits, and nothing after. Decimal must fit signed
// 32 bits; hexadecimal may use all 32 bits and is read as signed.
// Returns no value when the text does not follow the rule.
std::optional<qint32> StrToIntStrict(const QString &text);

// True exactly when text converts to a number from 0 to 255.
bool IsByteValue(const QString &text);
