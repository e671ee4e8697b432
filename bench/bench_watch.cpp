// The provisioning bench (corvella-cli watch) against simulated modems:
//
// - plug to trail: 1 modem, then 32 modems, plugged at once into a running
//   watcher; the wall time from the plug until the trail holds every
//   modem's line, and the ratio of the two (each port has its own session
//   on its own thread, so the ideal is 1);
// - the watcher's CPU while idle, watching 32 patterns where nothing is
//   plugged; with one pattern that matches 2,000 entries that are no ports
//   (files), and its thread count then; and while it watches 32 attached
//   modems that it has
//   provisioned (each polled for its presence), as a share of one core,
//   from the process's own user and system time in /proc.
//
//   build/release/bench/bench_watch [runs] [idle seconds]
//
// The simulators run in this process; their CPU is not counted.

#include "modemsimulator.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

const char kProfile[] = R"({"dns": false, "server": "10.0.0.1", "port": 9000, "operator": 7,
                            "confirmation": true, "idle": 20, "signal": 25})";
constexpr int kModems = 32;
// A write of seven settings takes about 15 s; a busy machine may take
// several times that.
constexpr int kLimitMs = 180000;

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The process's user + system time so far, in seconds.
double CpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // After the command's name in parentheses: state is field 3, utime 14,
    // stime 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The process's threads now, from /proc.
int Threads(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    return -1;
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

// One watcher over patterns, its trail in a folder of its own.
class Watch
{
public:
    Watch(const QTemporaryDir &dir, const QString &name, const QStringList &patterns)
        : m_trail(dir.filePath(name + QStringLiteral(".jsonl")))
    {
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral(CORVELLA_CLI_BIN),
                        QStringList{QStringLiteral("watch"), QStringLiteral("--profile"),
                                    dir.filePath(QStringLiteral("profile.json")),
                                    QStringLiteral("--audit"), m_trail} +
                            patterns);
        m_started = m_process.waitForStarted(kLimitMs);
        // Let it settle into its loop: the first scan and the folders read.
        Pause(1500);
    }
    ~Watch()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGINT);
        if (!m_process.waitForFinished(kLimitMs))
            m_process.kill();
        m_process.waitForFinished(kLimitMs);
    }

    bool started() const { return m_started; }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    qsizetype lines() const { return FinishedLinesIn(m_trail); }

    // Waits until the trail holds count finished lines; false on time-out or when
    // the watcher ended.
    bool waitForLines(qsizetype count) const
    {
        QElapsedTimer clock;
        clock.start();
        while (lines() < count) {
            if (clock.elapsed() > kLimitMs || !running())
                return false;
            Pause(10);
        }
        return true;
    }

private:
    QString m_trail;
    QProcess m_process;
    bool m_started = false;
};

std::vector<std::unique_ptr<ModemSimulator>> MakeModems(const QTemporaryDir &dir,
                                                        const QString &prefix, int count)
{
    std::vector<std::unique_ptr<ModemSimulator>> sims;
    for (int i = 0; i < count; ++i)
        sims.push_back(std::make_unique<ModemSimulator>(
            dir.filePath(prefix + QStringLiteral("-%1").arg(i, 2, 10, QLatin1Char('0')))));
    return sims;
}

// Plugs count modems at once into a running watcher and returns the
// seconds until their lines are all in its trail, or -1. With watched, the
// watcher is left watching them for measuring its CPU.
double PlugToTrail(const QTemporaryDir &dir, int count, int run,
                   std::vector<std::unique_ptr<ModemSimulator>> *keep = nullptr,
                   std::unique_ptr<Watch> *watched = nullptr)
{
    const QString prefix = QStringLiteral("plug%1x%2").arg(run).arg(count);
    auto watch = std::make_unique<Watch>(dir, prefix,
                                         QStringList{dir.filePath(prefix + QStringLiteral("-*"))});
    if (!watch->started())
        return -1;
    auto sims = MakeModems(dir, prefix, count);
    QElapsedTimer clock;
    clock.start();
    for (auto &sim : sims)
        if (!sim->start())
            return -1;
    if (!watch->waitForLines(count))
        return -1;
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (keep && watched) {
        *keep = std::move(sims);
        *watched = std::move(watch);
    }
    return seconds;
}

