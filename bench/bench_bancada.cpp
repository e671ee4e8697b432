// The line operator's window (corvella-bancada) with eight slots at work
// against simulated modems: how late the window's event loop gets to a
// 1 ms timer while the eight modems are read, written and verified, from
// Iniciar until the last verdict. The longest gap is what the operator
// would feel as a stall (a tile, a click, a scanned label waiting); the
// target is no gap over 20 ms.
//
//   QT_QPA_PLATFORM=offscreen build/release/bench/bench_bancada [runs]
//
// The simulators serve from their own threads in this process.

#include "modemsimulator.h"

#include "shell/bancadawindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

const char kProfile[] = R"({"dns": false, "server": "10.0.0.1", "port": 9000, "operator": 7,
                            "confirmation": true, "idle": 20, "signal": 25})";
constexpr int kSlots = 8;
// Eight writes at once take some 25 s; a busy machine several times that.
constexpr int kLimitMs = 180000;

struct Gaps {
    std::vector<double> ms;
    bool complete = false;
};

// One run: eight fresh modems, Iniciar, and the 1 ms timer's gaps until
// every slot has its verdict.
Gaps Run()
{
    Gaps gaps;
    QTemporaryDir dir;
    QFile profile(dir.filePath(QStringLiteral("perfil.json")));
    if (!profile.open(QIODevice::WriteOnly) || profile.write(kProfile) <= 0)
        return gaps;
    profile.close();
    std::vector<std::unique_ptr<ModemSimulator>> sims;
    for (int i = 1; i <= kSlots; ++i) {
        sims.push_back(
            std::make_unique<ModemSimulator>(dir.filePath(QStringLiteral("modem-%1").arg(i))));
        if (!sims.back()->start())
            return gaps;
    }
    BancadaSetup setup = DefaultBancadaSetup();
    setup.patterns = {dir.filePath(QStringLiteral("modem-*"))};
    setup.profilePath = profile.fileName();
    setup.trailPath = dir.filePath(QStringLiteral("trilha.jsonl"));
    BancadaWindow window(setup);
    window.show();

    QElapsedTimer clock;
    qint64 last = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.ms.push_back(double(now - last) / 1e6);
        last = now;
        // Every slot's attachment ended, whatever its outcome (the trail is
        // new: the shift's counts are this run's).
        qint64 ended = 0;
        for (const qint64 count : window.counts().counts)
            ended += count;
        if (ended >= kSlots) {
            gaps.complete = true;
            QCoreApplication::quit();
        }
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::quit(); });
    if (!window.start())
        return gaps;
    clock.start();
    tick.start();
    limit.start(kLimitMs);
    QApplication::exec();
    tick.stop();
    // The window lets its modems go before the simulators stop.
    QObject::connect(&window, &BancadaWindow::stopped, [] { QCoreApplication::quit(); });
    window.stop();
    window.stop();
    if (window.running())
        QApplication::exec();
    return gaps;
}

double At(const std::vector<double> &sorted, double share)
{
    return sorted[std::min(sorted.size() - 1, size_t(share * double(sorted.size())))];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::printf("bench_bancada: %d slots, a 1 ms timer in the window's loop from Iniciar to the "
                "last verdict\n",
                kSlots);
    std::printf("%-5s %8s %10s %10s %10s %10s\n", "run", "ticks", "median ms", "p99 ms", "max ms",
                "over 20 ms");
    double worst = 0;
    for (int run = 1; run <= runs; ++run) {
        Gaps gaps = Run();
        if (!gaps.complete || gaps.ms.empty()) {
            std::printf("%-5d did not see every verdict within %d s\n", run, kLimitMs / 1000);
            return 1;
        }
        std::sort(gaps.ms.begin(), gaps.ms.end());
        const auto over =
            std::count_if(gaps.ms.begin(), gaps.ms.end(), [](double ms) { return ms > 20; });
        std::printf("%-5d %8zu %10.2f %10.2f %10.2f %10td\n", run, gaps.ms.size(), At(gaps.ms, 0.5),
                    At(gaps.ms, 0.99), gaps.ms.back(), over);
        worst = std::max(worst, gaps.ms.back());
    }
    std::printf("longest gap over all runs: %.2f ms (target: none over 20 ms)\n", worst);
    return 0;
}
