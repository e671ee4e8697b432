// A long run of the real window polling a simulated modem: how much its
// resident memory grows per hour, and how many CPU seconds an hour of
// polling costs.
//
//   bench_soak [minutes] [--demo] [--trim]   (or CORVELLA_SOAK_MINUTES=60)
//
// Default 5 minutes. By default the modem is the simulator program in a
// process of its own, so the window's process is what corvella is with a
// real modem; --demo runs the simulator inside the window's process, as
// corvella-demo does. The first 30 s (a tenth of shorter runs) are left out
// of the figures: caches and the allocator settle then. Growth is the slope
// of a straight line fitted to a sample every 5 s, so one late sample does
// not decide it. Other programs running on the machine slow the polls but
// do not change the memory figures. --trim hands the allocator's free pages
// back to the system before each of the window's samples (glibc's
// malloc_trim), so that memory the program freed but the allocator kept
// apart from what the program still holds.

#include "modemsimulator.h"
#include "shell/uPrincipal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr double MiB = 1024.0 * 1024.0;
constexpr int SampleMs = 5000;

int g_transactions = 0;

// Resident memory of a process in bytes, from /proc/<pid>/statm.
std::optional<double> ResidentBytes(qint64 pid)
{
    QFile statm(pid ? QStringLiteral("/proc/%1/statm").arg(pid)
                    : QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    return fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE));
}

// CPU seconds (user and system) of this process.
double OwnCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds of another process, from /proc/<pid>/stat.
double CpuSecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

struct Sample {
    double hours;
    double bytes;
};

// Slope of the least-squares line through the samples, in bytes per hour.
double FittedSlope(const std::vector<Sample> &samples)
{
    if (samples.size() < 2)
        return 0;
    double meanX = 0, meanY = 0;
    for (const Sample &s : samples) {
        meanX += s.hours;
        meanY += s.bytes;
    }
    meanX /= double(samples.size());
    meanY /= double(samples.size());
    double sxy = 0, sxx = 0;
    for (const Sample &s : samples) {
        sxy += (s.hours - meanX) * (s.bytes - meanY);
        sxx += (s.hours - meanX) * (s.hours - meanX);
    }
    return sxx > 0 ? sxy / sxx : 0;
}

// One process's figures over the measured stretch.
struct Track {
    qint64 pid = 0; // 0: this process
    std::vector<Sample> samples;
    double cpuStart = 0;
    double cpuEnd = 0;

    double cpu() const { return pid ? CpuSecondsOf(pid) : OwnCpuSeconds(); }
    void sample(double hours)
    {
        if (const std::optional<double> rss = ResidentBytes(pid))
            samples.push_back({hours, *rss});
    }
    void print(const char *name, double hours) const
    {
        if (samples.size() < 2 || hours <= 0) {
            std::printf("%s: too few samples\n", name);
            return;
        }
        const double start = samples.front().bytes, end = samples.back().bytes;
        std::printf("%s: resident %.2f -> %.2f MiB; growth %.2f MiB/h (line fit), "
                    "%.2f MiB/h (end - start); CPU %.1f s per hour of polling\n",
                    name, start / MiB, end / MiB, FittedSlope(samples) / MiB,
                    (end - start) / MiB / hours, (cpuEnd - cpuStart) / hours);
    }
};

double MinutesRequested(int argc, char **argv)
{
    double minutes = qEnvironmentVariableIsSet("CORVELLA_SOAK_MINUTES")
                         ? qEnvironmentVariable("CORVELLA_SOAK_MINUTES").toDouble()
                         : 5.0;
    for (int i = 1; i < argc; ++i) {
        bool ok = false;
        const double value = QByteArray(argv[i]).toDouble(&ok);
        if (ok)
            minutes = value;
    }
    return std::max(minutes, 0.5);
}

bool OptionGiven(int argc, char **argv, const char *option)
{
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == option)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double minutes = MinutesRequested(argc, argv);
    const bool demo = OptionGiven(argc, argv, "--demo");
    const bool trim = OptionGiven(argc, argv, "--trim");

    // The modem: inside this process (the demo's way) or in its own.
    std::unique_ptr<ModemSimulator> inside;
    QProcess outside;
    QString portName;
    if (demo) {
        inside = std::make_unique<ModemSimulator>();
        if (inside->start())
            portName = inside->portName();
    } else {
        outside.start(QStringLiteral(CORVELLA_SIM_BIN), {});
        if (outside.waitForStarted(5000) && outside.waitForReadyRead(5000))
            portName = QString::fromLocal8Bit(outside.readLine()).trimmed();
    }
    if (portName.isEmpty()) {
        std::fprintf(stderr, "the simulated modem did not start\n");
        return 1;
    }

    auto window = std::make_unique<TfrmCorvella>([portName] { return QStringList{portName}; });
    // Every poll that finds the modem (all of them, while it answers).
    QObject::connect(&window->session(), &ModemSession::recognised, [] { ++g_transactions; });
    window->show();

    std::printf("soak: %.1f min of polling, simulator %s%s\n", minutes,
                demo ? "inside the window's process (as corvella-demo)"
                     : "in its own process (the window's process as corvella)",
                trim ? "; free heap pages handed back before each sample" : "");
    std::fflush(stdout);

    const double totalMs = minutes * 60000.0;
    const double warmUpMs = std::min(30000.0, totalMs / 10);
    Track own;
    Track sim;
    sim.pid = demo ? 0 : outside.processId();
    int transactionsAtStart = 0;
    bool measuring = false;
    bool recognised = false;
    QElapsedTimer clock;
    clock.start();

    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        recognised =
            recognised ||
            window->findChild<QPushButton *>(QStringLiteral("btnReceberConf"))->isEnabled();
        const double elapsed = double(clock.elapsed());
        if (!measuring && elapsed >= warmUpMs) {
            measuring = true;
            transactionsAtStart = g_transactions;
            own.cpuStart = own.cpu();
            if (sim.pid)
                sim.cpuStart = sim.cpu();
        }
        if (measuring) {
            const double hours = (elapsed - warmUpMs) / 3600000.0;
            if (trim)
                malloc_trim(0);
            own.sample(hours);
            if (sim.pid)
                sim.sample(hours);
        }
        if (elapsed >= totalMs) {
            own.cpuEnd = own.cpu();
            if (sim.pid)
                sim.cpuEnd = sim.cpu();
            app.quit();
        }
    });
    sampler.start(std::min(SampleMs, int(warmUpMs)));
    app.exec();

    const double hours = (double(clock.elapsed()) - warmUpMs) / 3600000.0;
    const int polls = g_transactions - transactionsAtStart;
    std::printf("modem recognised: %s; polls measured: %d over %.1f min (%.0f per hour)\n",
                recognised ? "yes" : "NO", polls, hours * 60, hours > 0 ? polls / hours : 0.0);
    own.print(demo ? "window and simulator" : "window", hours);
    if (sim.pid)
        sim.print("simulator process", hours);

    window.reset();
    if (!demo) {
        outside.terminate();
        outside.waitForFinished(5000);
    }
    return recognised ? 0 : 1;
}
