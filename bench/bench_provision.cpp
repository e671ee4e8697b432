// Provisions 1, 4 and 16 simulated modems at once with corvella-cli and
// prints the wall time of each run, the ratio of the 16-modem run to the
// single one (each port has its own session on its own thread, so the ideal
// is 1), and the program's own CPU time per modem (user + system, from the
// child's resource usage; the simulators run in this process and are not
// counted).
//
//   build/release/bench/bench_provision [runs]

#include "modemsimulator.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace
{

const char kProfile[] = R"({"dns": false, "server": "10.0.0.1", "port": 9000, "operator": 7,
                            "confirmation": true, "idle": 20, "signal": 25})";

struct Measure {
    double wallS = 0;
    double cpuS = 0;
    int exitCode = -1;
};

double Seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// One provision of count fresh modems; the program's output is discarded.
Measure Provision(int count, const QString &profile)
{
    std::vector<std::unique_ptr<ModemSimulator>> sims;
    std::vector<QByteArray> arguments = {CORVELLA_CLI_BIN, "provision", "--profile",
                                         profile.toLocal8Bit()};
    for (int i = 0; i < count; ++i) {
        sims.push_back(std::make_unique<ModemSimulator>());
        if (!sims.back()->start()) {
            std::fprintf(stderr, "bench_provision: cannot start simulator %d\n", i + 1);
            return {};
        }
        arguments.push_back(sims.back()->portName().toLocal8Bit());
    }
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    Measure measure;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "bench_provision: cannot start %s\n", argv[0]);
        posix_spawn_file_actions_destroy(&actions);
        return measure;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    measure.wallS = double(clock.nsecsElapsed()) / 1e9;
    measure.cpuS = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    measure.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&actions);
    return measure;
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    QTemporaryDir dir;
    const QString profile = dir.filePath(QStringLiteral("profile.json"));
    QFile file(profile);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(kProfile) < 0) {
        std::fprintf(stderr, "bench_provision: cannot write the profile\n");
        return 1;
    }
    file.close();

    std::printf("provision: write and read back 7 settings on N simulated modems at once\n");
    std::printf("%8s %6s %10s %14s %16s\n", "modems", "run", "wall (s)", "CPU total (s)",
                "CPU/modem (ms)");
    double best[17] = {};
    for (const int count : {1, 4, 16}) {
        for (int run = 1; run <= runs; ++run) {
            const Measure m = Provision(count, profile);
            if (m.exitCode != 0) {
                std::fprintf(stderr, "bench_provision: %d modems: exit code %d\n", count,
                             m.exitCode);
                return 1;
            }
            std::printf("%8d %6d %10.2f %14.3f %16.1f\n", count, run, m.wallS, m.cpuS,
                        1000.0 * m.cpuS / count);
            std::fflush(stdout);
            if (best[count] == 0 || m.wallS < best[count])
                best[count] = m.wallS;
        }
    }
    std::printf("wall time 16 / 1 (best runs): %.3f (target <= 1.15)\n", best[16] / best[1]);
    std::printf("wall time 4 / 1 (best runs): %.3f\n", best[4] / best[1]);
    return 0;
}
