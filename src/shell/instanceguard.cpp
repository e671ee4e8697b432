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
#include <unistd.h>

namespace
{

// A per-user place for the lock file: the user's runtime directory, or the
// temporary directory with the user's id in the name where there is none.
QString LockFilePath(const QString &name)
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!runtime.isEmpty())
            return QDir(runtime).filePath(name + QStringLiteral(".lock"));
    }
    return QDir(QDir::tempPath())
        .filePath(name + QLatin1Char('-') + QString::number(getuid()) + QStringLiteral(".lock"));
}

} // namespace

bool AcquireInstanceGuard(const QString &name)
{
    const QByteArray path = QFile::encodeName(LockFilePath(name));
    int fd;
    do {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;

    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd);
        return false;
    }
    // The descriptor stays open for the life of the process and holds the
    // lock; the kernel drops it when the process ends, however it ends.
    return true;
}

#endif
