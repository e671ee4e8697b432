#include "cli/interruption.h"

#include <QMetaObject>
#include <atomic>
#include <csignal>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace cli
{

namespace
{

// The handlers run outside the program's own flow and may only touch these.
std::atomic<int> g_requests{0};
std::atomic<InterruptWatch *> g_watch{nullptr};
// Once the watch is gone the report is out and the program is ending: a
// request then changes nothing.
std::atomic<bool> g_over{false};
// The first request's signal, kept for a watch not made yet.
std::atomic<int> g_first{0};

} // namespace

#ifdef Q_OS_WIN

namespace
{

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    int signalNumber = SIGINT;
    switch (event) {
    case CTRL_C_EVENT:
        signalNumber = SIGINT;
        break;
    case CTRL_BREAK_EVENT:
        signalNumber = SIGTERM;
        break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        signalNumber = 1; // as a hang-up
        break;
    default:
        return FALSE;
    }
    if (g_over.load())
        return TRUE;
    InterruptWatch *watch = g_watch.load();
    if (g_requests.fetch_add(1) > 0 && !watch) {
        // Nothing under way yet: at once, as _exit does elsewhere, without
        // the runtime libraries' unloading, which could wait on a lock of a
        // thread the exit ended.
        ::TerminateProcess(::GetCurrentProcess(), UINT(128 + g_first.load()));
    }
    int none = 0;
    g_first.compare_exchange_strong(none, signalNumber);
    // This runs on a thread of the system's; the watch's thread takes it
    // from its event loop.
    if (watch)
        QMetaObject::invokeMethod(
            watch, [watch, signalNumber] { watch->deliver(signalNumber); }, Qt::QueuedConnection);
    return TRUE;
}

} // namespace

InterruptWatch::InterruptWatch(QObject *parent) : QObject(parent)
{
    g_watch = this;
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    if (const int early = g_first.load())
        deliver(early);
}

InterruptWatch::~InterruptWatch()
{
    g_over.store(true);
    g_watch.store(nullptr);
}

void CatchInterruptsEarly()
{
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

#else

namespace
{

// The handler writes the signal's number here; the watch reads it from its
// event loop (a handler may do little more than write to a pipe).
int g_pipe[2] = {-1, -1};
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int signalNumber);

void InstallHandlers()
{
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
    // A file grown past the size limit the process was given is a write
    // that failed, told as such (the trail takes it back), not the end of
    // the program with nothing said.
    ::signal(SIGXFSZ, SIG_IGN);
}

void OnSignal(int signalNumber)
{
    if (g_over.load())
        return;
    const int earlier = g_requests.fetch_add(1);
    // Before the watch is made nothing was sent: a second request ends the
    // program at once, with the first one's code.
    if (earlier > 0 && g_pipe[1] < 0)
        ::_exit(128 + g_first.load());
    int none = 0;
    g_first.compare_exchange_strong(none, signalNumber);
    if (g_pipe[1] < 0)
        return;
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

InterruptWatch::InterruptWatch(QObject *parent) : QObject(parent)
{
    g_watch = this;
    if (::pipe(g_pipe) != 0)
        return;
    for (const int fd : g_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(g_pipe[0], &byte, 1) == 1)
            deliver(byte);
    });
    InstallHandlers();
    if (const int early = g_first.load())
        deliver(early);
}

InterruptWatch::~InterruptWatch()
{
    // The handlers stay: the program's report is out, and a request from
    // here on must not end it with a code that says nothing was written.
    g_over.store(true);
    const int readEnd = std::exchange(g_pipe[0], -1);
    const int writeEnd = std::exchange(g_pipe[1], -1);
    if (readEnd >= 0)
        ::close(readEnd);
    if (writeEnd >= 0)
        ::close(writeEnd);
    g_watch.store(nullptr);
}

void CatchInterruptsEarly()
{
    InstallHandlers();
}

#endif

void InterruptWatch::deliver(int signalNumber)
{
    if (m_signal == 0) {
        m_signal = signalNumber;
        emit interrupted(signalNumber);
        return;
    }
    if (m_hurried)
        return;
    m_hurried = true;
    emit hurried(signalNumber);
}

} // namespace cli
