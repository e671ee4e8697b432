// corvella-demo: the program with a simulated modem listed first, marked
// "(simulado)", so the window can be tried without any hardware.
//
//   corvella-demo [PORT...]
//
// Ports named on the command line (a corvella-modem-sim's, say) follow the
// simulated modem in the list, ahead of the system's ports.

#include "corvellaversion.h"
#include "modemsimulator.h"
#include "shell/app.h"
#include "link/systemports.h"

#include <QCoreApplication>
#include <QHash>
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

    const auto listPorts = [simulatedPort] {
        QStringList ports;
        if (!simulatedPort.isEmpty())
            ports.append(simulatedPort);
        // Read once the application exists: by then Qt has taken its own
        // options (-platform and the like) out of the arguments.
        for (const QString &argument : QCoreApplication::arguments().mid(1))
            if (!argument.startsWith(QLatin1Char('-')) && !ports.contains(argument))
                ports.append(argument);
        ports.append(SystemSerialPorts());
        return ports;
    };
    // The simulated modem is marked as such in the port list.
    QHash<QString, QString> portNotes;
    if (!simulatedPort.isEmpty())
        portNotes.insert(simulatedPort, QStringLiteral("(simulado)"));
    return RunCorvella(argc, argv, listPorts, portNotes);
}
