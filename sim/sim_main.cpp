// corvella-modem-sim: simulated modems on pseudo-terminals.
//
//   corvella-modem-sim [--count N] [--refuse PREFIX]... [--record FOLDER] [link-path]
//   corvella-modem-sim --version | --help
//
// Prints the name of each port to open (the link path when one is given),
// one a line on standard output, and serves until SIGINT or SIGTERM.
// --refuse makes the modems answer "ERROR" to every command that starts
// with PREFIX; --record writes what modem N receives to FOLDER/modem-N.log,
// one command a line, as it arrives (for checking a program that runs
// elsewhere, such as the Windows build under Wine).

#include "corvellaversion.h"
#include "modemsimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QString>
#include <csignal>
#include <cstdio>
#include <memory>
#include <pthread.h>
#include <vector>

namespace
{

constexpr int kMaxCount = 256;

int Usage(const QString &text)
{
    std::fprintf(stderr, "corvella-modem-sim: %s\n(corvella-modem-sim --help)\n",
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
    parser.setApplicationDescription(
        QStringLiteral("Serves simulated modems on pseudo-terminals, prints the port of each one\n"
                       "per line, and serves until SIGINT or SIGTERM. Open a printed port with\n"
                       "corvella-cli or corvella-demo."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption count(QStringLiteral("count"),
                                   QStringLiteral("How many modems to serve (default 1)."),
                                   QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Print the program's version and exit."));
    const QCommandLineOption refuse(
        QStringLiteral("refuse"),
        QStringLiteral("Answer ERROR to every command that starts with PREFIX (repeatable)."),
        QStringLiteral("PREFIX"));
    const QCommandLineOption record(
        QStringLiteral("record"),
        QStringLiteral("Write what modem N receives to FOLDER/modem-N.log, a command a line."),
        QStringLiteral("FOLDER"));
    parser.addOptions({count, version, refuse, record});
    parser.addPositionalArgument(
        QStringLiteral("link-path"),
        QStringLiteral("Also make a symbolic link to the terminal here and print it (one modem "
                       "only)."),
        QStringLiteral("[link-path]"));

    if (!parser.parse(QCoreApplication::arguments()))
        return Usage(parser.errorText());
    if (parser.isSet(help))
        parser.showHelp(0);
    // --version with anything else beside it.
    if (parser.isSet(version))
        return Usage(QStringLiteral("--version stands alone"));

    bool number = false;
    const int modems = parser.value(count).toInt(&number);
    if (!number || modems < 1 || modems > kMaxCount)
        return Usage(QStringLiteral("--count takes a number from 1 to %1").arg(kMaxCount));
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return Usage(QStringLiteral("at most one link path"));
    const QString linkPath = positional.value(0);
    if (!linkPath.isEmpty() && modems > 1)
        return Usage(QStringLiteral("a link path names one modem; leave it out with --count"));

    QList<QByteArray> refused;
    for (const QString &prefix : parser.values(refuse))
        refused << prefix.toLatin1();
    const QString recordFolder = parser.value(record);
    if (parser.isSet(record) && !QDir(recordFolder).exists())
        return Usage(QStringLiteral("--record: no folder ") + recordFolder);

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
                std::fprintf(stderr, "corvella-modem-sim: cannot write %s\n",
                             log.toLocal8Bit().constData());
                return 1;
            }
            simulator->setResponder(std::move(responder));
        }
        if (!simulator->start()) {
            std::fprintf(stderr, "corvella-modem-sim: cannot create the pseudo-terminal%s%s\n",
                         linkPath.isEmpty() ? "" : " or the link ",
                         linkPath.toLocal8Bit().constData());
            return 1;
        }
        simulators.push_back(std::move(simulator));
    }
    for (const auto &simulator : simulators)
        std::printf("%s\n", simulator->portName().toLocal8Bit().constData());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    for (const auto &simulator : simulators)
        simulator->stop();
    return 0;
}
