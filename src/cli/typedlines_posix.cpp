// Standard input on POSIX systems: a notifier on descriptor 0 tells when
// there is something to read, and one read() then takes what is there,
// without blocking. The descriptor is not made non-blocking: it may be the
// terminal the shell and other programs share. A program in the
// background of its terminal is not let read it (the system would stop
// it): it looks again every second until it is in the foreground.

#include "cli/typedlines.h"

#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace cli
{

namespace
{

constexpr int kInput = STDIN_FILENO;
constexpr int kBackgroundLookMs = 1000;

// The terminal belongs to another process group: a read would stop this
// one.
bool InBackground()
{
    if (::isatty(kInput) == 0)
        return false;
    const pid_t foreground = ::tcgetpgrp(kInput);
    return foreground >= 0 && foreground != ::getpgrp();
}

} // namespace

struct TypedLines::Platform {
    QSocketNotifier *notifier = nullptr;
    QTimer background;
    // In the locale's encoding; a character may come in two reads.
    QStringDecoder decoder{QStringDecoder::System};
};

TypedLines::TypedLines(QObject *parent) : QObject(parent), m_platform(std::make_unique<Platform>())
{
}

TypedLines::~TypedLines() = default;

void TypedLines::start()
{
    struct stat status {
    };
    if (m_platform->notifier || ::fstat(kInput, &status) != 0)
        return;
    m_platform->notifier = new QSocketNotifier(kInput, QSocketNotifier::Read, this);
    m_platform->background.setInterval(kBackgroundLookMs);
    QObject::connect(&m_platform->background, &QTimer::timeout, this, [this] {
        if (InBackground())
            return;
        m_platform->background.stop();
        m_platform->notifier->setEnabled(true);
    });
    QObject::connect(m_platform->notifier, &QSocketNotifier::activated, this, [this] {
        if (InBackground()) {
            m_platform->notifier->setEnabled(false);
            m_platform->background.start();
            return;
        }
        char bytes[4096];
        const ssize_t got = ::read(kInput, bytes, sizeof bytes);
        if (got > 0) {
            received(m_platform->decoder.decode(QByteArrayView(bytes, got)));
            return;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        // At its end, or not readable: no more lines, and nothing to say.
        m_platform->notifier->setEnabled(false);
        ended();
    });
}

} // namespace cli
