#pragma once

// Text between the program and the system in the user's locale: the
// command line's arguments, file names and everything written to a
// terminal, a pipe or a file. A UTF-8 locale (and any locale whose encoding
// the program does not know) is taken as UTF-8; an ISO-8859-1 one as
// Latin-1, byte for byte, so that no file name is lost on the way.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace cli
{

// The locale's bytes as text.
QString FromLocale(const QByteArray &bytes);
// Text as the locale's bytes; a character the locale cannot write becomes
// "?".
QByteArray ToLocale(const QString &text);
// The program's arguments, without its own name, as the system gave them.
QStringList LocaleArguments(int argc, char *argv[]);

} // namespace cli
