// corvella-bancada's start: its command line, the one window, the loop.

#include "corvellaversion.h"
#include "shell/app.h"
#include "shell/bancadawindow.h"
#include "shell/fonts.h"
#include "shell/instanceguard.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <cstring>
#include <optional>

namespace
{

const char kUsage[] =
    "Uso: corvella-bancada [--profile PERFIL] [--audit ARQUIVO] [--station NOME]\n"
    "                      [--operator NOME] [--store ENDEREÇO] [--store-driver psql|odbc]\n"
    "                      [--start] [PORTA-OU-PADRÃO]...\n"
    "     corvella-bancada --version | --help\n"
    "\n"
    "A bancada de gravação numa janela, para o operador da linha: cada modem que\n"
    "aparece nas portas é gravado com o perfil e conferido, e sua ligação vai para\n"
    "o registro, como em corvella-cli watch. Cada porta é um quadro com o estado\n"
    "do modem numa palavra e numa cor (verde OK, vermelho FALHOU, laranja ERRO DA\n"
    "BANCADA, azul em andamento, cinza aguardando ou retirado), a etiqueta e o\n"
    "tempo; ao lado, as contagens do turno e as últimas ligações. Uma linha\n"
    "digitada ou lida pelo leitor de código de barras vai para a bancada como\n"
    "etiqueta, seja qual for o controle com o foco.\n"
    "\n"
    "  PORTA-OU-PADRÃO   portas a vigiar (padrão: /dev/serial/by-id/* no Linux,\n"
    "                    COM* no Windows)\n"
    "  --profile PERFIL  o perfil a gravar (arquivo JSON)\n"
    "  --audit ARQUIVO   o registro da bancada (padrão: o mesmo de watch)\n"
    "  --station NOME    o nome da estação (padrão: o nome da máquina)\n"
    "  --operator NOME   quem trabalha na bancada\n"
    "  --store ENDEREÇO  envia o registro ao servidor da frota (PostgreSQL), como\n"
    "                    watch --store; sem ela, o de store.conf, se houver\n"
    "  --store-driver psql|odbc\n"
    "                    o driver do servidor\n"
    "  --start           inicia a bancada ao abrir a janela\n"
    "  --help            mostra esta ajuda\n"
    "  --version         mostra a versão\n"
    "\n"
    "Parar encerra o turno deixando as gravações em andamento irem até o fim;\n"
    "Parar de novo as para antes do próximo comando.\n"
    "Novo turno, confirmado, começa um turno novo (como watch --new-shift): as\n"
    "contagens, lidas do registro ao Iniciar, voltam a zero.\n"
    "\n"
    "Códigos de saída: 0, também quando outra cópia já está aberta; 2 para uma\n"
    "linha de comando que o programa não entende; 3 sem tela gráfica.\n";

// What the command line asks for. The setup counts only while error is empty: reading stops at the
// first mistake and leaves the arguments after it unread.
struct Arguments {
    BancadaSetup setup;
    bool start = false;
    // Why the command line cannot be followed; empty when it can.
    QString error;
};

// Goes through the arguments once, left to right, over the default setup. An option given twice
// keeps its last value; whatever is neither an option nor an option's value is taken as a port
// pattern.
Arguments ReadArguments(int argc, char **argv)
{
    Arguments arguments;
    arguments.setup = DefaultBancadaSetup();
    QStringList patterns;
    using Setter = void (*)(BancadaSetup &, const QString &);
    // One row per option that takes a value. The lambdas capture nothing, so they convert to the
    // plain function pointer Setter; a new option needs a row here and its text in kUsage.
    const struct {
        const char *name;
        Setter set;
    } valued[] = {
        {"--profile", [](BancadaSetup &setup, const QString &v) { setup.profilePath = v; }},
        {"--audit", [](BancadaSetup &setup, const QString &v) { setup.trailPath = v; }},
        {"--station", [](BancadaSetup &setup, const QString &v) { setup.station = v; }},
        {"--operator", [](BancadaSetup &setup, const QString &v) { setup.operatorName = v; }},
        {"--store", [](BancadaSetup &setup, const QString &v) { setup.storeAddress = v; }},
        {"--store-driver", [](BancadaSetup &setup, const QString &v) { setup.storeDriver = v; }}};
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == u"--start") {
            arguments.start = true;
            continue;
        }
        bool taken = false;
        for (const auto &option : valued) {
            const QString name = QString::fromLatin1(option.name);
            // Unset means that this row did not match; an empty value, as in "--operator=", is
            // still set and is stored.
            std::optional<QString> value;
            if (argument == name) {
                if (i + 1 >= argc) {
                    arguments.error = name + QStringLiteral(" precisa de um valor");
                    return arguments;
                }
                value = QString::fromLocal8Bit(argv[++i]);
            } else if (argument.startsWith(name + QLatin1Char('='))) {
                // The equals sign is part of the match, which keeps "--store-driver=odbc" from
                // matching the "--store" row before it. For "--audit=x.log" the name has 7
                // characters, so mid(8) gives "x.log".
                value = argument.mid(name.size() + 1);
            }
            if (value) {
                option.set(arguments.setup, *value);
                taken = true;
                break;
            }
        }
        if (taken)
            continue;
        // AnswerHelpRequest takes "--help" only as the sole argument, so beside others it ends up
        // here as an unknown option.
        if (argument.startsWith(QLatin1Char('-'))) {
            arguments.error = QStringLiteral("opção desconhecida: ") + argument;
            return arguments;
        }
        patterns << argument;
    }
    // Ports named on the command line replace the default patterns; they are not added to them.
    if (!patterns.isEmpty())
        arguments.setup.patterns = patterns;
    return arguments;
}

} // namespace

// The order matters: version and help are answered first, the command line is judged next, and
// only then are the guard taken and the display opened. So neither help nor exit code 2 depends on
// a screen or on another copy being closed.
int RunBancada(int argc, char **argv)
{
    if (AnswerVersionRequest(argc, argv, "corvella-bancada"))
        return 0;
    if (AnswerHelpRequest(argc, argv, kUsage))
        return 0;
    const Arguments arguments = ReadArguments(argc, argv);
    if (!arguments.error.isEmpty()) {
        std::fprintf(stderr, "corvella-bancada: %s\n(corvella-bancada --help)\n",
                     arguments.error.toLocal8Bit().constData());
        return 2;
    }
    // One bench per machine's user: a second would fight the first for its
    // ports.
    if (!AcquireInstanceGuard(QStringLiteral("corvella-bancada"))) {
        std::fputs("corvella-bancada: a bancada já está aberta\n", stderr);
        return 0;
    }
    // RunWithDisplay calls this before it returns, so the reference to arguments stays valid; the
    // icon and font calls need the QApplication it has made by then.
    return RunWithDisplay(argc, argv, [&arguments] {
        QApplication::setApplicationName(QStringLiteral("corvella-bancada"));
        QGuiApplication::setDesktopFileName(QStringLiteral("org.corvella.Bancada"));
        QApplication::setWindowIcon(ProgramIcon());
        QFont font = QApplication::font();
        font.setFamily(DialogFontFamily());
        QApplication::setFont(font);
        BancadaWindow window(arguments.setup);
        window.show();
        // Queued, so that start() runs once the loop does, with the window already shown; a
        // refusal is then read in the window.
        if (arguments.start)
            QMetaObject::invokeMethod(&window, &BancadaWindow::start, Qt::QueuedConnection);
        // Qt's default of quitting when the last window closes is left on.
        // BancadaWindow::closeEvent refuses to close while a station runs, so the loop lasts until
        // the watcher has finished.
        return QApplication::exec();
    });
}
