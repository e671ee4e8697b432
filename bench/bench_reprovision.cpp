// Re-provisioning at the bench (corvella-cli watch): a modem that lacks one
// setting of the profile (a new server address, the fleet's commonest job)
// against one that lacks all seven. For each, the wall time from the plug
// until the trail holds the modem's line; the watcher writes only what
// differs, so the first pays one command where the second pays seven.
//
//   build/release/bench/bench_reprovision [runs]
//
// The simulator runs in this process.

#include "modemsimulator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{

const char kProfile[] = R"({"dns": true, "server": "modem.example.org", "port": 8080,
                            "operator": 3, "confirmation": true, "idle": 30, "signal": 20})";
// A write of seven settings takes about 15 s; a busy machine may take
// several times that.
constexpr int kLimitMs = 180000;

// What kProfile puts in a modem.
ModemSettings Profiled()
{
    ModemSettings s;
    s.dns = "1";
    s.serv = "modem.example.org";
    s.port = "08080";
    s.oper = "3";
    s.inic = "H";
    s.oc = "30";
    s.sinal = "20";
    return s;
}

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

qsizetype FinishedLinesIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // An attachment's verdict is its finished line; its started line comes
    // as soon as the modem is recognised.
    return file.readAll().count(R"("record":"finished")");
}

// Starts a watcher on its own pattern, plugs one modem holding settings
// and returns the seconds from the plug until the trail holds its line, or
// -1.
double PlugToTrail(const QTemporaryDir &dir, const QString &name, const ModemSettings &settings)
{
    const QString trail = dir.filePath(name + QStringLiteral(".jsonl"));
    QProcess watch;
    watch.setStandardOutputFile(QProcess::nullDevice());
    watch.setStandardErrorFile(QProcess::nullDevice());
    watch.start(QStringLiteral(CORVELLA_CLI_BIN),
                QStringList{QStringLiteral("watch"), QStringLiteral("--profile"),
                            dir.filePath(QStringLiteral("profile.json")), QStringLiteral("--audit"),
                            trail, dir.filePath(name + QStringLiteral("-*"))});
    if (!watch.waitForStarted(kLimitMs))
        return -1;
    // Let it settle into its loop: the first scan and the folders read.
    Pause(1500);
    ModemSimulator sim(dir.filePath(name + QStringLiteral("-modem")));
    sim.setSettings(settings);
    QElapsedTimer clock;
    clock.start();
    double seconds = -1;
    if (sim.start()) {
        while (FinishedLinesIn(trail) < 1 && clock.elapsed() < kLimitMs &&
               watch.state() == QProcess::Running)
            Pause(10);
        if (FinishedLinesIn(trail) >= 1)
            seconds = double(clock.nsecsElapsed()) / 1e9;
    }
    ::kill(pid_t(watch.processId()), SIGINT);
    if (!watch.waitForFinished(kLimitMs))
        watch.kill();
    watch.waitForFinished(kLimitMs);
    return seconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    QFile profile(dir.filePath(QStringLiteral("profile.json")));
    if (!dir.isValid() || !profile.open(QIODevice::WriteOnly) || profile.write(kProfile) < 0) {
        std::fprintf(stderr, "bench_reprovision: cannot write the profile\n");
        return 1;
    }
    profile.close();

    ModemSettings lacksOne = Profiled();
    lacksOne.serv = "old.example.org";
    const struct {
        const char *name;
        ModemSettings settings;
    } cases[] = {{"lacks one (server)", lacksOne},
                 {"lacks all seven", ModemSimulator::FactorySettings()}};

    std::printf("watch: one modem plugged, from the plug until its line is in the trail\n");
    std::printf("%-20s %6s %10s\n", "modem", "run", "wall (s)");
    std::vector<double> medians;
    int index = 0;
    for (const auto &row : cases) {
        std::vector<double> times;
        for (int run = 1; run <= runs; ++run) {
            const double seconds =
                PlugToTrail(dir, QStringLiteral("case%1run%2").arg(index).arg(run), row.settings);
            if (seconds < 0) {
                std::fprintf(stderr, "bench_reprovision: %s, run %d: no line came\n", row.name,
                             run);
                return 1;
            }
            std::printf("%-20s %6d %10.2f\n", row.name, run, seconds);
            std::fflush(stdout);
            times.push_back(seconds);
        }
        medians.push_back(Median(times));
        ++index;
    }
    std::printf("medians: lacks one %.2f s, lacks all seven %.2f s (ratio %.2f)\n", medians[0],
                medians[1], medians[0] / medians[1]);
    return 0;
}
