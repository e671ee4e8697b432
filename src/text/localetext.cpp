/*
 * Converts the system's bytes to text and back. Both directions ask LocaleEncoding again at each
 * call, so they agree as long as the locale stays the same, and LocaleArguments decodes through
 * FromLocale.
 */
#include "text/localetext.h"

#include "rules/characters.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtGlobal>

#ifndef Q_OS_WIN
#include <langinfo.h>
#endif

namespace cli
{

namespace
{

// The encoding of the locale the program runs in (QCoreApplication has
// taken it from the environment).
QStringConverter::Encoding LocaleEncoding()
{
#ifdef Q_OS_WIN
    return QStringConverter::Utf8;
#else
    // Upper case lets a codeset reported as "iso-8859-1" match too.
    const QByteArray codeset = QByteArray(::nl_langinfo(CODESET)).toUpper();
    if (codeset == "ISO-8859-1" || codeset == "ISO8859-1" || codeset == "LATIN1")
        return QStringConverter::Latin1;
    return QStringConverter::Utf8;
#endif
}

} // namespace

QString FromLocale(const QByteArray &bytes)
{
    // The decoder lives for one call, so a character split over two calls is not joined.
    QStringDecoder decoder(LocaleEncoding());
    return decoder(bytes);
}

QByteArray ToLocale(const QString &text)
{
    if (LocaleEncoding() == QStringConverter::Latin1)
        return chars::ToSingleBytes(text);
    return text.toUtf8();
}

QStringList LocaleArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << FromLocale(QByteArray(argv[i]));
    return arguments;
}

} // namespace cli
