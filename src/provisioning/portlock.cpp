#include "provisioning/portlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/sysmacros.h>
#endif

namespace cli
{

namespace
{

#ifdef Q_OS_UNIX

bool IsAlive(qint64 pid)
{
    if (pid <= 0 || pid == qint64(::getpid()))
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QString ProgramOf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

// The names a lock file for the device may have: the device's own name
// ("LCK..ttyUSB0"), and its path under /dev with "/" as "_" ("LCK..pts_3"),
// as Qt names them.
QStringList LockFileNames(const QString &device)
{
    QStringList names{QStringLiteral("LCK..") + QFileInfo(device).fileName()};
    const QString dev = QStringLiteral("/dev/");
    if (device.startsWith(dev)) {
        QString inDev = device.mid(dev.size());
        inDev.replace(QLatin1Char('/'), QLatin1Char('_'));
        if (!names.contains(QStringLiteral("LCK..") + inDev))
            names << QStringLiteral("LCK..") + inDev;
    }
    return names;
}

// The process number a lock file holds: its first word, in decimal
// ("      1234\n", "1234\nminicom\n").
qint64 LockFilePid(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.read(128).simplified();
    const qsizetype end = text.indexOf(' ');
    bool ok = false;
    const qint64 pid = (end < 0 ? text : text.left(end)).toLongLong(&ok);
    return ok ? pid : 0;
}

// Whether the process has the device open, from its descriptors under
// /proc; unset where the system does not let this process see them
// (another user's process, or no /proc at all).
std::optional<bool> HasOpen(qint64 pid, const QString &device)
{
#ifdef Q_OS_LINUX
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    if (!QFileInfo(fds.path()).isReadable() || !fds.exists())
        return std::nullopt;
    for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == device)
            return true;
    return false;
#else
    Q_UNUSED(pid);
    Q_UNUSED(device);
    return std::nullopt;
#endif
}

std::optional<PortHolder> FromLockFile(const QString &device)
{
    for (const char *directory : {"/run/lock", "/var/lock"}) {
        for (const QString &name : LockFileNames(device)) {
            const QString path = QLatin1String(directory) + QLatin1Char('/') + name;
            if (!QFileInfo::exists(path))
                continue;
            const qint64 pid = LockFilePid(path);
            if (!IsAlive(pid))
                continue;
            // A process number used again since the lock's owner ended: a
            // process that does not have the device open holds no lock on
            // it. Where its descriptors cannot be seen, the lock stands.
            if (HasOpen(pid, device) == false)
                continue;
            return PortHolder{pid, ProgramOf(pid), QStringLiteral("arquivo de trava ") + path};
        }
    }
    return std::nullopt;
}

// A lock on the device's node, from the system's table of locks: one line
// per lock, "1: FLOCK  ADVISORY  WRITE 1234 00:05:123 0 EOF", with the
// node's file system as major:minor in hex and its inode number.
std::optional<PortHolder> FromLockTable(const QString &device)
{
#ifdef Q_OS_LINUX
    struct stat node = {};
    if (::stat(QFile::encodeName(device).constData(), &node) != 0)
        return std::nullopt;
    const QString where = QStringLiteral("%1:%2:%3")
                              .arg(major(node.st_dev), 2, 16, QLatin1Char('0'))
                              .arg(minor(node.st_dev), 2, 16, QLatin1Char('0'))
                              .arg(quint64(node.st_ino));
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        // Waiters ("1: -> FLOCK ...") hold nothing yet.
        if (words.size() < 6 || words[1] == "->")
            continue;
        if (QString::fromLatin1(words[5]).compare(where, Qt::CaseInsensitive) != 0)
            continue;
        const qint64 pid = words[4].toLongLong();
        if (pid == qint64(::getpid()))
            continue;
        const QString kind =
            words[1] == "FLOCK" ? QStringLiteral("flock") : QString::fromLatin1(words[1]).toLower();
        return PortHolder{pid > 0 ? pid : 0, pid > 0 ? ProgramOf(pid) : QString(),
                          QStringLiteral("trava ") + kind + QStringLiteral(" no dispositivo")};
    }
#else
    Q_UNUSED(device);
#endif
    return std::nullopt;
}

#endif

} // namespace

std::optional<PortHolder> FindPortHolder(const QString &device)
{
#ifdef Q_OS_UNIX
    // A link (a /dev/serial/by-id name) is locked under its device's name.
    const QString canonical = QFileInfo(device).canonicalFilePath();
    const QString node = canonical.isEmpty() ? device : canonical;
    if (std::optional<PortHolder> holder = FromLockTable(node))
        return holder;
    return FromLockFile(node);
#else
    Q_UNUSED(device);
    return std::nullopt;
#endif
}

QList<PortHolder> OpenedBy(const QString &device)
{
    QList<PortHolder> holders;
#ifdef Q_OS_LINUX
    const QString canonical = QFileInfo(device).canonicalFilePath();
    if (canonical.isEmpty())
        return holders;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == qint64(::getpid()))
            continue;
        const QDir fds(proc.filePath(entry + QStringLiteral("/fd")));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
            if (fd.symLinkTarget() == canonical) {
                holders << PortHolder{pid, ProgramOf(pid), QString()};
                break;
            }
        }
    }
#else
    Q_UNUSED(device);
#endif
    return holders;
}

QList<LockFile> LockFiles()
{
    QList<LockFile> files;
#ifdef Q_OS_UNIX
    QStringList seen;
    for (const char *directory : {"/run/lock", "/var/lock"}) {
        // /var/lock is a link to /run/lock on most systems.
        const QString folder = QFileInfo(QLatin1String(directory)).canonicalFilePath();
        if (folder.isEmpty() || seen.contains(folder))
            continue;
        seen << folder;
        const QDir dir(folder);
        for (const QString &name :
             dir.entryList({QStringLiteral("LCK..*")}, QDir::Files | QDir::System, QDir::Name)) {
            LockFile file;
            file.path = QLatin1String(directory) + QLatin1Char('/') + name;
            file.pid = LockFilePid(file.path);
            file.alive = IsAlive(file.pid);
            if (file.alive)
                file.program = ProgramOf(file.pid);
            files << file;
        }
    }
#endif
    return files;
}

QString HolderName(const PortHolder &holder)
{
    if (holder.pid > 0 && !holder.program.isEmpty())
        return holder.program + QStringLiteral(" (PID ") + QString::number(holder.pid) +
               QStringLiteral(")");
    if (holder.pid > 0)
        return QStringLiteral("o processo ") + QString::number(holder.pid);
    return QStringLiteral("outro programa");
}

} // namespace cli
