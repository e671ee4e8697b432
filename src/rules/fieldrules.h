#pragma once

// The rules behind the configuration field checks that need no widget.

#include <QString>

namespace fields
{

// A number in at least width digits, zero-filled, a minus sign ahead of the
// digits for a negative number: how a number setting's value is written
// (7 in two digits gives 07; -5 in five, -00005).
QString InDigits(qint32 number, int width);

// The server check with DNS off, on the text with its blanks already removed.
// A text whose pieces the rewrite would take apart differently from its dots
// (a double quote, a control character or a zero character in it) is
// refused, as is one whose rewrite would stop half-way.
struct ServerVerdict {
    enum class Kind {
        HasLetter, // field becomes "0.0.0.0"; flag and label unchanged
        Accepted,  // field becomes normalized; label cleared; flag set
        BadFormat  // label shows the format message; flag cleared; text kept
    };
    Kind kind;
    QString normalized; // for Accepted
};
ServerVerdict CheckServerAddress(const QString &copyWithoutBlanks);

} // namespace fields
