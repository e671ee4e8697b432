#include "station/portpatterns.h"

#include "provisioning/portlisting.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace cli
{

namespace
{

// A port found, under the device it leads to.
struct Match {
    QString port;
    QString identity;
};

QRegularExpression PatternExpression(const QString &pattern)
{
    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(
        pattern, QRegularExpression::UnanchoredWildcardConversion));
}

QString Identity(const QString &port)
{
    const QFileInfo info(port);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? port : canonical;
}

#ifdef Q_OS_WIN
// Windows ports (COM3) are no files: the system's list is matched instead.
QList<Match> Matches(const QString &pattern)
{
    const QRegularExpression expression(
        QRegularExpression::anchoredPattern(PatternExpression(pattern).pattern()),
        QRegularExpression::CaseInsensitiveOption);
    QList<Match> found;
    for (const ListedPort &port : ListPorts())
        if (IsPortPattern(pattern) ? expression.match(port.device).hasMatch()
                                   : port.device.compare(pattern, Qt::CaseInsensitive) == 0)
            found.append({port.device, Identity(port.device)});
    return found;
}
#else
// A pattern's wildcards are in its last part: the folder is read, and what
// it holds is matched by name. Only character devices can be ports: files,
// folders and FIFOs are passed over from what the folder says of them (a
// pattern may match thousands, looked at again every second), and a link
// counts when it leads to a device.
QList<Match> Matches(const QString &pattern)
{
    const QString path = ResolvePort(pattern);
    if (!IsPortPattern(path))
        return QFileInfo::exists(path) ? QList<Match>{{path, Identity(path)}} : QList<Match>{};
    const QFileInfo info(path);
    const QString folderPath = info.path();
    const QString canonicalFolder = QFileInfo(folderPath).canonicalFilePath();
    const QRegularExpression expression(
        QRegularExpression::anchoredPattern(PatternExpression(info.fileName()).pattern()));
    QList<Match> found;
    DIR *folder = ::opendir(QFile::encodeName(folderPath).constData());
    if (!folder)
        return found;
    const int folderFd = ::dirfd(folder);
    while (const struct dirent *entry = ::readdir(folder)) {
        const unsigned char type = entry->d_type;
        if (type != DT_CHR && type != DT_LNK && type != DT_UNKNOWN)
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (name == u"." || name == u".." || !expression.match(name).hasMatch())
            continue;
        // Followed: a link whose device is gone is no port.
        struct stat status {
        };
        if (type != DT_CHR &&
            (::fstatat(folderFd, entry->d_name, &status, 0) != 0 || !S_ISCHR(status.st_mode)))
            continue;
        const QString port = QDir(folderPath).filePath(name);
        if (type == DT_LNK || canonicalFolder.isEmpty())
            found.append({port, Identity(port)});
        else
            found.append({port, canonicalFolder + u'/' + name});
    }
    ::closedir(folder);
    std::sort(found.begin(), found.end(),
              [](const Match &a, const Match &b) { return a.port < b.port; });
    return found;
}
#endif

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
        for (const Match &match : Matches(pattern))
            if (!present.contains(match.identity))
                present.insert(match.identity, match.port);
    return present;
}

} // namespace cli
