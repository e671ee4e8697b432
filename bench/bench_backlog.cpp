// What a bench pays to tell how many records wait for its server, when the
// server has been away for a long while: a trail of many records none of
// which was sent, then records appended one at a time and the count told
// after each, as the forwarder does. Counted afresh each time, the cost
// grows with the backlog; the running count reads only the new line. The
// figures are the time per record appended, each way.
//
//   build/release/bench/bench_backlog [records waiting]

#include "station/forwardposition.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

using namespace cli;

namespace
{

QByteArray Record(int n)
{
    return QByteArrayLiteral("{\"schema\":3,\"id\":\"00000000-0000-4000-8000-") +
           QByteArray::number(n).rightJustified(12, '0') +
           QByteArrayLiteral("\",\"record\":\"finished\",\"attachment\":\"a") +
           QByteArray::number(n) +
           QByteArrayLiteral("\",\"started\":\"2026-12-15T09:14:03.120Z\",\"ended\":\"2026-12-15T"
                             "09:14:18.500Z\",\"duration_ms\":15380,\"port\":\"/dev/serial/by-id/"
                             "usb-FTDI_FT232R_USB_UART_A10K-if00-port0\",\"host\":\"bancada-2\","
                             "\"profile\":\"frota.json\",\"profile_sha256\":\"") +
           QByteArray(64, 'a') +
           QByteArrayLiteral("\",\"after\":{\"dns\":true,\"server\":\"modem.example.org\",\"port\":"
                             "8080,\"operator\":3,\"confirmation\":true,\"idle\":30,\"signal\":"
                             "20},\"result\":\"ok\",\"outcome\":\"pass\",\"exit_code\":0,"
                             "\"settings\":[]}\n");
}

// Appends `count` records, telling what waits after each; the mean time of
// one telling, in microseconds.
double PerRecordUs(QFile &trail, const QString &path, int &numbered, int count, bool running)
{
    BacklogTally tally;
    qint64 told = 0;
    if (running)
        told = tally.at(path, {}).records;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        trail.write(Record(++numbered));
        trail.flush();
        told = running ? tally.at(path, {}).records : BacklogOf(path, {}).records;
    }
    const double us = double(timer.nsecsElapsed()) / 1000.0 / count;
    if (told != numbered)
        std::fprintf(stderr, "counted %lld of %d\n", qlonglong(told), numbered);
    return us;
}

} // namespace

int main(int argc, char **argv)
{
    const int waiting = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("auditoria.jsonl"));
    QFile trail(path);
    if (!trail.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    int numbered = 0;
    while (numbered < waiting)
        trail.write(Record(++numbered));
    trail.flush();
    std::printf("records waiting: %d (%.1f MB)\n", waiting, double(trail.size()) / 1e6);
    const double afresh = PerRecordUs(trail, path, numbered, 20, false);
    const double running = PerRecordUs(trail, path, numbered, 2000, true);
    std::printf("told after each record appended: afresh %.0f us, running count %.1f us\n", afresh,
                running);
    return 0;
}
