// Error numbers and texts of a failed open, the way this system states them.
//
// Linux (and other Unix systems): the numbers are errno values and the texts
// the C library's strerror texts (through qt_error_string, so they follow the
// same locale as Qt's own messages). Qt folds several system errors into one
// QSerialPort error, so the path is looked at again, without opening the
// device: opening a terminal a second time would toggle its modem lines.
//   - the device does not exist              -> ENOENT "No such file or directory"
//   - it exists but we may not read or write -> EACCES "Permission denied"
//   - it exists and is accessible, yet Qt refused it (its lock file is held
//     by another opener, or the terminal is in exclusive mode) -> EBUSY
//     "Device or resource busy": the port is in use.
//
// Windows: the numbers are the system's error codes as the failed open left
// them, the texts its messages for them (through qt_error_string, which asks
// FormatMessage): 2 (ERROR_FILE_NOT_FOUND) for a missing port, 5
// (ERROR_ACCESS_DENIED) for a port held by another program. The empty name
// is handed to the system too, which names its own error for it.

#include "link/platformerrors.h"

#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString SystemErrorText(int code)
{
    QString text = qt_error_string(code);
    qsizetype end = text.size();
    while (end > 0) {
        const QChar c = text.at(end - 1);
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r') &&
            c != QLatin1Char('\n') && c != QLatin1Char('.'))
            break;
        --end;
    }
    text.truncate(end);
    return text;
}

namespace
{

OpenFailure Failure(OpenFailure::Kind kind, int code)
{
    return OpenFailure{kind, code, SystemErrorText(code)};
}

} // namespace

#ifdef Q_OS_WIN

namespace
{

// Numbers an open of a serial port commonly fails with, for telling which
// one Qt's text belongs to when the thread's last error has moved on.
constexpr int LikelyOpenErrors[] = {
    ERROR_FILE_NOT_FOUND,       ERROR_ACCESS_DENIED,  ERROR_PATH_NOT_FOUND,
    ERROR_SHARING_VIOLATION,    ERROR_INVALID_NAME,   ERROR_NOT_READY,
    ERROR_GEN_FAILURE,          ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER,
    ERROR_DEVICE_NOT_CONNECTED, ERROR_BAD_UNIT,       ERROR_SEM_TIMEOUT};

// The system's number whose text Qt gave, or 0.
int SystemErrorFor(const QString &qtErrorText, int systemError)
{
    if (systemError != 0 && qt_error_string(systemError) == qtErrorText)
        return systemError;
    for (const int code : LikelyOpenErrors) {
        if (qt_error_string(code) == qtErrorText)
            return code;
    }
    return 0;
}

// The number that stands for Qt's kind of failure when its text names none.
int FallbackError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return ERROR_FILE_NOT_FOUND;
    case QSerialPort::PermissionError:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_GEN_FAILURE;
    }
}

} // namespace

// The numbers are the system's own, as CreateFile left them, and the texts
// the system's messages for them (FormatMessage): 2 (ERROR_FILE_NOT_FOUND)
// is a missing port and 5 (ERROR_ACCESS_DENIED) one that another program
// holds; every other number is only reported.
OpenFailure ClassifyOpenFailure(const QString &name, QSerialPort::SerialPortError error,
                                const QString &qtErrorText, int systemError)
{
    Q_UNUSED(name);
    int code = SystemErrorFor(qtErrorText, systemError);
    if (code == 0)
        code = FallbackError(error);
    if (IsPortMissingError(code))
        return Failure(OpenFailure::Kind::Missing, code);
    if (IsPortInUseError(code))
        return Failure(OpenFailure::Kind::InUse, code);
    return Failure(OpenFailure::Kind::Other, code);
}

int LastSystemError()
{
    return int(GetLastError());
}

bool IsPortMissingError(int code)
{
    return code == ERROR_FILE_NOT_FOUND;
}

bool IsPortInUseError(int code)
{
    return code == ERROR_ACCESS_DENIED;
}

bool DeviceHungUp(qintptr handle)
{
    // Qt reports a removed device on Windows as ResourceError by itself.
    Q_UNUSED(handle);
    return false;
}

bool ResourceErrorMeansGone(qintptr handle)
{
    Q_UNUSED(handle);
    return true;
}

