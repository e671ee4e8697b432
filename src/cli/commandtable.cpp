/*
 * Describes the commands as data, so that one dispatcher can check and run them all. RunCommand
 * looks a name up with FindCommand, tests the request against the options, required options,
 * refusals and port rule of the row found, and only then calls the row's run function. An entry
 * reached that way can rely on what its row demands. A new command needs a declaration here and a
 * row in the table.
 */
#include "cli/commandtable.h"

namespace cli
{

// The commands' entries, each in a file of its own.
int RunPorts(const CommandRequest &request);
// Entered with exactly one port name, and with no option flag but Option::Json possible.
int RunRead(const CommandRequest &request);
// Either required option is enough, and both may arrive together. With neither, the complaint is
// built from the row: "write precisa de --profile ou --set".
int RunWrite(const CommandRequest &request);
// The port count is checked before the confirmation, so a bare "reset" is told about the port
// first and about --yes only once a port is named.
int RunReset(const CommandRequest &request);
// Takes --set but requires --profile, so --set alone is refused. Ports are compared by canonical
// path: a by-id link and the device it points to count as the same port twice.
int RunProvision(const CommandRequest &request);
// --set passes the group check because watch takes --profile from the same group, and --json is in
// no guarded group. Both therefore reach the row's refusals, which answer in its own words; given
// together, --set is named first.
int RunWatch(const CommandRequest &request);
// The row excludes no pair of options, so a file together with --store, or --csv with --csv-br,
// gets as far as this entry. The file name may also be empty.
int RunAudit(const CommandRequest &request);
// May get no ports at all, and empty names among them. PortCount::Any never complains, so the row
// has no texts for it.
int RunDoctor(const CommandRequest &request);
// Does not take --json: the dispatcher answers "--json não é de store-status", and says it as JSON
// too, since the form of complaints does not depend on the row.
int RunStoreStatus(const CommandRequest &request);

// The order of the rows shows in complaints, which list the commands taking an option in table
// order: --station given to read brings "--station e --operator são de watch e audit".
const QList<CommandRow> &CommandTable()
{
    // Designated initializers must follow the order in which CommandRow and its port rule declare
    // their members; those left out keep their defaults. A count rule needs its texts: missing for
    // One and OneOrMore, tooMany for None, One and NoneOrOne. Without the text the complaint would
    // be empty, which the dispatcher reads as nothing wrong, and the command would run with the
    // wrong number of ports.
    static const QList<CommandRow> table{
        {.name = u"ports",
         .synopsis = u"ports [--json]",
         .description = u"lista as portas seriais, com o caminho estável em /dev/serial/by-id",
         .options = Option::Json,
         .ports = {.count = PortCount::None,
                   .tooMany = u"ports não recebe porta",
                   .refuseEmptyName = false},
         .run = RunPorts},
        {.name = u"read",
         .synopsis = u"read PORTA [--json]",
         .description = u"lê as sete configurações do modem (--json: como perfil)",
         .options = Option::Json,
         .ports = {.count = PortCount::One,
                   .missing = u"read recebe uma porta",
                   .tooMany = u"read recebe uma porta"},
         .run = RunRead},
        {.name = u"write",
         .synopsis = u"write PORTA (--profile ARQUIVO | --set NOME=VALOR ...)",
         .description = u"confere os valores, lê o modem, grava só o que difere, lê de volta e\n"
                        u"compara; o que não for dado fica como o modem tem",
         .options = Option::Json | Option::Profile | Option::Set,
         .required = Option::Profile | Option::Set,
         .ports = {.count = PortCount::One,
                   .missing = u"write precisa de ao menos uma porta",
                   .tooMany = u"write recebe uma porta; para várias, use provision"},
         .run = RunWrite},
        {.name = u"reset",
         .synopsis = u"reset PORTA --yes",
         .description = u"restaura a configuração de fábrica do modem",
         .options = Option::Json | Option::Yes,
         .required = Option::Yes,
         .missingOption = u"reset apaga todas as configurações do modem e volta às de fábrica; "
                          u"para confirmar, repita com --yes",
         .ports = {.count = PortCount::One,
                   .missing = u"reset recebe uma porta",
                   .tooMany = u"reset recebe uma porta"},
         .run = RunReset},
        {.name = u"provision",
         .synopsis = u"provision --profile ARQUIVO PORTA...",
         .description = u"grava e confere o perfil em todas as portas ao mesmo tempo",
         .options = Option::Json | Option::Profile | Option::Set,
         .required = Option::Profile,
         .ports = {.count = PortCount::OneOrMore,
                   .missing = u"provision precisa de ao menos uma porta",
                   .distinctDevices = true},
         .run = RunProvision},
        // The trail names the profile file and its hash: nothing else may
        // add to it. The ports are names or patterns, one device possibly
        // matched by several.
        {.name = u"watch",
         .synopsis = u"watch --profile ARQUIVO [--audit ARQUIVO] [--station ID] [--operator NOME]\n"
                     u"        [--new-shift] [--require-label]\n"
                     u"        [--store ENDEREÇO [--store-driver psql|odbc]] PORTA...",
         .description = u"bancada: grava o perfil em cada modem que aparece nas portas (nomes ou\n"
                        u"padrões entre aspas, como '/dev/ttyUSB*'), salvo se ele já o tiver;\n"
                        u"o início e o fim de cada ligação no registro, com a estação (padrão: o\n"
                        u"nome do computador) e o operador, enviado depois ao servidor de\n"
                        u"--store; mostra as contagens do turno ao começar; Ctrl+C encerra com\n"
                        u"os totais. Cada linha lida ou digitada na entrada é a etiqueta da\n"
                        u"ligação mais antiga sem etiqueta (ou da próxima); N=ETIQUETA corrige\n"
                        u"a da ligação nº N",
         .options = Option::Profile | Option::Audit | Option::Station | Option::Operator |
                    Option::NewShift | Option::RequireLabel | Option::Store |
                    Option::StoreDriver,
         .required = Option::Profile,
         .refusals = {{Option::Set, u"watch grava só o perfil de --profile; --set não vale"},
                      {Option::Json, u"--json não é de watch; o registro já é JSON"}},
         .ports = {.count = PortCount::OneOrMore,
                   .missing = u"watch precisa de ao menos uma porta"},
         .run = RunWatch},
        // A --json meant for every command of a script is let through: the
        // record is shown as it is. Without a file, the trail watch keeps
        // when it is given none.
        {.name = u"audit",
         .synopsis = u"audit [ARQUIVO | --store ENDEREÇO] [--since DATA] [--until DATA]\n"
                     u"        [--result NOME] [--outcome NOME] [--station ID]\n"
                     u"        [--operator NOME] [--label ETIQUETA]",
         .description = u"mostra o registro da bancada (sem ARQUIVO, o que watch grava por\n"
                        u"padrão; com --store, o de todas as estações no servidor) em tabela,\n"
                        u"ou em CSV (--csv; --csv-br para planilha em português), com os\n"
                        u"totais; --since e --until em hora local: hoje, ontem, 2026-12-30 ou\n"
                        u"2026-12-30T14:00",
         .options = Option::Json | Option::Csv | Option::CsvBr | Option::Since | Option::Until |
                    Option::Result | Option::Outcome | Option::Station | Option::Operator |
                    Option::Label | Option::Store | Option::StoreDriver,
         .ports = {.count = PortCount::NoneOrOne,
                   .tooMany = u"audit recebe um arquivo de registro",
                   .refuseEmptyName = false},
         .run = RunAudit},
        // The trail is the one watch keeps by default, or the one named.
        {.name = u"store-status",
         .synopsis = u"store-status [ARQUIVO] [--store ENDEREÇO [--store-driver psql|odbc]]",
         .description = u"quantos registros da bancada aguardam o servidor e desde quando, e\n"
                        u"como está o servidor (sem --store, o de store.conf)",
         .options = Option::Store | Option::StoreDriver,
         .ports = {.count = PortCount::NoneOrOne,
                   .tooMany = u"store-status recebe um arquivo de registro",
                   .refuseEmptyName = false},
         .run = RunStoreStatus},
        // Any path it is given is looked at, as it is.
        {.name = u"doctor",
         .synopsis = u"doctor [PORTA...] [--json]",
         .description = u"confere o que atrapalha um modem neste computador (grupo dialout,\n"
                        u"permissões das portas, ModemManager, brltty, travas velhas, a tela da\n"
                        u"janela) e mostra os comandos que consertam cada problema",
         .options = Option::Json,
         .ports = {.count = PortCount::Any, .refuseEmptyName = false},
         .run = RunDoctor},
    };
    // The list is const and lives until the program ends, so pointers to its rows remain valid.
    return table;
}

// The match is exact and minds case: neither "Read" nor "store" finds a row, and there are no
// abbreviations.
const CommandRow *FindCommand(QStringView name)
{
    // The loop variable has to be a reference, because its address is returned; a copy would be
    // gone by then.
    for (const CommandRow &row : CommandTable())
        if (row.name == name)
            return &row;
    // Null means an unknown name, and the caller must test for it before using the row.
    return nullptr;
}

} // namespace cli
