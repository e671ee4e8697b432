#pragma once

// The program's utility unit: the strict number conversion and the text
// helpers behind the server address check. Qt Core only. (The pumped wait
// lives with the command transaction, in link/pumpeddelay.h.)

#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>

// Converts a field's or a reply's text to a number by the one strict rule the
// program uses everywhere: leading blanks (character 32 only), one optional
// sign, then decimal digits or a hexadecimal marker ("$", "x", "X", "0x",
// "0X") with hexadecimal digits, and nothing after. Decimal must fit signed
// 32 bits; hexadecimal may use all 32 bits and is read as signed.
// Returns no value when the text does not follow the rule.
std::optional<qint32> StrToIntStrict(const QString &text);

// Empties list and fills it with the pieces of text split at delimiter.
// Quoted pieces, empty pieces, blanks and control characters as separators.
// list must exist: a null list stops the program with "Assertion failure".
void SplitText(QChar delimiter, const QString &text, QStringList *list);

// True exactly when text converts to a number from 0 to 255.
bool IsByteValue(const QString &text);

// The text rewritten as a dotted address without leading zeros; "0.0.0.0"
// when a piece is not a byte value; the text built so far when the rewrite
// is interrupted by a piece it cannot read digit by digit.
QString NormalizeIPv4(const QString &text);

// True when the rewrite of text by NormalizeIPv4 ran to its end, that is,
// no piece interrupted it. The server check uses this to refuse addresses
// that would otherwise be sent half rewritten.
bool NormalizeIPv4Completes(const QString &text);
