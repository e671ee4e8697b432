#include "cli/portpatterns.h"

#include "cli/commands.h"
#include "cli/portlisting.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace cli
{

namespace
{

QRegularExpression PatternExpression(const QString &pattern)
{
    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(
        pattern, QRegularExpression::UnanchoredWildcardConversion));
}

#ifdef Q_OS_WIN
// Windows ports (COM3) are no files: the system's list is matched instead.
QStringList Matches(const QString &pattern)
{
    const QRegularExpression expression(
        QRegularExpression::anchoredPattern(PatternExpression(pattern).pattern()),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const ListedPort &port : ListPorts())
        if (IsPortPattern(pattern) ? expression.match(port.device).hasMatch()
                                   : port.device.compare(pattern, Qt::CaseInsensitive) == 0)
            found << port.device;
    return found;
}
#else
// A pattern's wildcards are in its last part: the folder is read, and what
// it holds is matched by name (devices and links included).
QStringList Matches(const QString &pattern)
{
    const QString path = ResolvePort(pattern);
    if (!IsPortPattern(path))
        return QFileInfo::exists(path) ? QStringList{path} : QStringList{};
    const QFileInfo info(path);
    const QDir folder(info.path());
    const QRegularExpression expression(
        QRegularExpression::anchoredPattern(PatternExpression(info.fileName()).pattern()));
    QStringList found;
    const QStringList names =
        folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString entry = folder.filePath(name);
        // A link whose device is gone is no port.
        if (expression.match(name).hasMatch() && QFileInfo::exists(entry) &&
            !QFileInfo(entry).isDir())
            found << entry;
    }
    return found;
}
#endif

QString Identity(const QString &port)
{
    const QFileInfo info(port);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? port : canonical;
}

} // namespace

bool IsPortPattern(const QString &port)
{
    return port.contains(QLatin1Char('*')) || port.contains(QLatin1Char('?')) ||
           port.contains(QLatin1Char('['));
}

QMap<QString, QString> PresentPorts(const QStringList &patterns)
{
    QMap<QString, QString> present;
    for (const QString &pattern : patterns)
        for (const QString &port : Matches(pattern))
            if (!present.contains(Identity(port)))
                present.insert(Identity(port), port);
    return present;
}

} // namespace cli
