#include "cli/outputstreams.h"

#include "provisioning/exitcodes.h"
#include "cli/terminal.h"

#include <QString>
#include <atomic>
#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace cli
{

namespace
{

// The first error number of a failed write on each stream; -1 for a
// failure whose number is not known. Written from every port's thread.
std::atomic<int> g_outError{0};
std::atomic<int> g_errError{0};

std::atomic<int> &ErrorOf(std::FILE *stream)
{
    return stream == stderr ? g_errError : g_outError;
}

void Remember(std::FILE *stream, int error)
{
    // Other files (a test's) are their writer's business.
    if (stream != stdout && stream != stderr)
        return;
    int none = 0;
    ErrorOf(stream).compare_exchange_strong(none, error != 0 ? error : -1);
}

// A stream's failure, including one that another writer (Qt's own
// messages) met on it.
int FailureOf(std::FILE *stream)
{
    const int known = ErrorOf(stream).load();
    if (known != 0)
        return known;
    return std::ferror(stream) ? -1 : 0;
}

QString SystemError(int error)
{
    if (error <= 0)
        return QString();
    return QStringLiteral(" (erro do sistema ") + QString::number(error) + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(")");
}

} // namespace

void PrepareStandardStreams()
{
#ifndef Q_OS_WIN
    // In order: each open takes the lowest free number, the closed one.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    ::signal(SIGPIPE, SIG_IGN);
#endif
}

bool WriteOut(std::FILE *stream, const QByteArray &bytes)
{
    errno = 0;
    const size_t written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    const bool flushed = std::fflush(stream) == 0;
    if (written == size_t(bytes.size()) && flushed)
        return true;
    Remember(stream, errno);
    return false;
}

void Print(const QString &text)
{
    WriteOut(stdout, Encoded(text));
}

void PrintLine(const QByteArray &line)
{
    WriteOut(stdout, line + '\n');
}

int ExitCodeAfterOutput(int exitCode)
{
    if (std::fflush(stdout) != 0)
        Remember(stdout, errno);
    if (std::fflush(stderr) != 0)
        Remember(stderr, errno);
    const int outFailure = FailureOf(stdout);
    const int errFailure = FailureOf(stderr);
    if (outFailure == 0 && errFailure == 0)
        return exitCode;
    if (outFailure != 0 && errFailure == 0) {
        std::clearerr(stderr);
        WriteOut(stderr, Encoded(QStringLiteral("corvella-cli: a saída padrão não pôde ser "
                                                "escrita") +
                                 SystemError(outFailure) +
                                 QStringLiteral(
                                     "; o relatório se perdeu (a operação terminou com o código ") +
                                 QString::number(exitCode) + QStringLiteral(")\n")));
    }
    return OutputLost;
}

} // namespace cli
