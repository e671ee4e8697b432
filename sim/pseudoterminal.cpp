/*
 * Joins a pseudo-terminal pair with a wake-up pipe, so that a thread waiting for serial bytes can
 * also be woken from another thread. Waits poll the pipe beside the line or by itself, and the
 * atomic m_interrupted tells them whether to give up. The write mutex covers writing and closing,
 * but read() takes no lock, so the serving thread must be out of read() before another thread
 * calls close().
 */
#include "pseudoterminal.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace
{

// Resetting to -1 makes a second call harmless: close() may follow hangUp(), and a descriptor
// number already reused elsewhere must not be closed.
void CloseFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

PseudoTerminal::PseudoTerminal(const QString &linkPath) : m_linkPath(linkPath) {}

PseudoTerminal::~PseudoTerminal()
{
    close();
}

bool PseudoTerminal::open()
{
    // The descriptors below are overwritten without being closed, so the line must be closed
    // before this call.
    m_interrupted = false;
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return false;
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    char name[128] = {};
    const bool named = ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0 &&
                       ::ptsname_r(m_master, name, sizeof name) == 0;
    if (!named) {
        close();
        return false;
    }
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) {
        close();
        return false;
    }
    // Raw from the start, so nothing is echoed or translated before the
    // program sets the line up itself.
    termios tio;
    if (::tcgetattr(m_slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        close();
        return false;
    }
    m_wakeRead = pipeFds[0];
    m_wakeWrite = pipeFds[1];

    if (!m_linkPath.isEmpty()) {
        const QByteArray link = m_linkPath.toLocal8Bit();
        struct stat info;
        // symlink() fails on an existing name, so a link left from an earlier run goes first.
        // Anything other than a symbolic link is kept, and open() then fails.
        if (::lstat(link.constData(), &info) == 0 && S_ISLNK(info.st_mode))
            ::unlink(link.constData());
        if (::symlink(name, link.constData()) != 0) {
            close();
            return false;
        }
    }
    m_deviceName = QString::fromLocal8Bit(name);
    return true;
}

void PseudoTerminal::interrupt()
{
    // The flag is set before the byte is written, so a woken thread finds it set. If the
    // non-blocking pipe is full the write fails, but the pipe is readable then anyway.
    m_interrupted = true;
    if (m_wakeWrite >= 0) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite, &wake, 1);
    }
}

// The link is removed only while it is still the simulator's own symbolic
// link.
void PseudoTerminal::removeLink()
{
    if (!m_linkPath.isEmpty()) {
        const QByteArray link = m_linkPath.toLocal8Bit();
        struct stat info;
        if (::lstat(link.constData(), &info) == 0 && S_ISLNK(info.st_mode))
            ::unlink(link.constData());
    }
}

void PseudoTerminal::closeLine()
{
    removeLink();
    CloseFd(m_master);
    CloseFd(m_slave);
}

void PseudoTerminal::close()
{
    std::lock_guard lock(m_writeMutex);
    closeLine();
    CloseFd(m_wakeRead);
    CloseFd(m_wakeWrite);
}

// A byte just written may need a moment to reach the terminal side, hence
// the short pause before the first look.
void PseudoTerminal::waitUntilTakenIn()
{
    constexpr int SettleMs = 30;
    constexpr int LimitMs = 3000;
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(SettleMs));
    while (!m_interrupted &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(LimitMs)) {
        int unread = 0;
        // FIONREAD on the terminal side counts the bytes still queued for the program; a failing
        // call ends the wait too.
        if (::ioctl(m_slave, FIONREAD, &unread) != 0 || unread == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void PseudoTerminal::releaseExclusiveUse()
{
    std::lock_guard lock(m_writeMutex);
    if (m_slave >= 0)
        ::ioctl(m_slave, TIOCNXCL);
}

void PseudoTerminal::hangUp()
{
    // Set before taking the lock: a write() stuck on a full line holds the mutex and leaves its
    // loop only when it sees the flag.
    m_interrupted = true;
    std::lock_guard lock(m_writeMutex);
    closeLine();
}

bool PseudoTerminal::pause(int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!m_interrupted) {
        // Part milliseconds are cut off: in pause(20), 19.6 ms left polls for 19, then the last
        // 0.6 counts as 0 and ends the pause.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return true;
        pollfd wake{m_wakeRead, POLLIN, 0};
        ::poll(&wake, 1, int(left));
    }
    return false;
}

bool PseudoTerminal::write(const QByteArray &bytes)
{
    std::lock_guard lock(m_writeMutex);
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (m_master < 0 || m_interrupted)
            return false;
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            // The line may take only part: if 6 of 10 bytes go, the next round offers the other 4.
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // The program is not reading; wait until the line takes more.
        pollfd fds[2] = {{m_master, POLLOUT, 0}, {m_wakeRead, POLLIN, 0}};
        ::poll(fds, 2, 100);
    }
    return true;
}

qsizetype PseudoTerminal::read(char *buffer, qsizetype size)
{
    pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0)
        return errno == EINTR ? 0 : -1;
    // Returning before the drain leaves the wake byte in the pipe, so later polls return at once
    // as well.
    if (m_interrupted)
        return 0;
    if (fds[1].revents & POLLIN) {
        char drain[64];
        while (::read(m_wakeRead, drain, sizeof drain) > 0) {
        }
    }
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
        return 0;
    const ssize_t n = ::read(m_master, buffer, size_t(size));
    if (n > 0)
        return n;
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    // Not expected while we hold the terminal side; do not spin.
    pause(20);
    return 0;
}
