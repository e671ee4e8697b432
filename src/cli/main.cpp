// corvella-cli: the modem session of the window, driven from the command
// line, for one modem or many at once.

#include "cli/commands.h"
#include "cli/exitcodes.h"
#include "cli/terminal.h"
#include "corvellaversion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstdio>

using namespace cli;

namespace
{

const char kDescription[] =
    "Configura modems GPRS pela linha de comando, com as mesmas regras da janela.\n"
    "\n"
    "Comandos:\n"
    "  ports [--json]\n"
    "      lista as portas seriais, com o caminho estável em /dev/serial/by-id\n"
    "  read PORTA [--json]\n"
    "      lê as sete configurações do modem (--json: como perfil)\n"
    "  write PORTA (--profile ARQUIVO | --set NOME=VALOR ...)\n"
    "      confere os valores, grava, lê de volta e compara; o que não for dado\n"
    "      fica como o modem tem\n"
    "  reset PORTA --yes\n"
    "      restaura a configuração de fábrica do modem\n"
    "  provision --profile ARQUIVO PORTA...\n"
    "      grava e confere o perfil em todas as portas ao mesmo tempo\n"
    "\n"
    "Chaves do perfil e nomes para --set: dns, server, port, operator,\n"
    "confirmation, idle, signal. Exemplo de perfil:\n"
    "  {\"dns\": false, \"server\": \"10.0.0.1\", \"port\": 8080, \"operator\": 3,\n"
    "   \"confirmation\": true, \"idle\": 15, \"signal\": 10}\n"
    "\n"
    "Códigos de saída: 0 sucesso; 1 erro inesperado; 2 uso incorreto;\n"
    "3 valor inválido (nada foi enviado); 4 porta indisponível; 5 o modem não\n"
    "respondeu; 6 o modem recusou um comando; 7 o modem não ficou com o que foi\n"
    "gravado. Com várias portas vale o pior resultado (1, depois o maior código).";

int Usage(const QString &text)
{
    Diagnostic(text);
    Diagnostic(QStringLiteral("veja corvella-cli --help"));
    return cli::UsageError;
}

// Two names for one device (a by-id link and the device itself, say) would
// have two sessions fight over one modem.
QString DeviceIdentity(const QString &port)
{
    const QString path = port.contains(QLatin1Char('/')) ? port : QStringLiteral("/dev/") + port;
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

int main(int argc, char *argv[])
{
    SetUpConsole();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvella-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVELLA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Saída em JSON (ports, read, write, provision)."));
    const QCommandLineOption timeout(
        QStringLiteral("timeout"),
        QStringLiteral("Quanto esperar o modem se apresentar, em segundos (padrão 10)."),
        QStringLiteral("segundos"), QStringLiteral("10"));
    const QCommandLineOption profile(QStringLiteral("profile"),
                                     QStringLiteral("O perfil JSON a gravar (write, provision)."),
                                     QStringLiteral("arquivo"));
    const QCommandLineOption set(
        QStringLiteral("set"),
        QStringLiteral("Uma configuração a gravar; vale sobre o perfil (write, provision)."),
        QStringLiteral("nome=valor"));
    const QCommandLineOption yes(QStringLiteral("yes"),
                                 QStringLiteral("Confirma a restauração de fábrica (reset)."));
    parser.addOptions({json, timeout, profile, set, yes});
    parser.addPositionalArgument(QStringLiteral("comando"),
                                 QStringLiteral("ports, read, write, reset ou provision."),
                                 QStringLiteral("comando [PORTA...]"));

    if (!parser.parse(QCoreApplication::arguments()))
        return Usage(parser.errorText());
    // Written here rather than by the parser, which would write the
    // accents in the system's legacy code page on Windows.
    if (parser.isSet(help)) {
        std::fputs(Encoded(parser.helpText()).constData(), stdout);
        return Success;
    }
    if (parser.isSet(version))
        parser.showVersion();

    QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty())
        return Usage(QStringLiteral("falta o comando"));
    const QString command = arguments.takeFirst();

    ModemOptions options;
    options.json = parser.isSet(json);
    bool number = false;
    const double seconds = parser.value(timeout).toDouble(&number);
    if (!number || seconds <= 0 || seconds > 3600)
        return Usage(QStringLiteral("--timeout: um número de segundos entre 0 e 3600"));
    options.timeoutMs = int(seconds * 1000);

    const bool writes = command == u"write" || command == u"provision";
    if (!writes && (parser.isSet(profile) || parser.isSet(set)))
        return Usage(QStringLiteral("--profile e --set são de write e provision"));
    if (command != u"reset" && parser.isSet(yes))
        return Usage(QStringLiteral("--yes é de reset"));
    if (command == u"reset" && options.json)
        return Usage(QStringLiteral("reset não tem saída em JSON"));

    if (command == u"ports") {
        if (!arguments.isEmpty())
            return Usage(QStringLiteral("ports não recebe porta"));
        return RunPorts(options.json);
    }

    if (command == u"read" || command == u"reset") {
        if (arguments.size() != 1)
            return Usage(command + QStringLiteral(" recebe uma porta"));
        if (command == u"read")
            return RunRead(arguments.first(), options);
        if (!parser.isSet(yes))
            return Usage(
                QStringLiteral("reset apaga todas as configurações do modem e volta às de fábrica; "
                               "para confirmar, repita com --yes"));
        return RunReset(arguments.first(), options);
    }

    if (!writes)
        return Usage(QStringLiteral("comando desconhecido: ") + command);

    if (arguments.isEmpty())
        return Usage(command + QStringLiteral(" precisa de ao menos uma porta"));
    if (command == u"write" && arguments.size() != 1)
        return Usage(QStringLiteral("write recebe uma porta; para várias, use provision"));
    if (command == u"provision" && !parser.isSet(profile))
        return Usage(QStringLiteral("provision precisa de --profile"));
    if (!parser.isSet(profile) && !parser.isSet(set))
        return Usage(QStringLiteral("write precisa de --profile ou --set"));
    QSet<QString> devices;
    for (const QString &port : arguments) {
        if (devices.contains(DeviceIdentity(port)))
            return Usage(QStringLiteral("a porta ") + port +
                         QStringLiteral(" aparece mais de uma vez"));
        devices.insert(DeviceIdentity(port));
    }

    GivenSettings given;
    QStringList errors;
    if (parser.isSet(profile)) {
        QFile file(parser.value(profile));
        if (!file.open(QIODevice::ReadOnly))
            return Usage(QStringLiteral("não foi possível ler o perfil ") + file.fileName() +
                         QStringLiteral(": ") + file.errorString());
        const ProfileParse parse = ParseProfile(file.readAll());
        given = parse.values;
        errors = parse.errors;
    }
    for (const QString &assignment : parser.values(set)) {
        switch (TakeAssignment(assignment, given)) {
        case Assignment::Taken:
            break;
        case Assignment::Malformed:
            return Usage(QStringLiteral("--set espera NOME=VALOR: ") + assignment);
        case Assignment::UnknownName:
            errors << QStringLiteral("configuração desconhecida em --set ") + assignment +
                          QStringLiteral(" (os nomes são: dns, server, port, operator, "
                                         "confirmation, idle, signal)");
            break;
        }
    }
    // Every problem at once, so that one run shows all there is to fix.
    errors << CheckSettings(given).errors;
    if (!errors.isEmpty()) {
        for (const QString &error : errors)
            Diagnostic(error);
        Diagnostic(QStringLiteral("nada foi enviado"));
        return InvalidValue;
    }
    return RunWrite(arguments, given, options, command == u"provision");
}
