// corvella-demo: the program with a simulated modem listed first, so the
// window can be tried without any hardware.

#include "corvellaversion.h"
#include "modemsimulator.h"
#include "shell/app.h"
#include "link/systemports.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (AnswerVersionRequest(argc, argv, "corvella-demo"))
        return 0;

    // Declared first, so it outlives the window and its port.
    ModemSimulator modem;
    QString simulatedPort;
    if (modem.start())
        simulatedPort = modem.portName();
    else
        std::fprintf(stderr, "corvella-demo: the simulated modem could not be started\n");

    return RunCorvella(argc, argv, [simulatedPort] {
        QStringList ports;
        if (!simulatedPort.isEmpty())
            ports.append(simulatedPort);
        ports.append(SystemSerialPorts());
        return ports;
    });
}
