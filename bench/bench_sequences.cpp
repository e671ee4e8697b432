// Runs the read, send and reset sequences against the simulated modem and
// prints, for each, the measured duration divided by the least time its fixed
// waits take (computed from the commands it sends), and the longest stretch in
// which the window processed no events, reply reads included, and the most
// time the window spent delivering events (handlers, layout, painting) within
// any one such stretch: the window's own part of a gap, the rest being the
// loop waiting for the system to wake it. Beside each, the longest gap of a
// thread that only sleeps 1 ms at a time over the same stretch: what the
// machine alone makes of a 1 ms sleep just then. The "idle" row is the same
// watch over a window doing nothing, the poll stopped.
//
// The durations come from runs of their own, without the watch: its 1 ms
// ticks would make each of the sequence's own timers up to 1 ms late, since
// Qt rounds the wait for the next timer up to whole milliseconds and the
// ticks wake the loop just before one is due.
//
//   QT_QPA_PLATFORM=offscreen build/release/bench/bench_sequences [runs]

#include "modemsimulator.h"
#include "shell/uPrincipal.h"
#include "windowprobe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace
{

// The least time one transaction takes for a command of k characters: the
// pacing, the carriage return, the count, the reader's fixed sleeps and the
// closing wait.
double TransactionMinimumMs(int k)
{
    return 10.0 * k + 440.0;
}

// The time the event loop has spent delivering events since the watch last
// looked: only the outermost delivery counts, the events sent inside it are
// part of it.
class WatchedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer clock;
        clock.start();
        const bool handled = QApplication::notify(receiver, event);
        m_deliveringNs += clock.nsecsElapsed();
        --m_depth;
        return handled;
    }
    qint64 takeDeliveringNs() { return std::exchange(m_deliveringNs, 0); }

private:
    int m_depth = 0;
    qint64 m_deliveringNs = 0;
};

// Watches the event loop: the longest gap between two dispatches of a 1 ms
// timer, reply reads included, and the most time the loop spent delivering
// events between two of them. The timer is a precise one, so that the gap is
// the loop's and not the timer's rounding.
class GapWatch : public QObject
{
public:
    explicit GapWatch(WatchedApplication &app) : m_app(app) {}
    ~GapWatch() override { stop(); }

    void start()
    {
        startSleeper();
        m_longest = 0;
        m_busiest = 0;
        m_clock.start();
        m_last = 0;
        m_app.takeDeliveringNs();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }
    void stop()
    {
        m_timer.stop();
        if (m_sleeper) {
            m_sleeperStop = true;
            m_sleeper->wait();
            m_sleeper.reset();
        }
    }
    qint64 longestNs() const { return m_longest; }
    qint64 busiestNs() const { return m_busiest; }
    qint64 sleeperLongestNs() const { return m_sleeperLongest; }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_busiest = std::max(m_busiest, m_app.takeDeliveringNs());
        m_last = now;
    }
    // The machine's own yardstick, over the same stretch: a thread of its
    // own that does nothing but sleep 1 ms at a time, with no event loop, no
    // window and no timers. Its longest gap is what the system alone makes
    // of a 1 ms sleep while the window runs.
    void startSleeper()
    {
        m_sleeperStop = false;
        m_sleeperLongest = 0;
        m_sleeper.reset(QThread::create([this] {
            QElapsedTimer clock;
            clock.start();
            qint64 last = 0;
            while (!m_sleeperStop) {
                QThread::usleep(1000);
                const qint64 now = clock.nsecsElapsed();
                m_sleeperLongest = std::max<qint64>(m_sleeperLongest, now - last);
                last = now;
            }
        }));
        m_sleeper->start();
    }

    WatchedApplication &m_app;
    std::unique_ptr<QThread> m_sleeper;
    std::atomic<bool> m_sleeperStop = false;
    std::atomic<qint64> m_sleeperLongest = 0;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0, m_longest = 0, m_busiest = 0;
};

struct Result {
    QList<double> ratios;
    qint64 longestGapNs = 0;
    qint64 busiestGapNs = 0; // of delivering events
    qint64 sleeperGapNs = 0; // of the sleeping thread beside the window
};

double Median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// The fixed waits of a sequence, from the commands it sent.
double SequenceMinimumMs(const QList<QByteArray> &commands, double pausesMs)
{
    double total = pausesMs;
    for (const QByteArray &c : commands)
        total += TransactionMinimumMs(c.size());
    return total;
}

