// corvella-cli: the modem session of the window, driven from the command
// line, for one modem or many at once.

#include "cli/commands.h"
#include "provisioning/exitcodes.h"
#include "cli/interruption.h"
#include "text/localetext.h"
#include "cli/outputstreams.h"
#include "cli/processend.h"
#include "profile/profile.h"
#include "cli/terminal.h"
#include "commandlineerror.h"
#include "corvellaversion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <cmath>
#include <cstdio>

using namespace cli;

namespace
{

// The help, written out (Qt's generated help is in English), in two parts
// around the list of the profile's keys.
const char kHelpBeforeKeys[] =
    "Uso: corvella-cli [opções] comando [PORTA...]\n"
    "\n"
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
    "  watch --profile ARQUIVO [--audit ARQUIVO] PORTA...\n"
    "      bancada: grava o perfil em cada modem que aparece nas portas (nomes ou\n"
    "      padrões entre aspas, como '/dev/ttyUSB*'), salvo se ele já o tiver;\n"
    "      uma linha por modem no registro; Ctrl+C encerra com os totais\n"
    "  audit ARQUIVO [--csv]\n"
    "      mostra o registro da bancada em tabela, ou em CSV, com os totais\n"
    "  doctor [PORTA...] [--json]\n"
    "      confere o que atrapalha um modem neste computador (grupo dialout,\n"
    "      permissões das portas, ModemManager, brltty, travas velhas, a tela da\n"
    "      janela) e mostra os comandos que consertam cada problema\n"
    "\n"
    "Opções:\n"
    "  --json               saída em JSON, um objeto por linha, erros também\n"
    "  --timeout SEGUNDOS   quanto esperar o modem se apresentar: de 2 a 3600\n"
    "                       segundos (padrão 10; um modem leva cerca de 1,3 s)\n"
    "  --profile ARQUIVO    o perfil JSON a gravar (write, provision)\n"
    "  --set NOME=VALOR     uma configuração a gravar; vale sobre o perfil\n"
    "                       (write, provision)\n"
    "  --yes                confirma a restauração de fábrica (reset)\n"
    "  --audit ARQUIVO      o registro da bancada (watch; padrão:\n"
    "                       ~/.local/share/corvella-cli/auditoria.jsonl)\n"
    "  --csv                o registro em CSV (audit)\n"
    "  -h, --help           mostra esta ajuda\n"
    "  -v, --version        mostra a versão\n"
    "\n"
    "Uma PORTA relativa vale a partir da pasta atual (cd /dev/serial/by-id e\n"
    "corvella-cli read usb-...).\n"
    "\n"
    "Sem modem por perto: corvella-modem-sim serve modems simulados e mostra as\n"
    "suas portas (corvella-modem-sim --help).\n"
    "\n";
const char kHelpAfterKeys[] =
    " Exemplo de perfil:\n"
    "  {\"dns\": false, \"server\": \"10.0.0.1\", \"port\": 8080, \"operator\": 3,\n"
    "   \"confirmation\": true, \"idle\": 15, \"signal\": 10}\n"
    "\n"
    "Códigos de saída: 0 sucesso; 1 erro inesperado; 2 uso incorreto;\n"
    "3 valor inválido ou perfil vazio (nada foi enviado); 4 porta indisponível\n"
    "(não encontrada, em uso por outro programa, sem permissão, não é uma porta\n"
    "serial); 5 o modem não respondeu; 6 o modem recusou um comando; 7 o modem\n"
    "não ficou com o que foi gravado; 8 gravado em parte (o modem ficou com parte\n"
    "do perfil); 9 a saída se perdeu (não pôde ser escrita; o trabalho no modem\n"
    "foi feito); 130, 143, 129 interrompido por SIGINT, SIGTERM, SIGHUP antes\n"
    "de gravar.\n"
    "Com várias portas vale o pior resultado (1, 8, interrompido, depois o maior\n"
    "código). Interrompido durante uma gravação, o programa termina o comando em\n"
    "curso, não envia mais nada, lê o modem de volta e diz o que ele guardou\n"
    "(em até uns 15 s); um segundo sinal encerra na hora.\n";

// Words joined by single spaces, a new line begun before a word that would
// take a line past width characters.
QString Wrapped(const QString &text, int width)
{
    QString wrapped;
    qsizetype lineLength = 0;
    for (const QString &word : text.split(QLatin1Char(' '))) {
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            wrapped += QLatin1Char('\n');
            lineLength = 0;
        } else if (lineLength > 0) {
            wrapped += QLatin1Char(' ');
            ++lineLength;
        }
        wrapped += word;
        lineLength += word.size();
    }
    return wrapped;
}

QString HelpText()
{
    constexpr int kHelpWidth = 72;
    return QString::fromUtf8(kHelpBeforeKeys) +
           Wrapped(QStringLiteral("Chaves do perfil e nomes para --set: ") + KeyList() +
                       QStringLiteral("."),
                   kHelpWidth) +
           QString::fromUtf8(kHelpAfterKeys);
}

