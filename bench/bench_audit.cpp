// corvella-cli audit on a large trail: a trail of about 100 MB (lines as the
// bench writes them, a few of them damaged, one with a 100 KB field) read
// back as a table and as CSV; the wall time and the peak memory of each run
// (the child's maximum resident set, from the system), whose target is under
// 100 MB whatever the trail's size.
//
//   build/release/bench/bench_audit [megabytes]

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

QByteArray Line(int n, const QByteArray &error)
{
    return QByteArrayLiteral("{\"started\":\"2026-12-15T09:14:03.120Z\",\"ended\":\"2026-12-15T"
                             "09:14:18.500Z\",\"duration_ms\":15380,\"port\":\"/dev/serial/by-id/"
                             "usb-FTDI_FT232R_USB_UART_A10K") +
           QByteArray::number(n) +
           QByteArrayLiteral("-if00-port0\",\"host\":\"bancada-2\",\"profile\":\"frota.json\","
                             "\"profile_sha256\":\"") +
           QByteArray(64, 'a') +
           QByteArrayLiteral("\",\"before\":{\"dns\":false,\"server\":\"0.0.0.0\",\"port\":0,"
                             "\"operator\":1,\"confirmation\":false,\"idle\":5,\"signal\":5},"
                             "\"after\":{\"dns\":true,\"server\":\"modem.example.org\",\"port\":"
                             "8080,\"operator\":3,\"confirmation\":true,\"idle\":30,\"signal\":"
                             "20},\"result\":\"ok\",\"exit_code\":0,\"error\":\"") +
           error + QByteArrayLiteral("\",\"settings\":[]}\n");
}

struct Figures {
    double seconds = -1;
    double peakMb = -1;
    qint64 outBytes = 0;
};

// Runs the tool on the trail, its output to a file, and waits for it
// itself, so that the system tells the child's peak memory.
Figures Run(const QString &trail, bool csv, const QString &out)
{
    Figures figures;
    QElapsedTimer clock;
    clock.start();
    // The child must not write this process's buffered lines again.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const QByteArray path = QFile::encodeName(out);
        if (!std::freopen(path.constData(), "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            ::_exit(127);
        const QByteArray file = QFile::encodeName(trail);
        if (csv)
            ::execl(CORVELLA_CLI_BIN, CORVELLA_CLI_BIN, "audit", file.constData(), "--csv",
                    static_cast<char *>(nullptr));
        else
            ::execl(CORVELLA_CLI_BIN, CORVELLA_CLI_BIN, "audit", file.constData(),
                    static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {
    };
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return figures;
    figures.seconds = double(clock.elapsed()) / 1000.0;
    figures.peakMb = double(usage.ru_maxrss) / 1024.0;
    figures.outBytes = QFile(out).size();
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    const int megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    QTemporaryDir dir;
    const QString trail = dir.filePath(QStringLiteral("auditoria.jsonl"));
    QFile file(trail);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "bench_audit: cannot write the trail\n");
        return 1;
    }
    const qint64 target = qint64(megabytes) * 1024 * 1024;
    int n = 0;
    while (file.size() < target) {
        ++n;
        QByteArray error;
        if (n == 1000)
            error = QByteArray(100 * 1024, 'x');
        else if (n % 5 == 0)
            error = "gravado em parte (o modem recusou: Porta)";
        file.write(Line(n, error));
        if (n % 50000 == 0)
            file.write("{}\n{\"torn\n");
    }
    file.close();
    std::printf("audit: a trail of %.1f MB, %d lines\n", double(file.size()) / (1024.0 * 1024.0),
                n);
    std::printf("%8s %10s %14s %12s\n", "output", "wall (s)", "peak (MB)", "out (MB)");
    for (const bool csv : {false, true}) {
        const Figures figures = Run(trail, csv, dir.filePath(QStringLiteral("out")));
        if (figures.seconds < 0) {
            std::fprintf(stderr, "bench_audit: the audit did not run\n");
            return 1;
        }
        std::printf("%8s %10.2f %14.1f %12.1f\n", csv ? "csv" : "table", figures.seconds,
                    figures.peakMb, double(figures.outBytes) / (1024.0 * 1024.0));
        std::fflush(stdout);
    }
    std::printf("target: peak under 100 MB\n");
    return 0;
}