#else

namespace
{

// Where Qt looks for a device of this name: a name that starts with a slash
// (or is relative to the current directory) is a path, anything else lives
// in /dev.
QString SystemLocation(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./")) ||
        name.startsWith(QLatin1String("../")))
        return name;
    return QLatin1String("/dev/") + name;
}

// Qt gives the system's text for most failures; find the number it belongs to.
int ErrnoForText(const QString &text)
{
    if (text.isEmpty())
        return 0;
    for (int code = 1; code < 134; ++code) {
        if (qt_error_string(code) == text)
            return code;
    }
    return 0;
}

// Qt reports both "permission denied" and "busy" as a permission error. The
// device exists and we may read and write it, so what stopped us is another
// opener.
OpenFailure ClassifyPermissionFailure(bool deviceExists, int accessErrno)
{
    if (!deviceExists)
        return Failure(OpenFailure::Kind::Missing, ENOENT);
    if (accessErrno == EACCES || accessErrno == EPERM)
        return Failure(OpenFailure::Kind::Other, EACCES);
    if (accessErrno != 0)
        return Failure(OpenFailure::Kind::Other, accessErrno);
    return Failure(OpenFailure::Kind::InUse, EBUSY);
}

} // namespace

OpenFailure ClassifyOpenFailure(const QString &name, QSerialPort::SerialPortError error,
                                const QString &qtErrorText, int systemError)
{
    // The path is looked at again below, which tells more than a number
    // that Qt's own calls may already have replaced.
    Q_UNUSED(systemError);
    // open("") fails with ENOENT, but no device was named, so there is no
    // port to call missing.
    if (name.isEmpty())
        return Failure(OpenFailure::Kind::Other, ENOENT);

    const QByteArray path = QFile::encodeName(SystemLocation(name));
    struct stat info;
    const bool exists = ::stat(path.constData(), &info) == 0;
    const int statErrno = exists ? 0 : errno;
    const bool gone = statErrno == ENOENT || statErrno == ENOTDIR;

    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return Failure(OpenFailure::Kind::Missing, ENOENT);
    case QSerialPort::PermissionError: {
        // A path we may not even look at counts as denied, not as missing.
        int accessErrno = statErrno;
        if (exists && ::access(path.constData(), R_OK | W_OK) != 0)
            accessErrno = errno;
        return ClassifyPermissionFailure(!gone, accessErrno);
    }
    default:
        break;
    }

    if (!exists) {
        if (gone)
            return Failure(OpenFailure::Kind::Missing, ENOENT);
        return Failure(OpenFailure::Kind::Other, statErrno ? statErrno : EIO);
    }
    if (const int code = ErrnoForText(qtErrorText)) {
        if (code == ENOENT)
            return Failure(OpenFailure::Kind::Missing, ENOENT);
        if (code == EBUSY)
            return Failure(OpenFailure::Kind::InUse, EBUSY);
        return Failure(OpenFailure::Kind::Other, code);
    }
    if (S_ISDIR(info.st_mode))
        return Failure(OpenFailure::Kind::Other, EISDIR);
    if (!S_ISCHR(info.st_mode))
        return Failure(OpenFailure::Kind::Other, ENOTTY);
    return Failure(OpenFailure::Kind::Other, EIO);
}

int LastSystemError()
{
    return errno;
}

bool IsPortMissingError(int code)
{
    return code == ENOENT;
}

bool IsPortInUseError(int code)
{
    return code == EBUSY;
}

bool DeviceHungUp(qintptr handle)
{
    if (handle < 0)
        return true;
    pollfd fd{int(handle), POLLIN, 0};
    if (::poll(&fd, 1, 0) < 0)
        return false;
    if ((fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        return true;
    // Once a terminal has hung up, every request on it fails with EIO (an
    // unplugged adapter's driver may say ENODEV or ENXIO).
    int waiting = 0;
    if (::ioctl(int(handle), FIONREAD, &waiting) == 0)
        return false;
    return errno == EIO || errno == ENODEV || errno == ENXIO || errno == EBADF;
}

bool ResourceErrorMeansGone(qintptr handle)
{
    return DeviceHungUp(handle);
}

#endif