// How long the modem may take to present itself, in seconds: long enough
// for a healthy modem to answer a poll or two, and not so long that a
// forgotten run seems hung.
constexpr double kMinTimeoutSeconds = 2;
constexpr double kMaxTimeoutSeconds = 3600;

// Two names for one device (a by-id link and the device itself, say) would
// have two sessions fight over one modem.
QString DeviceIdentity(const QString &port)
{
    const QFileInfo info(port);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

int Run(int argc, char *argv[])
{
    SetUpConsole();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvella-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVELLA_VERSION));

    // The options' texts are in the help above; the parser only reads them.
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("ajuda"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("versão"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("JSON"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QStringLiteral("espera"),
                                     QStringLiteral("segundos"), QStringLiteral("10"));
    const QCommandLineOption profile(QStringLiteral("profile"), QStringLiteral("perfil"),
                                     QStringLiteral("arquivo"));
    const QCommandLineOption set(QStringLiteral("set"), QStringLiteral("configuração"),
                                 QStringLiteral("nome=valor"));
    const QCommandLineOption yes(QStringLiteral("yes"), QStringLiteral("confirmação"));
    const QCommandLineOption csv(QStringLiteral("csv"), QStringLiteral("CSV"));
    const QCommandLineOption audit(QStringLiteral("audit"), QStringLiteral("registro"),
                                   QStringLiteral("arquivo"));
    const QList<QCommandLineOption> parserOptions{help, version, json, timeout, profile,
                                                  set,  yes,     csv,  audit};
    parser.addOptions(parserOptions);

    // Asked for anywhere on the line (even where the parser takes it for
    // another option's value, or with a value of its own), every complaint
    // is a JSON line too: a script finds one line whatever it got wrong.
    bool jsonWanted = false;
#ifdef Q_OS_WIN
    const QStringList commandLine = QCoreApplication::arguments().mid(1);
#else
    // In the locale's encoding, which Qt would read as UTF-8 whatever it is.
    const QStringList commandLine = LocaleArguments(argc, argv);
#endif
    for (const QString &argument : commandLine)
        if (argument == u"--json" || argument.startsWith(QLatin1String("--json=")))
            jsonWanted = true;
    const auto usage = [&jsonWanted](const QString &text) {
        return ReportUsageError(text, jsonWanted);
    };
    if (!parser.parse(QStringList{QCoreApplication::arguments().value(0)} + commandLine))
        return usage(CommandLineError(parser, parserOptions, commandLine));
    if (parser.isSet(help)) {
        // Encoded here: Windows would take the accents in its legacy code page.
        WriteOut(stdout, Encoded(HelpText()));
        return Success;
    }
    if (parser.isSet(version)) {
        WriteOut(stdout, QByteArray("corvella-cli " CORVELLA_VERSION "\n"));
        return Success;
    }

    QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty())
        return usage(QStringLiteral("falta o comando"));
    const QString command = arguments.takeFirst();

    // Asked to end from here on, the program stops its ports cleanly.
    InterruptWatch watch;
    ModemOptions options;
    options.json = jsonWanted;
    options.watch = &watch;
    bool number = false;
    const double seconds = parser.value(timeout).toDouble(&number);
    // NaN passes every comparison; it is refused by name.
    if (!number || !std::isfinite(seconds) || seconds < kMinTimeoutSeconds ||
        seconds > kMaxTimeoutSeconds)
        return usage(QStringLiteral("--timeout aceita de ") + QString::number(kMinTimeoutSeconds) +
                     QStringLiteral(" a ") + QString::number(kMaxTimeoutSeconds) +
                     QStringLiteral(" segundos (um modem leva cerca de 1,3 s para se "
                                    "apresentar); veio \"") +
                     parser.value(timeout) + QStringLiteral("\""));
    options.timeoutMs = int(std::lround(seconds * 1000));

    const bool writes = command == u"write" || command == u"provision" || command == u"watch";
    if (!writes && (parser.isSet(profile) || parser.isSet(set)))
        return usage(QStringLiteral("--profile e --set são de write, provision e watch"));
    if (command != u"watch" && parser.isSet(audit))
        return usage(QStringLiteral("--audit é de watch"));
    if (command != u"reset" && parser.isSet(yes))
        return usage(QStringLiteral("--yes é de reset"));

    if (command != u"audit" && parser.isSet(csv))
        return usage(QStringLiteral("--csv é de audit"));
    if (command == u"audit") {
        if (arguments.size() != 1)
            return usage(QStringLiteral("audit recebe um arquivo de registro"));
        return RunAudit(arguments.first(), parser.isSet(csv));
    }

    if (command == u"doctor")
        return RunDoctor(arguments, options.json);

    if (command == u"ports") {
        if (!arguments.isEmpty())
            return usage(QStringLiteral("ports não recebe porta"));
        return RunPorts(options.json);
    }

    // An empty name would be taken for the working directory.
    if (arguments.contains(QString()))
        return usage(QStringLiteral("o nome da porta está vazio"));

    if (command == u"read" || command == u"reset") {
        if (arguments.size() != 1)
            return usage(command + QStringLiteral(" recebe uma porta"));
        if (command == u"read")
            return RunRead(arguments.first(), options);
        if (!parser.isSet(yes))
            return usage(
                QStringLiteral("reset apaga todas as configurações do modem e volta às de fábrica; "
                               "para confirmar, repita com --yes"));
        return RunReset(arguments.first(), options);
    }

    if (!writes)
        return usage(QStringLiteral("comando desconhecido: ") + command);

    if (arguments.isEmpty())
        return usage(command + QStringLiteral(" precisa de ao menos uma porta"));
    if (command == u"write" && arguments.size() != 1)
        return usage(QStringLiteral("write recebe uma porta; para várias, use provision"));
    if ((command == u"provision" || command == u"watch") && !parser.isSet(profile))
        return usage(command + QStringLiteral(" precisa de --profile"));
    // The trail names the profile file and its hash: nothing else may add to it.
    if (command == u"watch" && parser.isSet(set))
        return usage(QStringLiteral("watch grava só o perfil de --profile; --set não vale"));
    if (command == u"watch" && options.json)
        return usage(QStringLiteral("--json não é de watch; o registro já é JSON"));
    if (!parser.isSet(profile) && !parser.isSet(set))
        return usage(QStringLiteral("write precisa de --profile ou --set"));
    QSet<QString> devices;
    for (const QString &port : command == u"watch" ? QStringList{} : arguments) {
        if (devices.contains(DeviceIdentity(port)))
            return usage(QStringLiteral("a porta ") + port +
                         QStringLiteral(" aparece mais de uma vez"));
        devices.insert(DeviceIdentity(port));
    }

    GivenSettings given;
    QStringList errors;
    QByteArray profileBytes;
    if (parser.isSet(profile)) {
        const ProfileFile file = ReadProfileFile(parser.value(profile));
        if (!file.error.isEmpty())
            return usage(file.error);
        profileBytes = file.bytes;
        const ProfileParse parse = ParseProfile(file.bytes, parser.value(profile));
        given = parse.values;
        errors = parse.errors;
    }
    // A profile refuses a key given twice; so does the command line, where
    // the later one would silently win.
    QList<Setting> assigned;
    for (const QString &assignment : parser.values(set)) {
        const std::optional<Setting> named =
            SettingForKey(assignment.section(QLatin1Char('='), 0, 0).trimmed());
        if (named && assignment.contains(QLatin1Char('=')) && assigned.contains(*named)) {
            errors << QStringLiteral("a configuração ") + SettingKey(*named) +
                          QStringLiteral(" aparece mais de uma vez em --set");
            continue;
        }
        if (named)
            assigned.append(*named);
        switch (TakeAssignment(assignment, given)) {
        case Assignment::Taken:
            break;
        case Assignment::Malformed:
            return usage(QStringLiteral("--set espera NOME=VALOR: ") + assignment);
        case Assignment::UnknownName:
            errors << QStringLiteral("configuração desconhecida em --set ") + assignment +
                          QStringLiteral(" (os nomes são: ") + KeyList() + QStringLiteral(")");
            break;
        }
    }
    // A profile with no setting would only write the modem's own values back
    // and report success.
    if (given.isEmpty() && errors.isEmpty())
        errors << (parser.isSet(profile) ? QStringLiteral("o perfil ") + parser.value(profile)
                                         : QStringLiteral("o perfil")) +
                      QStringLiteral(" não tem nenhuma configuração; dê ao menos uma (as chaves "
                                     "são: ") +
                      KeyList() + QStringLiteral(")");
    // Every problem at once, so that one run shows all there is to fix.
    errors << CheckSettings(given).errors;
    if (!errors.isEmpty()) {
        for (const QString &error : errors)
            Diagnostic(error);
        Diagnostic(QStringLiteral("nada foi enviado"));
        if (options.json)
            PrintJsonError(InvalidValue, errors.first(), errors);
        return InvalidValue;
    }
    if (command == u"watch") {
        // Beside the user's other data, so that a bench's trail outlives the
        // folder it was started from.
        const QString auditPath =
            parser.isSet(audit)
                ? parser.value(audit)
                : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                      QStringLiteral("/auditoria.jsonl");
        return RunWatch(arguments, given, parser.value(profile), profileBytes, auditPath, options);
    }
    return RunWrite(arguments, given, options, command == u"provision");
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any descriptor is made.
    cli::PrepareStandardStreams();
    // A request to end that comes while the program starts is kept for the
    // watch, so that it too ends with the program's report.
    cli::CatchInterruptsEarly();
    // The application and every port are gone once Run returns.
    cli::EndProcess(cli::ExitCodeAfterOutput(Run(argc, argv)));
}
