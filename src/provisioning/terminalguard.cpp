#include "provisioning/terminalguard.h"

#include "text/modemtext.h"

#ifdef Q_OS_LINUX
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace cli
{

#ifndef Q_OS_LINUX

// Windows ports are COM devices, never a console; elsewhere nothing is
// known of the system's terminals.
QString TerminalInUse(const QString &)
{
    return {};
}

QString NotASerialDevice(const QString &)
{
    return {};
}

#else

namespace
{

constexpr unsigned kTtyMajor = 4;        // tty0..tty63 are the consoles, ttyS the serial ports
constexpr unsigned kTtyAuxMajor = 5;     // /dev/tty, /dev/console, /dev/ptmx
constexpr unsigned kFirstPtsMajor = 136; // pseudo-terminal ends, 136 to 143
constexpr unsigned kLastPtsMajor = 143;
constexpr unsigned kConsoleCount = 64;

// The controlling terminal a process's stat line names (its seventh field),
// 0 for none.
dev_t SessionTerminal(const QByteArray &stat)
{
    // The name in parentheses may hold blanks and parentheses itself.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // state, ppid, pgrp, session, tty_nr
    if (fields.size() < 5)
        return 0;
    const unsigned long long number = fields.at(4).toULongLong();
    return makedev((number >> 8) & 0xfff, (number & 0xff) | ((number >> 12) & 0xfff00));
}

QByteArray ReadSmall(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
}

bool IsPseudoTerminal(dev_t device)
{
    return ::major(device) >= kFirstPtsMajor && ::major(device) <= kLastPtsMajor;
}

// Whether the process has the terminal open on one of its standard streams.
// Several pseudo-terminal file systems (one per container) number their
// terminals alike, so a number alone cannot tell a pseudo-terminal from
// another; the file itself can. unknown: the process's descriptors cannot be
// read (another user's).
enum class Opened { Yes, No, Unknown };
Opened HasOpen(const QString &pid, const struct stat &terminal)
{
    bool readable = false;
    for (const char *fd : {"0", "1", "2"}) {
        struct stat status {
        };
        const QByteArray path = "/proc/" + pid.toLatin1() + "/fd/" + fd;
        if (::stat(path.constData(), &status) == 0) {
            readable = true;
            if (status.st_dev == terminal.st_dev && status.st_ino == terminal.st_ino)
                return Opened::Yes;
        } else if (errno == ENOENT) {
            // No such descriptor: the others were there to be seen.
            readable = true;
        }
    }
    return readable ? Opened::No : Opened::Unknown;
}

// A process whose session runs on the terminal, by its PID, or 0. For a
// pseudo-terminal the process must also have it open, or keep its
// descriptors from view (then it is taken to be on it: better refuse a port
// than type on someone's screen).
qint64 SessionOn(const struct stat &terminal)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || SessionTerminal(ReadSmall(QStringLiteral("/proc/") + entry +
                                                 QStringLiteral("/stat"))) != terminal.st_rdev)
            continue;
        if (!IsPseudoTerminal(terminal.st_rdev) || HasOpen(entry, terminal) != Opened::No)
            return pid;
    }
    return 0;
}

bool IsOwnTerminal(const struct stat &terminal)
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat status {
        };
        if (::isatty(fd) && ::fstat(fd, &status) == 0 && status.st_dev == terminal.st_dev &&
            status.st_ino == terminal.st_ino)
            return true;
    }
    // The controlling terminal, where no stream shows it: by its number,
    // which is the device's own unless it is a pseudo-terminal.
    return !IsPseudoTerminal(terminal.st_rdev) &&
           SessionTerminal(ReadSmall(QStringLiteral("/proc/self/stat"))) == terminal.st_rdev;
}

QString Refusal(const QString &path, const QString &what)
{
    return EscapeControls(path) + QStringLiteral(" é ") + what +
           QStringLiteral(", não a porta de um modem");
}

} // namespace

QString TerminalInUse(const QString &path)
{
    struct stat status {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISCHR(status.st_mode))
        return {};
    const dev_t device = status.st_rdev;
    const unsigned major = ::major(device);
    const unsigned minor = ::minor(device);
    if (major == kTtyAuxMajor && minor == 0)
        return Refusal(path, QStringLiteral("o terminal de controle deste programa"));
    if ((major == kTtyAuxMajor && minor == 1) || (major == kTtyMajor && minor < kConsoleCount))
        return Refusal(path, QStringLiteral("um console do sistema"));
    if (major == kTtyAuxMajor && minor == 2)
        return Refusal(path, QStringLiteral("o multiplexador de pseudoterminais"));
    if (IsOwnTerminal(status))
        return Refusal(path, QStringLiteral("o terminal onde este programa está rodando"));
    if (const qint64 pid = SessionOn(status)) {
        const QString name = QString::fromLocal8Bit(
            ReadSmall(QStringLiteral("/proc/") + QString::number(pid) + QStringLiteral("/comm"))
                .trimmed());
        return Refusal(path, QStringLiteral("o terminal de uma sessão em uso (") +
                                 EscapeControls(name) + QStringLiteral(", PID ") +
                                 QString::number(pid) + QStringLiteral(")"));
    }
    return {};
}

QString NotASerialDevice(const QString &path)
{
    struct stat status {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    if (!S_ISCHR(status.st_mode))
        return EscapeControls(path) + QStringLiteral(" não é um dispositivo, e sim ") +
               (S_ISDIR(status.st_mode)    ? QStringLiteral("uma pasta")
                : S_ISREG(status.st_mode)  ? QStringLiteral("um arquivo")
                : S_ISFIFO(status.st_mode) ? QStringLiteral("um FIFO")
                                           : QStringLiteral("outro tipo de entrada"));
    const unsigned major = ::major(status.st_rdev);
    if (IsPseudoTerminal(status.st_rdev))
        return {};
    // The system files each terminal device under its tty class.
    const QString link = QFile::symLinkTarget(
        QStringLiteral("/sys/dev/char/%1:%2").arg(major).arg(::minor(status.st_rdev)));
    if (link.isEmpty() || link.contains(QStringLiteral("/tty/")))
        return {};
    return EscapeControls(path) + QStringLiteral(" é um dispositivo que não é terminal");
}

#endif

} // namespace cli
