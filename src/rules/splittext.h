#pragma once

// Splitting a text into pieces at a delimiter, the way the address rewrite
// reads a dotted address. Qt Core only.

#include <QChar>
#include <QString>
#include <QStringList>

// Empties list and fills it with the pieces of text split at delimiter.
// Quoted pieces, empty pieces, blanks and control characters as separators.
// list must exist: a null list stops the program with "Assertion failure".
void SplitText(QChar delimiter, const QString &text, QStringList *list);
