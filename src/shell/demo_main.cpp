// corvella-demo: the program with a simulated modem listed first, marked
// "(simulado)", so the window can be tried without any hardware.
//
//   corvella-demo [--screenshot FILE] [PORT...]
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
#include <cstring>
#include <vector>

namespace
{

const char kUsage[] =
    "Uso: corvella-demo [--screenshot ARQUIVO] [PORTA...]\n"
    "     corvella-demo --version | --help\n"
    "\n"
    "A janela do corvella com um modem simulado, marcado \"(simulado)\", no começo\n"
    "da lista de portas: para experimentar o programa sem nenhum aparelho. As\n"
    "PORTAS dadas (as de um corvella-modem-sim, por exemplo) vêm logo depois dele\n"
    "na lista.\n"
    "\n"
    "  --screenshot ARQUIVO   lê o modem simulado (\"Receber configurações\"),\n"
    "                         grava a imagem da janela em ARQUIVO (PNG) e\n"
    "                         termina: 0 feito, 1 não deu\n"
    "  --help                 mostra esta ajuda\n"
    "  --version              mostra a versão\n"
    "\n"
    "Sem tela gráfica, experimente a linha de comando: corvella-modem-sim serve\n"
    "modems simulados, e corvella-cli os configura (corvella-cli --help).\n"
    "\n"
    "Códigos de saída: 0, também quando outra cópia já está rodando;\n"
    "1 quando --screenshot não gravou a imagem; 2 --screenshot sem ARQUIVO;\n"
    "3 sem tela gráfica.\n";

} // namespace

int main(int argc, char **argv)
{
    if (AnswerVersionRequest(argc, argv, "corvella-demo"))
        return 0;
    if (AnswerHelpRequest(argc, argv, kUsage))
        return 0;
    // --screenshot FILE comes first and is taken out before the ports.
    QString pictureFile;
    std::vector<char *> arguments(argv, argv + argc);
    if (argc >= 2 && std::strcmp(argv[1], "--screenshot") == 0) {
        if (argc < 3) {
            std::fputs("corvella-demo: --screenshot precisa de um ARQUIVO\n"
                       "(veja corvella-demo --help)\n",
                       stderr);
            return 2;
        }
        pictureFile = QString::fromLocal8Bit(argv[2]);
        arguments.erase(arguments.begin() + 1, arguments.begin() + 3);
    }
    int argumentCount = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);

    // Declared first, so it outlives the window and its port.
    ModemSimulator modem;
    QString simulatedPort;
    if (modem.start())
        simulatedPort = modem.portName();
    else
        std::fprintf(stderr, "corvella-demo: o modem simulado não pôde ser iniciado\n");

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
    return RunCorvella(argumentCount, arguments.data(), listPorts, portNotes, pictureFile);
}
