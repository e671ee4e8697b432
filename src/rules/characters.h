#pragma once

// The character tests the program makes of a text, each written once: what
// counts as a digit, a blank or control character, and what the modem's
// line of single bytes can carry.

#include <QByteArray>
#include <QString>
#include <optional>

namespace chars
{

bool IsDecimalDigit(QChar c);
// One or more decimal digits and nothing else.
bool AllDecimalDigits(const QString &text);

// A blank or a control character: any code up to 32. The modem's texts are
// trimmed of these, and the text splitter breaks at them.
bool IsBlankOrControl(QChar c);

// A control character in a value would end its command early on the wire
// and let the rest run as a command of its own. Latin1 adds the C1
// controls (0x80 to 0x9f), which a profile must not hold either, and which a
// text shown to a user is escaped for.
enum class Controls { Ascii, Latin1 };
bool IsControlCharacter(QChar c, Controls which = Controls::Ascii);
bool HoldsControlCharacter(const QString &text, Controls which = Controls::Ascii);

// The modem's line takes one byte per character, the character's own code.
// A character beyond Latin-1 goes out as '?' rather than being dropped, so
// the text keeps its length.
QByteArray ToSingleBytes(const QString &text);
std::optional<QChar> FirstBeyondLatin1(const QString &text);

} // namespace chars
