// How long one presence poll's transaction takes against the simulated
// modem, compared with the least its pacing allows: 10 ms per character,
// 20 ms before the carriage return, 200 ms before the reply is counted,
// 20 + 100 ms in the reader and 100 ms at the end.
//
// Usage: bench_poll [runs]   (at least 20; default 30)

#include "link/serialport.h"
#include "link/transaction.h"
#include "modemsimulator.h"
#include "rules/commandset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = std::max(20, argc > 1 ? QByteArray(argv[1]).toInt() : 30);

    ModemSimulator sim;
    if (!sim.start()) {
        std::fprintf(stderr, "the simulated modem did not start\n");
        return 1;
    }

    PortSlot port = std::make_unique<SerialPort>();
    port->open(sim.portName());
    if (port->lastError() > 0) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(sim.portName()),
                     qPrintable(port->lastErrorText()));
        return 1;
    }
    port->applyLine(ModemLine);

    const QByteArray command(cmd::Config);
    const double minimumMs = 10.0 * command.size() + 440.0;

    Transaction transaction(port);
    const ReplyState &reply = transaction.reply();
    std::vector<double> ratios;
    int recognised = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        // The benchmark's own loop runs until the transaction reports.
        QEventLoop loop;
        QObject::connect(&transaction, &Transaction::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, [&loop] { loop.exit(1); });
        transaction.start(command);
        if (loop.exec() != 0) {
            std::fprintf(stderr, "the transaction did not report within 30 s\n");
            return 1;
        }
        ratios.push_back(double(timer.nsecsElapsed()) / 1e6 / minimumMs);
        if (reply.bReplyComplete && cmd::HasBanner(ReplyText(reply.bufReply)))
            ++recognised;
    }
    port->close();

    std::sort(ratios.begin(), ratios.end());
    const double median = ratios.size() % 2
                              ? ratios[ratios.size() / 2]
                              : (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]) / 2;
    std::printf("%s: %d runs, %d recognised; time / %.0f ms: median %.3f, min %.3f, max %.3f\n",
                command.constData(), runs, recognised, minimumMs, median, ratios.front(),
                ratios.back());
    return 0;
}
