// Runs the read, send and reset sequences against the simulated modem and
// prints, for each, the measured duration divided by the least time its fixed
// waits take (computed from the commands it sends), and the longest stretch in
// which the window processed no events outside the reply reader's own sleeps.
//
//   QT_QPA_PLATFORM=offscreen build/release/bench/bench_sequences [runs]

#include "modemsimulator.h"
#include "rules/commandset.h"
#include "shell/uPrincipal.h"
#include "windowprobe.h"
#include "shell/widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace
{

// The least time one transaction takes for a command of k characters: the
// pacing, the carriage return, the count, the reader's fixed sleeps and the
// closing wait.
double TransactionMinimumMs(int k)
{
    return 10.0 * k + 440.0;
}

// Watches the event loop: the longest gap between two dispatches of a 1 ms
// timer, reply reads included.
class GapWatch : public QObject
{
public:
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return m_longest;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0, m_longest = 0;
};

struct Result {
    QList<double> ratios;
    qint64 longestGap = 0;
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    ModemSimulator sim;
    if (!sim.start()) {
        std::fprintf(stderr, "cannot start the simulated modem\n");
        return 1;
    }
    TfrmCorvella w([&sim] { return QStringList{sim.portName()}; });
    w.SetQuitRequest([] {});
    w.show();
    // Keep the presence poll out of the figures: it would only delay clicks.
    const auto waitUntil = [&](const std::function<bool()> &done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    if (!waitUntil([&] { return WindowProbe(w).btnReceberConf()->isEnabled(); })) {
        std::fprintf(stderr, "the modem was not recognised\n");
        return 1;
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

    std::printf("%-6s %8s %10s %10s %12s\n", "seq", "runs", "median", "max", "longest gap");
    for (const Sequence &seq : sequences) {
        Result result;
        for (int i = 0; i < runs; ++i) {
            waitUntil([&] {
                return !w.session().state().bBusy && !w.session().state().bPolling &&
                       seq.button->isEnabled();
            });
            sim.clearReceivedCommands();
            const int linesBefore = WindowProbe(w).memoComandos()->blockCount();
            GapWatch watch;
            watch.start();
            QElapsedTimer clock;
            clock.start();
            seq.button->click();
            waitUntil([&] {
                return !w.session().state().bBusy &&
                       WindowProbe(w).memoComandos()->blockCount() > linesBefore &&
                       WindowProbe(w).memoComandos()->toPlainText().endsWith(separator);
            });
            const qint64 elapsed = clock.elapsed();
            result.longestGap = std::max(result.longestGap, watch.stop());
            QList<QByteArray> sent;
            for (const QByteArray &c : sim.receivedCommands())
                sent << c;
            result.ratios << elapsed / SequenceMinimumMs(sent, seq.pausesMs);
        }
        std::printf("%-6s %8d %10.3f %10.3f %10lld ms\n", seq.name, runs, Median(result.ratios),
                    *std::max_element(result.ratios.begin(), result.ratios.end()),
                    static_cast<long long>(result.longestGap));
    }
    return 0;
}
