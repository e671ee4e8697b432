// corvella-modem-sim: simulated modems on pseudo-terminals.
//
//   corvella-modem-sim [--count N] [--refuse PREFIX]... [--record FOLDER]
//                      [--come-and-go SECONDS] [link-path]
//   corvella-modem-sim --version | --help
//
// Prints the name of each port to open (the link path when one is given),
// one a line on standard output, and serves until SIGINT or SIGTERM.
// --refuse makes the modems answer "ERROR" to every command that starts
// with PREFIX; --record writes what modem N receives to FOLDER/modem-N.log,
// one command a line, as it arrives (for checking a program that runs
// elsewhere, such as the Windows build under Wine). --come-and-go unplugs
// the modems every SECONDS and plugs them back SECONDS later, with the
// factory settings, as a bench sees one modem after another.

#include "commandlineerror.h"
#include "corvellaversion.h"
#include "modemsimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <pthread.h>
#include <vector>

namespace
{

constexpr int kMaxCount = 256;
constexpr int kMaxComeAndGoSeconds = 3600;

// The help, written out (Qt's generated help is in English).
const char kUsageText[] =
    "Uso: corvella-modem-sim [--count N] [--refuse PREFIXO]... [--record PASTA]\n"
    "                        [--come-and-go SEGUNDOS] [caminho-do-link]\n"
    "     corvella-modem-sim --version | --help\n"
    "\n"
    "Atende modems simulados em pseudoterminais: mostra a porta de cada um, uma por\n"
    "linha, e atende até receber SIGINT (Ctrl+C) ou SIGTERM. Abra as portas com o\n"
    "corvella-cli ou dê-as ao corvella-demo.\n"
    "\n"
    "  --count N           quantos modems atender (de 1 a 256; padrão 1)\n"
    "  --refuse PREFIXO    responde ERROR a todo comando que começa com PREFIXO\n"
    "                      (pode vir mais de uma vez)\n"
    "  --record PASTA      grava o que o modem N recebe em PASTA/modem-N.log,\n"
    "                      um comando por linha\n"
    "  --come-and-go SEGUNDOS\n"
    "                      desliga os modems a cada SEGUNDOS e os liga de novo\n"
    "                      SEGUNDOS depois, com a configuração de fábrica (de 1\n"
    "                      a 3600): uma bancada vendo um modem depois do outro\n"
    "  caminho-do-link     cria também um link simbólico para o pseudoterminal\n"
    "                      aqui e mostra o link (um modem só)\n"
    "  -h, --help          mostra esta ajuda\n"
    "  --version           mostra a versão\n"
    "\n"
    "Exemplo: corvella-modem-sim, depois corvella-cli read /dev/pts/3 com a porta\n"
    "mostrada.\n"
    "\n"
    "Códigos de saída: 0 depois de um sinal de parada ou de --help; 1 quando um\n"
    "pseudoterminal, o link ou um registro não pode ser criado; 2 para uma linha de\n"
    "comando que ele não entende.\n";

int Usage(const QString &text)
{
    std::fprintf(stderr, "corvella-modem-sim: %s\n(veja corvella-modem-sim --help)\n",
                 text.toLocal8Bit().constData());
    return 2;
}

// Answers "ERROR" to the refused commands and writes every command to the
// record, when there is one. Runs on the simulator's own thread.
ModemSimulator::Responder MakeResponder(const QList<QByteArray> &refused, const QString &record)
{
    auto file = std::make_shared<QFile>(record);
    if (!record.isEmpty() && !file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    return [refused, file](const QByteArray &command) -> std::optional<ModemSimulator::Reply> {
        if (file->isOpen()) {
            file->write(command + '\n');
            file->flush();
        }
        for (const QByteArray &prefix : refused)
            if (command.startsWith(prefix))
                return ModemSimulator::Reply{{0, "ERROR\r\n"}};
        return std::nullopt;
    };
}

} // namespace

int main(int argc, char *argv[])
{
    if (AnswerVersionRequest(argc, argv, "corvella-modem-sim"))
        return 0;

    // Block the stop signals before any serving thread starts, so that the
    // threads inherit the mask and only sigwait() below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvella-modem-sim"));
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption count(QStringLiteral("count"), QString(), QStringLiteral("N"),
                                   QStringLiteral("1"));
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption refuse(QStringLiteral("refuse"), QString(), QStringLiteral("PREFIX"));
    const QCommandLineOption record(QStringLiteral("record"), QString(), QStringLiteral("FOLDER"));
    const QCommandLineOption comeAndGo(QStringLiteral("come-and-go"), QString(),
                                       QStringLiteral("SECONDS"));
    const QList<QCommandLineOption> options{help, count, version, refuse, record, comeAndGo};
    parser.addOptions(options);

    if (!parser.parse(QCoreApplication::arguments()))
        return Usage(CommandLineError(parser, options, QCoreApplication::arguments().mid(1)));
    if (parser.isSet(help)) {
        std::fputs(kUsageText, stdout);
        return 0;
    }
    // --version with anything else beside it.
    if (parser.isSet(version))
        return Usage(QStringLiteral("--version vem sozinho"));

    bool number = false;
    const int modems = parser.value(count).toInt(&number);
    if (!number || modems < 1 || modems > kMaxCount)
        return Usage(QStringLiteral("--count recebe um número de 1 a %1").arg(kMaxCount));
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return Usage(QStringLiteral("no máximo um caminho de link"));
    const QString linkPath = positional.value(0);
    if (!linkPath.isEmpty() && modems > 1)
        return Usage(QStringLiteral("um caminho de link é de um modem só; não o dê com --count"));

    int period = 0;
    if (parser.isSet(comeAndGo)) {
        period = parser.value(comeAndGo).toInt(&number);
        if (!number || period < 1 || period > kMaxComeAndGoSeconds)
            return Usage(QStringLiteral("--come-and-go recebe um número de 1 a %1")
                             .arg(kMaxComeAndGoSeconds));
    }

    QList<QByteArray> refused;
    for (const QString &prefix : parser.values(refuse))
        refused << prefix.toLatin1();
    const QString recordFolder = parser.value(record);
    if (parser.isSet(record) && !QDir(recordFolder).exists())
        return Usage(QStringLiteral("--record: a pasta não existe: ") + recordFolder);

    std::vector<std::unique_ptr<ModemSimulator>> simulators;
    for (int i = 0; i < modems; ++i) {
        auto simulator = std::make_unique<ModemSimulator>(linkPath);
        if (!refused.isEmpty() || parser.isSet(record)) {
            const QString log =
                parser.isSet(record)
                    ? QDir(recordFolder).filePath(QStringLiteral("modem-%1.log").arg(i + 1))
                    : QString();
            ModemSimulator::Responder responder = MakeResponder(refused, log);
            if (!responder) {
                std::fprintf(stderr, "corvella-modem-sim: não foi possível gravar %s\n",
                             log.toLocal8Bit().constData());
                return 1;
            }
            simulator->setResponder(std::move(responder));
        }
        if (!simulator->start()) {
            std::fprintf(
                stderr, "corvella-modem-sim: não foi possível criar o pseudoterminal%s%s\n",
                linkPath.isEmpty() ? "" : " ou o link ", linkPath.toLocal8Bit().constData());
            return 1;
        }
        simulators.push_back(std::move(simulator));
    }
    for (const auto &simulator : simulators)
        std::printf("%s\n", simulator->portName().toLocal8Bit().constData());
    std::fflush(stdout);

    // With come-and-go, the wait for a stop signal runs out every period,
    // and the modems are unplugged or plugged back in.
    bool plugged = true;
    while (true) {
        if (period == 0) {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            break;
        }
        const timespec wait{period, 0};
        if (sigtimedwait(&stopSignals, nullptr, &wait) >= 0)
            break;
        // Another signal cut the wait short: the period begins again.
        if (errno != EAGAIN)
            continue;
        plugged = !plugged;
        for (const auto &simulator : simulators) {
            if (plugged) {
                simulator->setSettings(ModemSimulator::FactorySettings());
                if (!simulator->start()) {
                    std::fprintf(stderr,
                                 "corvella-modem-sim: não foi possível criar o pseudoterminal\n");
                    return 1;
                }
            } else {
                simulator->stop();
            }
        }
        std::fprintf(stderr, plugged ? "corvella-modem-sim: modems ligados de novo\n"
                                     : "corvella-modem-sim: modems desligados\n");
    }
    for (const auto &simulator : simulators)
        simulator->stop();
    return 0;
}
