// Start-up of the program against two yardsticks, an empty Qt window and the
// same window showing one caption: all run as whole processes, in
// alternation, and each is timed from its start until its first window has
// been exposed and drawn (the firstframe library, preloaded into each, tells
// the moment and the peak resident memory so far, then the peak again 1.5 s
// later, and ends the process). The captioned window shows what drawing any
// text costs before the program draws its own. Prints, per display
// platform, each one's median time and its ratio to both yardsticks, and
// the median peak memories at the first frame and 1.5 s later, with their
// differences from both.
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
#include <iterator>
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

struct Program {
    const char *name;
    QString path;
    QStringList arguments;
};

// One start of program on platform, up to its first drawn window.
std::optional<Run> StartOnce(const Program &program, const QString &platform,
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
    process.start(program.path, program.arguments);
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
    const Program programs[] = {
        {"empty window", QStringLiteral(BARE_WINDOW_BIN), {}},
        {"one caption", QStringLiteral(BARE_WINDOW_BIN), {QStringLiteral("caption")}},
        {"corvella", QStringLiteral(CORVELLA_BIN), {}},
    };
    constexpr int count = int(std::size(programs));

    QStringList platforms{QStringLiteral("offscreen")};
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        platforms << QStringLiteral("xcb");

    QTemporaryDir runtimeDir;
    if (!runtimeDir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }

    int failures = 0;
    for (const QString &platform : platforms) {
        Series series[count];
        for (int i = 0; i < runs; ++i) {
            // Rotate which one goes first, so none always starts with the
            // others' pages still warm.
            for (int k = 0; k < count; ++k) {
                const int which = (i + k) % count;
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
        std::printf("%s, %d runs each (medians; ratios and differences to the empty window "
                    "and to the one caption)\n",
                    qPrintable(platform), runs);
        std::printf("%-13s | %8s %6s %6s | %-24s | %-24s\n", "", "first", "x", "x",
                    "peak MiB at first frame", "peak MiB 1.5 s later");
        std::printf("%-13s | %8s %6s %6s | %6s %8s %8s | %6s %8s %8s\n", "", "frame ms", "empty",
                    "capt.", "MiB", "+empty", "+capt.", "MiB", "+empty", "+capt.");
        const double emptyMs = Median(series[0].ms), captionMs = Median(series[1].ms);
        const double emptyMiB = Median(series[0].peakMiB), captionMiB = Median(series[1].peakMiB);
        const double emptyLater = Median(series[0].settledPeakMiB),
                     captionLater = Median(series[1].settledPeakMiB);
        for (int which = 0; which < count; ++which) {
            const double ms = Median(series[which].ms), mib = Median(series[which].peakMiB),
                         later = Median(series[which].settledPeakMiB);
            std::printf("%-13s | %8.1f %6.2f %6.2f | %6.1f %+8.1f %+8.1f | %6.1f %+8.1f %+8.1f\n",
                        programs[which].name, ms, emptyMs > 0 ? ms / emptyMs : 0.0,
                        captionMs > 0 ? ms / captionMs : 0.0, mib, mib - emptyMiB, mib - captionMiB,
                        later, later - emptyLater, later - captionLater);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    if (failures)
        std::printf("%d starts showed no window\n", failures);
    return failures ? 1 : 0;
}