// The watcher's CPU over seconds, as a share of one core.
double CpuShare(const Watch &watch, int seconds)
{
    const double before = CpuSeconds(watch.pid());
    QElapsedTimer clock;
    clock.start();
    Pause(seconds * 1000);
    const double after = CpuSeconds(watch.pid());
    if (before < 0 || after < 0 || !watch.running())
        return -1;
    return (after - before) / (double(clock.nsecsElapsed()) / 1e9);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    const int idleSeconds = argc > 2 ? std::max(5, std::atoi(argv[2])) : 25;
    QTemporaryDir dir;
    QFile profile(dir.filePath(QStringLiteral("profile.json")));
    if (!dir.isValid() || !profile.open(QIODevice::WriteOnly) || profile.write(kProfile) < 0) {
        std::fprintf(stderr, "bench_watch: cannot write the profile\n");
        return 1;
    }
    profile.close();

    std::printf("watch: modems plugged at once, from the plug until every line is in the "
                "trail\n");
    std::printf("%8s %6s %10s\n", "modems", "run", "wall (s)");
    std::vector<double> one;
    std::vector<double> all;
    for (int run = 1; run <= runs; ++run) {
        for (const int count : {1, kModems}) {
            const double seconds = PlugToTrail(dir, count, run);
            if (seconds < 0) {
                std::fprintf(stderr, "bench_watch: %d modems, run %d: not every line came\n", count,
                             run);
                return 1;
            }
            std::printf("%8d %6d %10.2f\n", count, run, seconds);
            std::fflush(stdout);
            (count == 1 ? one : all).push_back(seconds);
        }
    }
    std::printf("wall time %d / 1 (medians): %.3f (target <= 1.1)\n", kModems,
                Median(all) / Median(one));

    // Patterns that match nothing, each in the temporary folder and in /dev,
    // as a bench's '/dev/ttyUSB*' does before anything is plugged.
    QStringList patterns;
    for (int i = 0; i < kModems / 2; ++i) {
        patterns << dir.filePath(QStringLiteral("idle-%1-*").arg(i));
        patterns << QStringLiteral("/dev/ttyBENCH%1*").arg(i);
    }
    {
        const Watch watch(dir, QStringLiteral("idle"), patterns);
        const double share = watch.started() ? CpuShare(watch, idleSeconds) : -1;
        if (share < 0) {
            std::fprintf(stderr, "bench_watch: the idle watcher did not run\n");
            return 1;
        }
        std::printf("CPU idle, %d patterns, nothing plugged, over %d s: %.2f%% of a core "
                    "(target < 1%%)\n",
                    kModems, idleSeconds, 100 * share);
        std::fflush(stdout);
    }
    {
        // A pattern that matches many entries that are no ports: each is
        // looked at, none gets a thread.
        constexpr int kEntries = 2000;
        QDir().mkpath(dir.filePath(QStringLiteral("entries")));
        for (int i = 0; i < kEntries; ++i) {
            QFile entry(dir.filePath(QStringLiteral("entries/port-%1").arg(i)));
            if (!entry.open(QIODevice::WriteOnly)) {
                std::fprintf(stderr, "bench_watch: cannot make the entries\n");
                return 1;
            }
        }
        const Watch watch(dir, QStringLiteral("entries"),
                          {dir.filePath(QStringLiteral("entries/port-*"))});
        const double share = watch.started() ? CpuShare(watch, idleSeconds) : -1;
        if (share < 0) {
            std::fprintf(stderr, "bench_watch: the watcher over the entries did not run\n");
            return 1;
        }
        std::printf("CPU idle, one pattern matching %d entries that are no ports, over %d s: "
                    "%.2f%% of a core (target < 1%%), %d threads\n",
                    kEntries, idleSeconds, 100 * share, Threads(watch.pid()));
        std::fflush(stdout);
    }
    {
        std::vector<std::unique_ptr<ModemSimulator>> sims;
        std::unique_ptr<Watch> watch;
        if (PlugToTrail(dir, kModems, 0, &sims, &watch) < 0) {
            std::fprintf(stderr, "bench_watch: the modems to watch were not provisioned\n");
            return 1;
        }
        // The last jobs have handed over to their presence watch.
        Pause(2000);
        const double share = CpuShare(*watch, idleSeconds);
        if (share < 0) {
            std::fprintf(stderr, "bench_watch: the watcher did not keep running\n");
            return 1;
        }
        std::printf("CPU watching %d attached modems, over %d s: %.2f%% of a core\n", kModems,
                    idleSeconds, 100 * share);
    }
    return 0;
}
