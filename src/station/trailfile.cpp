#include "station/trailfile.h"

#include "text/modemtext.h"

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

QString Shown(const QString &path)
{
    return EscapeControls(path);
}

QString SystemError(const char *what, int code, const QString &path)
{
#ifdef Q_OS_WIN
    return QStringLiteral("%1 %2 (erro do sistema %3)")
        .arg(QString::fromUtf8(what), Shown(path))
        .arg(code);
#else
    return QStringLiteral("%1 %2 (erro do sistema %3: %4)")
        .arg(QString::fromUtf8(what), Shown(path))
        .arg(code)
        .arg(QString::fromLocal8Bit(std::strerror(code)));
#endif
}

// Why the thing at path cannot hold the trail, or an empty string when it
// is a regular file or nothing yet.
QString NotARegularFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists())
        return Shown(path) + QStringLiteral(" é um link para um arquivo que não existe (") +
               Shown(info.symLinkTarget()) + QStringLiteral(")");
    if (!info.exists())
        return {};
    if (info.isDir())
        return Shown(path) + QStringLiteral(" é uma pasta, não um arquivo");
    if (!info.isFile())
        return Shown(path) +
               QStringLiteral(" não é um arquivo comum (um dispositivo, um FIFO ou um terminal)");
    return {};
}

QString TrailRefused(const QString &why)
{
    return QStringLiteral("o registro não pode ficar aí: ") + why;
}

} // namespace

TrailFile::~TrailFile()
{
    close();
}

#ifdef Q_OS_WIN

void TrailFile::close()
{
    if (m_handle)
        CloseHandle(HANDLE(m_handle));
    m_handle = nullptr;
}

QString TrailFile::open(const QString &path)
{
    close();
    m_path = path;
    if (const QString why = NotARegularFile(path); !why.isEmpty())
        return TrailRefused(why);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return TrailRefused(QStringLiteral("não foi possível criar a pasta ") + Shown(folder));
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // Written at the end (the pointer is put there before each write);
    // FILE_WRITE_DATA lets a cut-short write be taken back.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | FILE_APPEND_DATA | FILE_WRITE_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return TrailRefused(SystemError("não foi possível abrir", int(GetLastError()), path));
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return TrailRefused(Shown(path) + QStringLiteral(" não é um arquivo comum"));
    }
    m_handle = file;
    return {};
}

bool TrailFile::stillAtPath() const
{
    return QFileInfo::exists(m_path);
}

bool TrailFile::isOpen() const
{
    return m_handle != nullptr;
}

QString TrailFile::writeRecord(const QByteArray &bytes)
{
    HANDLE file = HANDLE(m_handle);
    QByteArray record = bytes;
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    if (size.QuadPart > 0) {
        LARGE_INTEGER last{};
        last.QuadPart = size.QuadPart - 1;
        char byte = '\n';
        DWORD read = 0;
        if (SetFilePointerEx(file, last, nullptr, FILE_BEGIN) &&
            ReadFile(file, &byte, 1, &read, nullptr) && read == 1 && byte != '\n')
            record.prepend('\n');
    }
    LARGE_INTEGER end{};
    SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_END);
    DWORD written = 0;
    const bool wrote =
        WriteFile(file, record.constData(), DWORD(record.size()), &written, nullptr) &&
        written == DWORD(record.size());
    const DWORD writeError = GetLastError();
    if (!wrote) {
        // Taken back, so that the next record starts where this one would
        // have.
        end.QuadPart = size.QuadPart;
        if (SetFilePointerEx(file, end, nullptr, FILE_BEGIN))
            SetEndOfFile(file);
        FlushFileBuffers(file);
        return SystemError("não foi possível escrever em", int(writeError), m_path);
    }
    if (!FlushFileBuffers(file))
        return SystemError("não foi possível gravar no disco", int(GetLastError()), m_path);
    return {};
}

#else

void TrailFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

QString TrailFile::open(const QString &path)
{
    close();
    m_path = path;
    if (const QString why = NotARegularFile(path); !why.isEmpty())
        return TrailRefused(why);
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        return TrailRefused(QStringLiteral("não foi possível criar a pasta ") + Shown(folder));
    const bool existed = info.exists();
    // Never blocks (a FIFO put there meanwhile) and never takes a terminal
    // as the program's own.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0)
        return TrailRefused(SystemError("não foi possível abrir", errno, path));
    struct stat status {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return TrailRefused(Shown(path) + QStringLiteral(" não é um arquivo comum"));
    }
    m_fd = fd;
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

bool TrailFile::stillAtPath() const
{
    struct stat open {
    };
    struct stat atPath {
    };
    return ::fstat(m_fd, &open) == 0 &&
           ::stat(QFile::encodeName(m_path).constData(), &atPath) == 0 &&
           open.st_dev == atPath.st_dev && open.st_ino == atPath.st_ino;
}

bool TrailFile::isOpen() const
{
    return m_fd >= 0;
}

QString TrailFile::writeRecord(const QByteArray &bytes)
{
    struct stat status {
    };
    if (::fstat(m_fd, &status) != 0)
        return SystemError("não foi possível ler o tamanho de", errno, m_path);
    const off_t before = status.st_size;
    QByteArray record = bytes;
    char byte = '\n';
    if (before > 0 && ::pread(m_fd, &byte, 1, before - 1) == 1 && byte != '\n')
        record.prepend('\n');
    // One write: with O_APPEND the whole record lands at the end.
    ssize_t written;
    do {
        written = ::write(m_fd, record.constData(), size_t(record.size()));
    } while (written < 0 && errno == EINTR);
    if (written != record.size()) {
        // A full disk or the file's size limit: what was written is taken
        // back, so that only a crash can ever tear a line, and only the last.
        const int writeError = written < 0 ? errno : ENOSPC;
        if (written > 0 && ::ftruncate(m_fd, before) == 0)
            ::fsync(m_fd);
        return SystemError("não foi possível escrever em", writeError, m_path);
    }
    if (::fsync(m_fd) != 0)
        return SystemError("não foi possível gravar no disco", errno, m_path);
    return {};
}

#endif

TrailFile::Appended TrailFile::append(const QByteArray &bytes)
{
    Appended result;
    // A trail renamed or deleted under the bench is not written on unseen:
    // the technician is told, and the records go on at the path they know.
    if (!isOpen() || !stillAtPath()) {
        if (isOpen())
            result.note = QStringLiteral("o registro ") + Shown(m_path) +
                          QStringLiteral(" foi apagado ou renomeado durante a bancada; um novo "
                                         "foi criado no mesmo lugar");
        if (const QString error = open(m_path); !error.isEmpty()) {
            result.error = error;
            return result;
        }
    }
    result.error = writeRecord(bytes);
    return result;
}

} // namespace cli
