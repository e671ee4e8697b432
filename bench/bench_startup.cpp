// Start-up of the program against an empty Qt window: both run as whole
// processes, in alternation, and each is timed from its start until its first
// window has been exposed and drawn (the firstframe library, preloaded into
// both, tells the moment and the peak resident memory so far, then the peak
// again 1.5 s later, and ends the process). Prints, per display platform, the
// median times, the ratio of the program's median to the bare window's, and
// the median peak memories at the first frame and 1.5 s later, with their
// differences.
//
//   bench_startup [runs]                   (default 15 of each)
//   xvfb-run -a bench_startup [runs]       (offscreen and the X display)
//
// The offscreen platform is always measured; the X display too when DISPLAY
// is set.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace
{

struct Run {
    double ms = 0;
    double peakMiB = 0;
    double settledPeakMiB = 0;
};

double KiBToMiB(const QByteArray &text)
{
    return text.trimmed().toDouble() / 1024.0;
}

// One start of program on platform, up to its first drawn window.
std::optional<Run> StartOnce(const QString &program, const QString &platform,
                             const QString &runtimeDir)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FIRSTFRAME_LIB));
    // A runtime folder of its own, so that a copy of the program running
    // elsewhere on the machine does not make this one stand aside.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    process.setProcessEnvironment(env);
    process.setReadChannel(QProcess::StandardError);

    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    std::optional<Run> run;
    bool settled = false;
    while (!settled && process.waitForReadyRead(20000)) {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine();
            if (line.startsWith("first-frame peak-rss-kib ")) {
                run = Run{double(clock.nsecsElapsed()) / 1e6, KiBToMiB(line.mid(25)), 0};
            } else if (run && line.startsWith("settled peak-rss-kib ")) {
                run->settledPeakMiB = KiBToMiB(line.mid(21));
                settled = true;
            }
        }
    }
    if (!settled)
        run.reset();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return run;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Series {
    std::vector<double> ms;
    std::vector<double> peakMiB;
    std::vector<double> settledPeakMiB;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const QString programs[2] = {QStringLiteral(BARE_WINDOW_BIN), QStringLiteral(CORVELLA_BIN)};

    QStringList platforms{QStringLiteral("offscreen")};
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        platforms << QStringLiteral("xcb");

    QTemporaryDir runtimeDir;
    if (!runtimeDir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }

    std::printf("%-10s %4s %8s %8s %6s | %-22s | %-22s\n", "", "", "first", "frame", "",
                "peak MiB at first frame", "peak MiB 1.5 s later");
    std::printf("%-10s %4s %8s %8s %6s | %6s %8s %6s | %6s %8s %6s\n", "platform", "runs",
                "bare ms", "corv. ms", "ratio", "bare", "corvella", "diff", "bare", "corvella",
                "diff");
    int failures = 0;
    for (const QString &platform : platforms) {
        Series series[2];
        for (int i = 0; i < runs; ++i) {
            // Alternate which one goes first, so neither always starts with
            // the other's pages still warm.
            for (int k = 0; k < 2; ++k) {
                const int which = (i + k) % 2;
                if (const std::optional<Run> run =
                        StartOnce(programs[which], platform, runtimeDir.path())) {
                    series[which].ms.push_back(run->ms);
                    series[which].peakMiB.push_back(run->peakMiB);
                    series[which].settledPeakMiB.push_back(run->settledPeakMiB);
                } else {
                    ++failures;
                }
            }
        }
        const double bareMs = Median(series[0].ms), ownMs = Median(series[1].ms);
        const double bareMiB = Median(series[0].peakMiB), ownMiB = Median(series[1].peakMiB);
        const double bareLater = Median(series[0].settledPeakMiB),
                     ownLater = Median(series[1].settledPeakMiB);
        std::printf("%-10s %4d %8.1f %8.1f %6.2f | %6.1f %8.1f %6.1f | %6.1f %8.1f %6.1f\n",
                    qPrintable(platform), runs, bareMs, ownMs, bareMs > 0 ? ownMs / bareMs : 0.0,
                    bareMiB, ownMiB, ownMiB - bareMiB, bareLater, ownLater, ownLater - bareLater);
        std::fflush(stdout);
    }
    if (failures)
        std::printf("%d starts showed no window\n", failures);
    return failures ? 1 : 0;
}
