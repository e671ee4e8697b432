// corvella-modem-sim: a simulated modem on a pseudo-terminal.
//
//   corvella-modem-sim [link-path]
//   corvella-modem-sim --version
//
// Prints the name of the port to open (the link path when one is given) as
// one line on standard output and serves until SIGINT or SIGTERM.

#include "corvellaversion.h"
#include "modemsimulator.h"

#include <QString>
#include <csignal>
#include <cstdio>
#include <pthread.h>

int main(int argc, char *argv[])
{
    if (AnswerVersionRequest(argc, argv, "corvella-modem-sim"))
        return 0;

    // Block the stop signals before the serving thread starts, so that it
    // inherits the mask and only sigwait() below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const QString linkPath = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    ModemSimulator simulator(linkPath);
    if (!simulator.start()) {
        std::fprintf(stderr, "corvella-modem-sim: cannot create the pseudo-terminal%s%s\n",
                     linkPath.isEmpty() ? "" : " or the link ", linkPath.isEmpty() ? "" : argv[1]);
        return 1;
    }
    std::printf("%s\n", simulator.portName().toLocal8Bit().constData());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    simulator.stop();
    return 0;
}
