#pragma once

// The dotted address text behind the server check: the rewrite without
// leading zeros and whether it runs to its end. Qt Core only.

#include <QString>

// The text rewritten as a dotted address without leading zeros; "0.0.0.0"
// when a piece is not a byte value; the text built so far when the rewrite
// is interrupted by a piece it cannot read digit by digit.
QString NormalizeIPv4(const QString &text);

// True when the rewrite of text by NormalizeIPv4 ran to its end, that is,
// no piece interrupted it. The server check uses this to refuse addresses
// that would otherwise be sent half rewritten.
bool NormalizeIPv4Completes(const QString &text);
