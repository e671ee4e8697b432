/*
 * Builds the whole help as one string and leaves printing it to the caller. Fixed blocks of text
 * stand around two parts made at run time: the commands, taken from the rows of CommandTable(),
 * and the profile's keys, taken from KeyList() and wrapped to a width. A new row or key therefore
 * shows up by itself, while the options and the exit codes are plain text here and have to be
 * edited by hand when they change.
 */
#include "cli/helptext.h"

#include "cli/commandtable.h"
#include "profile/profile.h"

namespace cli
{

namespace
{

// The help, written out (Qt's generated help is in English), in parts
// around the list of the commands, from their table, and the list of the
// profile's keys.
const char kHelpHead[] =
    "Uso: corvella-cli [opções] comando [PORTA...]\n"
    "\n"
    "Configura modems GPRS pela linha de comando, com as mesmas regras da janela.\n"
    "\n"
    "Comandos:\n";
// After the commands, up to the list of the profile's keys.
const char kHelpOptions[] =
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
    "  --csv-br             o registro em CSV para planilha em português:\n"
    "                       ponto e vírgula, UTF-8 com BOM (audit)\n"
    "  --since DATA         só as ligações desde DATA, em hora local: hoje,\n"
    "                       ontem, 2026-12-30 ou 2026-12-30T14:00 (audit)\n"
    "  --until DATA         só as ligações até DATA: o dia inteiro, ou até a\n"
    "                       hora dada (audit)\n"
    "  --result NOME        só as ligações com esse resultado: ok,\n"
    "                       partial_write, already_held... (audit)\n"
    "  --outcome NOME       só as ligações desse desfecho: pass (OK), fail\n"
    "                       (falhou), error (erro da bancada) ou aborted\n"
    "                       (interrompido) (audit)\n"
    "  --station ID         a estação no registro (watch; padrão: o nome do\n"
    "                       computador); só as ligações dessa estação (audit)\n"
    "  --operator NOME      quem trabalha na bancada, no registro (watch); só\n"
    "                       as ligações desse operador (audit)\n"
    "  --new-shift          começa um turno novo, com as contagens do zero,\n"
    "                       antes do primeiro modem (watch)\n"
    "  --require-label      uma ligação sem etiqueta ao fim da gravação falha:\n"
    "                       \"sem etiqueta\" (watch)\n"
    "  --label ETIQUETA     só as ligações da unidade com essa etiqueta (audit)\n"
    "  --store ENDEREÇO     o servidor PostgreSQL dos registros:\n"
    "                       postgresql://usuario@servidor:5432/base?sslmode=...\n"
    "                       ou service=NOME; a senha vem de ~/.pgpass ou do\n"
    "                       arquivo de serviço, nunca do endereço (watch envia,\n"
    "                       audit lê, store-status mostra; padrão para watch e\n"
    "                       store-status: store= em ~/.config/corvella/store.conf)\n"
    "  --store-driver NOME  psql, ou odbc pelo driver ODBC do PostgreSQL (watch,\n"
    "                       audit, store-status; padrão psql, no Windows odbc)\n"
    "  -h, --help           mostra esta ajuda\n"
    "  -v, --version        mostra a versão\n"
    "\n"
    "Uma PORTA relativa vale a partir da pasta atual (cd /dev/serial/by-id e\n"
    "corvella-cli read usb-...).\n"
    "\n"
    "Sem modem por perto: corvella-modem-sim serve modems simulados e mostra as\n"
    "suas portas (corvella-modem-sim --help).\n"
    "\n";
// Begins with a space because it goes on in the line where the wrapped list of keys ends:
// Wrapped() adds no new line after its last word. The codes for an interrupted run are 128 plus
// the signal's number, as the handlers in interruption.cpp compute them: SIGINT is 2 and gives
// 130, SIGTERM is 15 and gives 143, SIGHUP is 1 and gives 129.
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
    // Characters in the current line so far, without the new line; 0 means that no separator is
    // due before the next word.
    qsizetype lineLength = 0;
    for (const QString &word : text.split(QLatin1Char(' '))) {
        // The 1 is the space that would join the word to the line. With a width of 72, a line of
        // 65 takes a word of 6 (65 + 1 + 6 = 72) but not one of 7. Asking for lineLength > 0 keeps
        // a word longer than the width from leaving an empty line before it: it gets a line of its
        // own, unbroken and too long.
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            // The new line takes the place of the joining space, so no line ends in a blank.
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

// "  read PORTA [--json]" and each line of the description below it.
QString CommandsHelp()
{
    QString lines;
    for (const CommandRow &row : CommandTable()) {
        // The synopsis is not split as the description is: a second line in it would come out
        // without the indent.
        lines += QStringLiteral("  ") + row.synopsis.toString() + QLatin1Char('\n');
        // Empty pieces are kept, so a description that ended in a new line would add a line
        // holding nothing but the indent.
        for (const QStringView line : row.description.split(u'\n'))
            lines += QStringLiteral("      ") + line.toString() + QLatin1Char('\n');
    }
    return lines;
}

} // namespace

// Joins the parts in the order they are read, each relying on how the one before it ends: the head
// closes with the title of the commands, and the options close with a blank line, so the list of
// keys starts at the left edge.
QString HelpText()
{
    // Applies to the list of keys alone; the other parts carry their own line breaks.
    constexpr int kHelpWidth = 72;
    // The fixed parts hold accented letters as UTF-8 bytes, so they are decoded as such; reading
    // them as Latin-1 would garble them.
    return QString::fromUtf8(kHelpHead) + CommandsHelp() + QString::fromUtf8(kHelpOptions) +
           Wrapped(QStringLiteral("Chaves do perfil e nomes para --set: ") + KeyList() +
                       QStringLiteral("."),
                   kHelpWidth) +
           QString::fromUtf8(kHelpAfterKeys);
}

} // namespace cli
