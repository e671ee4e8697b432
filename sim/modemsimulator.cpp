#include "modemsimulator.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace
{

const QByteArray Ok = "OK\r\n";
const QByteArray Error = "ERROR\r\n";

// A demo or a soak runs for hours; only the recent commands are kept.
constexpr qsizetype ReceivedKept = 10000;

void CloseFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool AllDigits(const QByteArray &value)
{
    for (const char c : value) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The values the modem accepts for each setting; anything else it refuses.
bool ValidValue(const QByteArray &word, const QByteArray &value)
{
    if (word == "DNS")
        return value == "0" || value == "1";
    if (word == "SERV")
        return !value.isEmpty();
    if (word == "PORT")
        return !value.isEmpty() && value.size() <= 5 && AllDigits(value);
    if (word == "OPER")
        return value.size() == 1 && value.at(0) >= '0' && value.at(0) <= '7';
    if (word == "INIC")
        return value == "H" || value == "D";
    if (word == "OC" || word == "SINAL")
        return value.size() == 2 && AllDigits(value);
    return false;
}

// The setting behind a command word, or nullptr for an unknown word.
QByteArray *Field(ModemSimulator::Settings &settings, const QByteArray &word)
{
    if (word == "DNS")
        return &settings.dns;
    if (word == "SERV")
        return &settings.serv;
    if (word == "PORT")
        return &settings.port;
    if (word == "OPER")
        return &settings.oper;
    if (word == "INIC")
        return &settings.inic;
    if (word == "OC")
        return &settings.oc;
    if (word == "SINAL")
        return &settings.sinal;
    return nullptr;
}

const char *const Words[] = {"DNS", "SERV", "PORT", "OPER", "INIC", "OC", "SINAL"};

} // namespace

struct ModemSimulator::Impl {
    QString linkPath;

    // Guards everything below that the serving thread shares with callers.
    mutable std::mutex mutex;
    std::condition_variable commandArrived;
    Settings settings;
    Responder responder;
    int replyDelayMs = 0;
    QList<QByteArray> received;
    QByteArray pending;
    QString slaveName;
    bool running = false;

    // Keeps replies and unsolicited writes from interleaving on the wire.
    std::mutex writeMutex;

    int master = -1;
    // Our own handle on the terminal side: while it is open the master never
    // sees the line hang up, whether or not the program has the port open.
    int slave = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::atomic<bool> stopping{false};
    std::thread thread;

    bool openTerminal();
    void removeLink();
    void closeAll();
    void hangUp();
    void waitUntilTakenIn();
    void serve();
    void handleCommand(const QByteArray &command);
    bool pause(int ms);
    bool writeAll(const QByteArray &bytes);
    QByteArray builtinReply(const QByteArray &command);
    QByteArray configReport() const;
};

bool ModemSimulator::Impl::openTerminal()
{
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return false;
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return false;
    char name[128] = {};
    if (::ptsname_r(master, name, sizeof name) != 0)
        return false;
    slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        return false;
    // Raw from the start, so nothing is echoed or translated before the
    // program sets the line up itself.
    termios tio;
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    wakeRead = pipeFds[0];
    wakeWrite = pipeFds[1];

    QString device = QString::fromLocal8Bit(name);
    if (!linkPath.isEmpty()) {
        const QByteArray link = linkPath.toLocal8Bit();
        struct stat info;
        if (::lstat(link.constData(), &info) == 0 && S_ISLNK(info.st_mode))
            ::unlink(link.constData());
        if (::symlink(name, link.constData()) != 0)
            return false;
    }
    std::lock_guard lock(mutex);
    slaveName = device;
    return true;
}

// The link is removed only while it is still the simulator's own symbolic
// link.
void ModemSimulator::Impl::removeLink()
{
    if (!linkPath.isEmpty()) {
        const QByteArray link = linkPath.toLocal8Bit();
        struct stat info;
        if (::lstat(link.constData(), &info) == 0 && S_ISLNK(info.st_mode))
            ::unlink(link.constData());
    }
}

void ModemSimulator::Impl::closeAll()
{
    removeLink();
    CloseFd(master);
    CloseFd(slave);
    CloseFd(wakeRead);
    CloseFd(wakeWrite);
}

// The line drops whatever the program has not yet taken in when it hangs
// up, so a hang-up "after the reply" waits until the program has read it.
// A byte just written may need a moment to reach the terminal side, hence
// the short pause before the first look.
void ModemSimulator::Impl::waitUntilTakenIn()
{
    constexpr int SettleMs = 30;
    constexpr int LimitMs = 3000;
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(SettleMs));
    while (!stopping &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(LimitMs)) {
        int unread = 0;
        if (::ioctl(slave, FIONREAD, &unread) != 0 || unread == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Closes the pseudo-terminal from the serving thread, as stop() does from
// outside: the program's port sees the line hang up. The serving thread ends;
// start() brings the simulator back.
void ModemSimulator::Impl::hangUp()
{
    waitUntilTakenIn();
    {
        std::lock_guard lock(mutex);
        running = false;
    }
    stopping = true;
    std::lock_guard lock(writeMutex);
    removeLink();
    CloseFd(master);
    CloseFd(slave);
}

// Sleeps ms milliseconds; false when the simulator is being stopped.
bool ModemSimulator::Impl::pause(int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return true;
        pollfd wake{wakeRead, POLLIN, 0};
        ::poll(&wake, 1, int(left));
    }
    return false;
}

bool ModemSimulator::Impl::writeAll(const QByteArray &bytes)
{
    std::lock_guard lock(writeMutex);
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (master < 0 || stopping)
            return false;
        const ssize_t n = ::write(master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // The program is not reading; wait until the line takes more.
        pollfd fds[2] = {{master, POLLOUT, 0}, {wakeRead, POLLIN, 0}};
        ::poll(fds, 2, 100);
    }
    return true;
}

void ModemSimulator::Impl::serve()
{
    QByteArray command;
    {
        std::lock_guard lock(mutex);
        pending.clear();
    }
    char buffer[512];
    while (!stopping) {
        pollfd fds[2] = {{master, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (stopping)
            return;
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (::read(wakeRead, drain, sizeof drain) > 0) {
            }
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // Not expected while we hold the terminal side; do not spin.
            pause(20);
            continue;
        }
        for (ssize_t i = 0; i < n && !stopping; ++i) {
            const char c = buffer[i];
            if (c == '\r') {
                handleCommand(command);
                command.clear();
            } else if ((c == '\n' || c == '\0') && command.isEmpty()) {
                // Line ends and padding between commands mean nothing.
            } else {
                command.append(c);
            }
        }
        std::lock_guard lock(mutex);
        pending = command;
    }
}

void ModemSimulator::Impl::handleCommand(const QByteArray &command)
{
    Responder current;
    int delay = 0;
    {
        std::lock_guard lock(mutex);
        received.append(command);
        if (received.size() > ReceivedKept)
            received.removeFirst();
        current = responder;
        delay = replyDelayMs;
    }
    commandArrived.notify_all();

    Reply reply;
    std::optional<Reply> scripted = current ? current(command) : std::nullopt;
    if (scripted)
        reply = *scripted;
    else
        reply = Reply{Chunk{0, builtinReply(command)}};
    if (reply.isEmpty())
        return;

    if (delay > 0 && !pause(delay))
        return;
    for (const Chunk &chunk : reply) {
        if (chunk.delayMs > 0 && !pause(chunk.delayMs))
            return;
        if (!chunk.bytes.isEmpty() && !writeAll(chunk.bytes))
            return;
        if (chunk.hangUp) {
            hangUp();
            return;
        }
    }
}

QByteArray ModemSimulator::Impl::configReport() const
{
    QByteArray report = "\r\nCONFIGURACOES\r\n";
    Settings copy = settings;
    for (const char *word : Words)
        report += QByteArray(word) + ": " + *Field(copy, word) + "\r\n";
    report += "\r\n>";
    return report;
}

QByteArray ModemSimulator::Impl::builtinReply(const QByteArray &command)
{
    std::lock_guard lock(mutex);
    if (command == "AT+CLEAR") {
        settings = FactorySettings();
        return Ok;
    }
    if (command == "AT+CONFIG?")
        return configReport();
    if (!command.startsWith("AT+"))
        return Error;

    const QByteArray body = command.mid(3);
    if (body.endsWith('?')) {
        const QByteArray word = body.chopped(1);
        if (const QByteArray *value = Field(settings, word))
            return Ok + "+" + word + ": " + *value + "\r\n";
        return Error;
    }
    const qsizetype equals = body.indexOf('=');
    if (equals < 0)
        return Error;
    const QByteArray word = body.left(equals);
    const QByteArray value = body.mid(equals + 1);
    QByteArray *field = Field(settings, word);
    if (!field || !ValidValue(word, value))
        return Error;
    *field = value;
    return Ok;
}

ModemSimulator::ModemSimulator(const QString &linkPath) : d(std::make_unique<Impl>())
{
    d->linkPath = linkPath;
}

ModemSimulator::~ModemSimulator()
{
    stop();
}

bool ModemSimulator::start()
{
    if (isRunning())
        return true;
    // A simulator that hung up by itself still has its thread to collect.
    stop();
    d->stopping = false;
    if (!d->openTerminal()) {
        d->closeAll();
        return false;
    }
    {
        std::lock_guard lock(d->mutex);
        d->running = true;
    }
    d->thread = std::thread([this] { d->serve(); });
    return true;
}

void ModemSimulator::stop()
{
    {
        std::lock_guard lock(d->mutex);
        d->running = false;
    }
    // Never started, or already stopped: nothing to close.
    if (!d->thread.joinable())
        return;
    d->stopping = true;
    if (d->wakeWrite >= 0) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t n = ::write(d->wakeWrite, &wake, 1);
    }
    if (d->thread.joinable())
        d->thread.join();
    std::lock_guard lock(d->writeMutex);
    d->closeAll();
}

bool ModemSimulator::isRunning() const
{
    std::lock_guard lock(d->mutex);
    return d->running;
}

QString ModemSimulator::portName() const
{
    if (!d->linkPath.isEmpty())
        return d->linkPath;
    std::lock_guard lock(d->mutex);
    return d->slaveName;
}

ModemSimulator::Settings ModemSimulator::settings() const
{
    std::lock_guard lock(d->mutex);
    return d->settings;
}

void ModemSimulator::setSettings(const Settings &settings)
{
    std::lock_guard lock(d->mutex);
    d->settings = settings;
}

QByteArray ModemSimulator::builtinReply(const QByteArray &command)
{
    return d->builtinReply(command);
}

void ModemSimulator::setResponder(Responder responder)
{
    std::lock_guard lock(d->mutex);
    d->responder = std::move(responder);
}

void ModemSimulator::setReplyDelay(int ms)
{
    std::lock_guard lock(d->mutex);
    d->replyDelayMs = ms;
}

void ModemSimulator::sendUnsolicited(const QByteArray &bytes)
{
    if (isRunning())
        d->writeAll(bytes);
}

QList<QByteArray> ModemSimulator::receivedCommands() const
{
    std::lock_guard lock(d->mutex);
    return d->received;
}

void ModemSimulator::clearReceivedCommands()
{
    std::lock_guard lock(d->mutex);
    d->received.clear();
}

QByteArray ModemSimulator::pendingInput() const
{
    std::lock_guard lock(d->mutex);
    return d->pending;
}

bool ModemSimulator::waitForCommand(const QByteArray &command, int timeoutMs)
{
    std::unique_lock lock(d->mutex);
    return d->commandArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [&] { return d->received.contains(command); });
}

ModemSimulator::Responder ModemSimulator::ReplyOnce(const QByteArray &prefix, Reply reply)
{
    auto used = std::make_shared<std::atomic<bool>>(false);
    return [prefix, reply, used](const QByteArray &command) -> std::optional<Reply> {
        if (command.startsWith(prefix) && !used->exchange(true))
            return reply;
        return std::nullopt;
    };
}

ModemSimulator::Responder ModemSimulator::ReplyAlways(const QByteArray &prefix, Reply reply)
{
    return [prefix, reply](const QByteArray &command) -> std::optional<Reply> {
        if (command.startsWith(prefix))
            return reply;
        return std::nullopt;
    };
}
