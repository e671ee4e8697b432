/*
 * Appends one record to a file and forces it to the disk, with one body for Windows and one for
 * POSIX systems. Both make the folder, open or create the file, look at its last byte, put a new
 * line before the record if that byte is a different one, then write once, sync and close. Each
 * system error code is saved before the file is closed, because closing may overwrite it. An empty
 * string means success; a failure comes back as Portuguese text.
 */
#include "cli/durableappend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cli
{

namespace
{

// code must be captured by the caller right after the failing call. Only the POSIX text adds
// strerror's words, decoded from the locale's encoding.
QString SystemError(const char *what, int code, const QString &path)
{
#ifdef Q_OS_WIN
    return QStringLiteral("%1 %2 (erro do sistema %3)")
        .arg(QString::fromUtf8(what), path)
        .arg(code);
#else
    return QStringLiteral("%1 %2 (erro do sistema %3: %4)")
        .arg(QString::fromUtf8(what), path)
        .arg(code)
        .arg(QString::fromLocal8Bit(std::strerror(code)));
#endif
}

} // namespace

#ifdef Q_OS_WIN

QString AppendDurably(const QString &path, const QByteArray &bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("não foi possível criar a pasta %1").arg(folder);
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return SystemError("não foi possível abrir", int(GetLastError()), path);
    QByteArray record = bytes;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        LARGE_INTEGER last{};
        last.QuadPart = size.QuadPart - 1;
        // Starts as a new line, so that a failed seek or read leaves the record as it was given.
        char byte = '\n';
        DWORD read = 0;
        if (SetFilePointerEx(file, last, nullptr, FILE_BEGIN) &&
            ReadFile(file, &byte, 1, &read, nullptr) && read == 1 && byte != '\n')
            record.prepend('\n');
    }
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end.
    DWORD written = 0;
    const bool wrote =
        WriteFile(file, record.constData(), DWORD(record.size()), &written, nullptr) &&
        written == DWORD(record.size());
    const DWORD writeError = GetLastError();
    // Flushed only after a complete write, so syncError has a meaning only when wrote is true.
    const bool synced = wrote && FlushFileBuffers(file);
    const DWORD syncError = GetLastError();
    CloseHandle(file);
    if (!wrote)
        return SystemError("não foi possível escrever em", int(writeError), path);
    if (!synced)
        return SystemError("não foi possível gravar no disco", int(syncError), path);
    return {};
}

#else

QString AppendDurably(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("não foi possível criar a pasta %1").arg(folder);
    // Asked before open, since O_CREAT makes the file and it would then seem to have been there
    // all along.
    const bool existed = info.exists();
    const QByteArray name = QFile::encodeName(path);
    // Opened for reading too, because pread below needs the last byte.
    const int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return SystemError("não foi possível abrir", errno, path);
    QByteArray record = bytes;
    struct stat status {
    };
    char byte = '\n';
    // A file ending in {"a":1 gets a new line and then the record; an empty file, or one ending in
    // a new line, gets the record alone.
    if (::fstat(fd, &status) == 0 && status.st_size > 0 &&
        ::pread(fd, &byte, 1, status.st_size - 1) == 1 && byte != '\n')
        record.prepend('\n');
    // One write: with O_APPEND the whole record lands at the end, after
    // anything another writer appended meanwhile. A short write means the
    // disk is full; what it left is a torn line, which the reader skips and
    // the next append moves away from.
    ssize_t written;
    // EINTR means that nothing was written, so trying again cannot append the record twice.
    do {
        written = ::write(fd, record.constData(), size_t(record.size()));
    } while (written < 0 && errno == EINTR);
    // A short write sets no errno, so ENOSPC stands for it: 40 bytes of 100 give ENOSPC, while -1
    // gives errno.
    const int writeError = written == record.size() ? 0 : (written < 0 ? errno : ENOSPC);
    const bool synced = writeError == 0 && ::fsync(fd) == 0;
    const int syncError = errno;
    ::close(fd);
    if (writeError != 0)
        return SystemError("não foi possível escrever em", writeError, path);
    if (!synced)
        return SystemError("não foi possível gravar no disco", syncError, path);
    // A new file's name is on the disk only once its folder is.
    if (!existed) {
        const int dir =
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return {};
}

#endif

} // namespace cli
