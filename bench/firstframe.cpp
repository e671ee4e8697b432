// Loaded into a program with LD_PRELOAD by bench_startup, so that the program
// itself needs no switch for it: once the program's first window has been
// exposed and drawn, this prints the process's peak resident memory on
// standard error; it prints it again after what the program does next in
// its first moments (1.5 s), and then ends the process.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

namespace
{

constexpr int SettleMs = 1500;

// Peak resident memory of this process in KiB (VmHWM), or -1.
long PeakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Read whole: a file under /proc tells no size, so it would seem empty
    // to a line-by-line read.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

class FirstFrame : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow *>(watched)->isExposed()) {
            m_seen = true;
            // Queued, so it runs once the expose has been handled: the window
            // has then been drawn and handed to the display.
            QMetaObject::invokeMethod(this, &FirstFrame::report, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void report()
    {
        std::fprintf(stderr, "first-frame peak-rss-kib %ld\n", PeakResidentKiB());
        std::fflush(stderr);
        QTimer::singleShot(SettleMs, this, [] {
            std::fprintf(stderr, "settled peak-rss-kib %ld\n", PeakResidentKiB());
            std::fflush(stderr);
            _exit(0);
        });
    }

    bool m_seen = false;
};

void InstallFirstFrameWatch()
{
    QCoreApplication::instance()->installEventFilter(new FirstFrame);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstFrameWatch)
