/*
 * Plays the modem on a pseudo-terminal: a serving thread gathers received bytes into commands and
 * writes the answers, while callers script and inspect it. A command is recorded first, then
 * offered to the responder, and reaches the built-in grammar only if the responder returns
 * nothing. The mutex is released before a reply's pauses and writes, so callers can query the
 * simulator meanwhile.
 */
#include "modemsimulator.h"

#include "pseudoterminal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

// A demo or a soak runs for hours; only the recent commands are kept.
constexpr qsizetype ReceivedKept = 10000;

} // namespace

struct ModemSimulator::Impl {
    explicit Impl(const QString &linkPath) : terminal(linkPath) {}

    PseudoTerminal terminal;

    // Guards everything below that the serving thread shares with callers.
    mutable std::mutex mutex;
    std::condition_variable commandArrived;
    Settings settings;
    Responder responder;
    int replyDelayMs = 0;
    QList<QByteArray> received;
    QByteArray pending;
    QString slaveName;
    // False does not mean the thread has been joined: hangUp() clears this from inside the thread.
    bool running = false;

    std::thread thread;

    void serve();
    void handleCommand(const QByteArray &command);
    void hangUp();
    QByteArray builtinReply(const QByteArray &command);
};

void ModemSimulator::Impl::serve()
{
    CommandReader reader;
    {
        std::lock_guard lock(mutex);
        pending.clear();
    }
    char buffer[512];
    while (!terminal.interrupted()) {
        const qsizetype n = terminal.read(buffer, sizeof buffer);
        // A negative count ends the thread; zero only leads to another look at the interruption.
        if (n < 0)
            return;
        if (n == 0)
            continue;
        for (qsizetype i = 0; i < n && !terminal.interrupted(); ++i) {
            if (const std::optional<QByteArray> command = reader.take(buffer[i]))
                handleCommand(*command);
        }
        // Copied once per read, after its commands are answered, because the reader belongs to
        // this thread alone.
        std::lock_guard lock(mutex);
        pending = reader.partial();
    }
}

void ModemSimulator::Impl::handleCommand(const QByteArray &command)
{
    Responder current;
    int delay = 0;
    {
        // The responder is copied out and called unlocked, so it may itself use methods that take
        // this non-recursive mutex.
        std::lock_guard lock(mutex);
        received.append(command);
        if (received.size() > ReceivedKept)
            received.removeFirst();
        current = responder;
        delay = replyDelayMs;
    }
    // Waiters wake before the answer is sent, so waitForCommand() can return ahead of the reply.
    commandArrived.notify_all();

    Reply reply;
    std::optional<Reply> scripted = current ? current(command) : std::nullopt;
    if (scripted)
        reply = *scripted;
    else
        reply = Reply{Chunk{0, builtinReply(command)}};
    // An empty scripted reply means silence; it does not fall back to the grammar.
    if (reply.isEmpty())
        return;

    // Comes on top of the first chunk's own delay: 200 ms here and 50 ms there make 250 ms.
    if (delay > 0 && !terminal.pause(delay))
        return;
    for (const Chunk &chunk : reply) {
        if (chunk.delayMs > 0 && !terminal.pause(chunk.delayMs))
            return;
        if (!chunk.bytes.isEmpty() && !terminal.write(chunk.bytes))
            return;
        // Tested after the write, so this chunk's bytes still go out; later chunks are dropped.
        if (chunk.hangUp) {
            hangUp();
            return;
        }
    }
}

// Closes the pseudo-terminal from the serving thread, as stop() does from
// outside: the program's port sees the line hang up "after the reply", once
// it has read the reply. The serving thread ends; start() brings the
// simulator back.
void ModemSimulator::Impl::hangUp()
{
    terminal.waitUntilTakenIn();
    {
        // Cleared before the line drops, so whoever sees the hang-up already finds isRunning()
        // false.
        std::lock_guard lock(mutex);
        running = false;
    }
    terminal.hangUp();
}

QByteArray ModemSimulator::Impl::builtinReply(const QByteArray &command)
{
    std::lock_guard lock(mutex);
    return BuiltinReply(settings, command);
}

ModemSimulator::ModemSimulator(const QString &linkPath) : d(std::make_unique<Impl>(linkPath)) {}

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
    if (!d->terminal.open())
        return false;
    {
        // Set before the thread starts; otherwise an early hangUp() could have its false
        // overwritten.
        std::lock_guard lock(d->mutex);
        d->slaveName = d->terminal.deviceName();
        d->running = true;
    }
    d->thread = std::thread([this] { d->serve(); });
    return true;
}

void ModemSimulator::stop()
{
    {
        // The lock must end before the join, since the serving thread needs the mutex to finish.
        std::lock_guard lock(d->mutex);
        d->running = false;
    }
    // Never started, or already stopped: nothing to close.
    if (!d->thread.joinable())
        return;
    d->terminal.interrupt();
    if (d->thread.joinable())
        d->thread.join();
    // Closed only after the join, as the thread uses the terminal until it ends.
    d->terminal.close();
}

bool ModemSimulator::isRunning() const
{
    std::lock_guard lock(d->mutex);
    return d->running;
}

void ModemSimulator::programGone()
{
    d->terminal.releaseExclusiveUse();
}

QString ModemSimulator::portName() const
{
    if (!d->terminal.linkPath().isEmpty())
        return d->terminal.linkPath();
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
    // Bypasses the terminal and the record of received commands, but an accepted write still
    // changes the settings.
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
        d->terminal.write(bytes);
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
    // Searches the whole record, so an earlier identical command satisfies it at once; clear the
    // record first to await a new one.
    return d->commandArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [&] { return d->received.contains(command); });
}

ModemSimulator::Responder ModemSimulator::ReplyOnce(const QByteArray &prefix, Reply reply)
{
    // Shared because handleCommand() copies the responder for each command; a flag held by value
    // would start afresh in every copy.
    auto used = std::make_shared<std::atomic<bool>>(false);
    return [prefix, reply, used](const QByteArray &command) -> std::optional<Reply> {
        // The prefix is tested first, so other commands do not use up the single reply.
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