// Runs the event loop until done() holds or limitMs have passed, asleep
// between events as the program's own loop is. A loop that spun instead
// would find every timer the moment it is due, which the program's sleeping
// loop does not, would hold a processor, and under Wine would call Wine's
// server at every look for messages. done() is asked as the session
// changes mode and as the log gains a line, and every 20 ms besides.
bool RunUntil(TfrmCorvella &w, const std::function<bool()> &done, int limitMs = 60000)
{
    if (done())
        return true;
    QEventLoop loop;
    const auto check = [&] {
        if (done())
            loop.quit();
    };
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, &loop, check);
    look.start();
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    QObject::connect(&w.session(), &ModemSession::modeChanged, &loop, check);
    QObject::connect(WindowProbe(w).memoComandos(), &QPlainTextEdit::blockCountChanged, &loop,
                     check);
    loop.exec();
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    WatchedApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    ModemSimulator sim;
    if (!sim.start()) {
        std::fprintf(stderr, "cannot start the simulated modem\n");
        return 1;
    }
    TfrmCorvella w([&sim] { return QStringList{sim.portName()}; });
    w.show();
    if (!RunUntil(w, [&] { return WindowProbe(w).btnReceberConf()->isEnabled(); })) {
        std::fprintf(stderr, "the modem was not recognised\n");
        return 1;
    }

    const auto printRow = [](const char *name, int runs, const QList<double> &ratios,
                             const Result &result) {
        std::printf("%-6s %8d", name, runs);
        if (ratios.isEmpty())
            std::printf(" %10s %10s", "-", "-");
        else
            std::printf(" %10.3f %10.3f", Median(ratios),
                        *std::max_element(ratios.begin(), ratios.end()));
        std::printf(" %9.1f ms %9.1f ms %9.1f ms\n", result.longestGapNs / 1e6,
                    result.busiestGapNs / 1e6, result.sleeperGapNs / 1e6);
        std::fflush(stdout);
    };
    const auto keepLongest = [](Result &result, const GapWatch &watch) {
        result.longestGapNs = std::max(result.longestGapNs, watch.longestNs());
        result.busiestGapNs = std::max(result.busiestGapNs, watch.busiestNs());
        result.sleeperGapNs = std::max(result.sleeperGapNs, watch.sleeperLongestNs());
    };
    std::printf("%-6s %8s %10s %10s %12s %12s %12s\n", "seq", "runs", "median", "max",
                "longest gap", "busiest gap", "sleeper gap");

    // The yardstick: the window left alone, the poll stopped.
    {
        RunUntil(w, [&] { return w.session().mode() == ModemSession::Mode::Idle; });
        w.session().stopPolling();
        Result idle;
        for (int i = 0; i < runs; ++i) {
            GapWatch watch(app);
            watch.start();
            RunUntil(
                w, [] { return false; }, 2000);
            watch.stop();
            keepLongest(idle, watch);
        }
        w.session().startPolling();
        printRow("idle", runs, {}, idle);
    }

    const QString separator(50, QLatin1Char('+'));
    struct Sequence {
        const char *name;
        QPushButton *button;
        double pausesMs; // the sequence's own pauses
    };
    const Sequence sequences[] = {
        {"read", WindowProbe(w).btnReceberConf(), 800 + 6 * 200 + 500 + 120}, // and the final drain
        {"send", WindowProbe(w).btnEnviarConf(), 2 * 200 + 500},
        {"reset", WindowProbe(w).btnResetar(), 500 + 500 + 500},
    };
    // One run of a sequence from its click to the end of its last step; its
    // duration in milliseconds.
    const auto runOnce = [&](const Sequence &seq) -> qint64 {
        // Keep the presence poll and the last run's closing steps out of the
        // figures: a click waits for them. The read frees the port (bBusy)
        // before it takes the rest of the modem's report.
        RunUntil(w, [&] {
            return w.session().mode() == ModemSession::Mode::Idle && seq.button->isEnabled();
        });
        sim.clearReceivedCommands();
        QPlainTextEdit *log = WindowProbe(w).memoComandos();
        const int linesBefore = log->blockCount();
        QElapsedTimer clock;
        clock.start();
        seq.button->click();
        // Only the log's last line is looked at: reading the whole log back
        // at every look would be the benchmark's own stall.
        RunUntil(w, [&] {
            return w.session().mode() == ModemSession::Mode::Idle &&
                   log->blockCount() > linesBefore &&
                   log->document()->lastBlock().text() == separator;
        });
        return clock.elapsed();
    };

    for (const Sequence &seq : sequences) {
        Result result;
        for (int i = 0; i < runs; ++i) {
            const qint64 elapsed = runOnce(seq);
            result.ratios << elapsed / SequenceMinimumMs(sim.receivedCommands(), seq.pausesMs);
        }
        for (int i = 0; i < runs; ++i) {
            GapWatch watch(app);
            watch.start();
            runOnce(seq);
            watch.stop();
            keepLongest(result, watch);
        }
        printRow(seq.name, runs, result.ratios, result);
    }
    return 0;
}
