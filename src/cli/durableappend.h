#pragma once

// Appending a record that a crash cannot tear apart from the ones before it.

#include <QByteArray>
#include <QString>

namespace cli
{

// Appends bytes to the end of the file at path with one write, then has the
// system put them on the disk before it returns. Makes the file, and its
// folder, when they are missing. When the file does not end with a new line
// (a write cut short by a crash), a new line goes first, so that the torn
// piece stays a line of its own. Returns an empty string, or what went wrong
// in words.
QString AppendDurably(const QString &path, const QByteArray &bytes);

} // namespace cli
