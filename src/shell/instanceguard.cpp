#include "shell/instanceguard.h"

#ifdef Q_OS_WIN

#include <windows.h>

#include <string>

bool AcquireInstanceGuard(const QString &name)
{
    // Created owned and never closed: the system releases it with the process.
    const std::wstring key = name.toStdWString();
    HANDLE mutex = CreateMutexW(nullptr, TRUE, key.c_str());
    if (mutex == nullptr)
        return false;
    return GetLastError() != ERROR_ALREADY_EXISTS;
}

#else

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The lock file lives in the user's runtime directory. Without
// XDG_RUNTIME_DIR, Qt makes one in the temporary directory with mode 0700
// and hands it out only while it is a real directory of this user's with
// that mode, so no other user can create, replace or hold the file in it.
// Empty when there is no such directory.
QString LockFilePath(const QString &name)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return QDir(runtime).filePath(name + QStringLiteral(".lock"));
}

// Opens the lock file, making it when missing; -1 unless it is a regular
// file of this user's, reached without following a symbolic link.
int OpenOwnLockFile(const QByteArray &path)
{
    int fd;
    do {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool AcquireInstanceGuard(const QString &name)
{
    // Without a place of its own for the lock, or with a lock file that is
    // not the user's, the program runs unguarded: a file that someone else
    // may have put there must never keep it from starting.
    const QString path = LockFilePath(name);
    if (path.isEmpty())
        return true;
    const int fd = OpenOwnLockFile(QFile::encodeName(path));
    if (fd < 0)
        return true;

    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return !heldElsewhere;
    }
    // The descriptor stays open for the life of the process and holds the
    // lock; the kernel drops it when the process ends, however it ends.
    return true;
}

#endif
