/*
 * Holds the modem's settings as one constant table and answers questions about them by lookup.
 * Define goes straight to a row by the setting's position; the other functions either ask it for a
 * row or scan the table. For choices, EntryFor turns the modem's text into a list position and
 * ChoiceWire turns a position back into the text to send, so both depend on the order of the entry
 * arrays. Nothing here changes at run time, so the functions can be called in any order; texts are
 * kept as literals and become QString on request.
 */
#include "rules/settings.h"

#include "rules/numbers.h"

#include <QStringList>

namespace settings
{

namespace
{

// Position and modem number agree here, and both matter: edtServidorExit takes index 0 as DNS off,
// and the row's yesEntry of 1 means "Ativado". Reordering the entries would turn both around.
constexpr Entry kDnsEntries[] = {{u"0", u"Desativado"}, {u"1", u"Ativado"}};

// Positions run one behind the modem's numbers: index 3 is "4". No entry is numbered 0, which
// leaves "0" free to mean that nothing is selected. An entry added here also needs the row's
// Range{1, 7} widened by hand.
constexpr Entry kOperatorEntries[] = {
    {u"1", u"1 - Amazônia Celular"},
    {u"2", u"2 - Brasil Telecom"},
    {u"3", u"3 - Claro"},
    {u"4", u"4 - Oi"},
    {u"5", u"5 - Telemig"},
    {u"6", u"6 - Tim"},
    {u"7", u"7 - Vivo"},
};

// In the window's order: "Desabilitado" first.
constexpr Entry kConfirmationEntries[] = {
    {u"D", u"Desabilitado", u"Quando desativado, o modem apenas realiza a conexão com sucesso."},
    {u"H", u"Habilitado",
     u"Quando ativo, após a conexão com sucesso, o modem envia um pacote confirmando a conexão."},
};

// Rows stand in the enum's order, since Define finds them by position. A field left out takes its
// default from Definition, so a Number row must state its range, width and emptied text: the exit
// checks use them without testing. A sendCheck other than None also needs a beforeSend check in
// FieldChecks::rowOf, because passesBeforeSend calls it unconditionally. Factory and emptied
// values are already in the modem's digits, such as "00000" for the port's width of 5.
constexpr Definition kSettings[] = {
    {
        .setting = Setting::Dns,
        .key = "dns",
        .kind = Kind::Choice,
        .caption = u"DNS",
        .hint = u"Ativa ou desativa o DNS",
        .query = "AT+DNS?",
        .write = "AT+DNS=",
        .replyWidth = 1,
        .factoryValue = u"0",
        .entries = kDnsEntries,
        // The group keeps an item selected from the window's start; were it
        // ever without one, its position would go out as it is.
        .noneWire = u"-1",
        .unlisted = Unlisted::KeepsChoice,
        .profileForm = ProfileForm::YesNo,
        .yesEntry = 1,
        .receivedLine = u"DNS recebido: ",
        .receiveErrorLine = u"Erro ao receber DNS!",
        .receiveFailure = u"Falha ao receber DNS. Tente novamente",
        .sentLine = u"DNS enviado com sucesso!",
        .sendErrorLine = u"Erro ao enviar DNS!",
        .sendFailure = u"Falha ao enviar DNS. Tente novamente",
    },
    {
        .setting = Setting::Server,
        .key = "server",
        .kind = Kind::Text,
        .caption = u"IP ou nome do servidor",
        .hint = u"Configura o ip ou nome do servidor",
        .query = "AT+SERV?",
        .write = "AT+SERV=",
        .replyWidth = 0,
        .factoryValue = u"000.000.000.000",
        // Each character takes some 10 ms on the wire; a longer text than a
        // host name can be would only keep the modem busy for minutes.
        .maxLength = 253,
        .sendCheck = SendCheck::BeforeAndAfter,
        .receivedLine = u"Servidor recebido: ",
        .receiveErrorLine = u"Erro ao receber Servidor!",
        .receiveFailure = u"Falha ao receber Servidor. Tente novamente",
        .sentLine = u"Servidor enviado com sucesso!",
        .sendErrorLine = u"Erro ao enviar Servidor!",
        .sendFailure = u"Falha ao enviar Servidor. Tente noavmente",
        .invalidValueFailure = u"Falha ao enviar Servidor: IP Inválido!",
    },
    {
        .setting = Setting::Port,
        .key = "port",
        .kind = Kind::Number,
        .caption = u"Porta",
        .hint = u"Campo do número da porta de conexão liberada",
        .query = "AT+PORT?",
        .write = "AT+PORT=",
        .replyWidth = 5,
        .replyTrimmed = true,
        .argumentTrimmed = true,
        .factoryValue = u"00000",
        .range = Range{0, 65535},
        .width = 5,
        .emptied = u"00000",
        .receivedLine = u"Porta recebida: ",
        .receiveErrorLine = u"Erro ao receber Porta!",
        .receiveFailure = u"Falha ao receber Porta. Tente novamente",
        .sentLine = u"Porta enviada com sucesso!",
        .sendErrorLine = u"Erro ao enviar Porta!",
        .sendFailure = u"Falha ao enviar Porta. Tente novamente",
    },
    {
        .setting = Setting::Operator,
        .key = "operator",
        .kind = Kind::Choice,
        .caption = u"Operadora",
        .hint = u"Configura a operadora selecionada.",
        .query = "AT+OPER?",
        .write = "AT+OPER=",
        .replyWidth = 1,
        .factoryValue = u"4",
        .entries = kOperatorEntries,
        .noneWire = u"0",
        .unlisted = Unlisted::ClearsChoice,
        .profileForm = ProfileForm::NumberOrName,
        .range = Range{1, 7},
        // The modem needs an operator; "4 - Oi" stands in.
        .emptied = u"4",
        .receivedLine = u"Operadora recebida: ",
        .receiveErrorLine = u"Erro ao receber Operadora!",
        .receiveFailure = u"Falha ao receber Operadora. Tente novamente",
        .sentLine = u"Operadora enviada com sucesso!",
        .sendErrorLine = u"Erro ao enviar Operadora!",
        .sendFailure = u"Falha ao enviar Operadora. Tente novamente",
    },
    {
        .setting = Setting::Confirmation,
        .key = "confirmation",
        .kind = Kind::Choice,
        .caption = u"Confirmar conexão",
        .query = "AT+INIC?",
        .write = "AT+INIC=",
        .replyWidth = 1,
        .factoryValue = u"D",
        .entries = kConfirmationEntries,
        // Neither button selected goes out as "Habilitado".
        .noneWire = u"H",
        .unlisted = Unlisted::KeepsChoice,
        .profileForm = ProfileForm::YesNo,
        .yesEntry = 1,
        .yesLetter = u'h',
        .noLetter = u'd',
        .receivedLine = u"Confirmar conexão recebida: ",
        .receiveErrorLine = u"Erro ao receber status de Confirmar conexão!",
        .receiveFailure = u"Falha ao receber status de Confirmar conexão. Tente novamente",
        .sentLine = u"Confirmar conexão enviada com sucesso!",
        .sendErrorLine = u"Erro ao enviar Confirmar Conexão!",
        .sendFailure = u"Falha ao enviar Confirmar conexão. Tente novamente",
    },
    {
        .setting = Setting::Idle,
        .key = "idle",
        .kind = Kind::Number,
        .caption = u"Checagem de conexão",
        .hint = u"Configura o tempo de checagem de status da conexão, caso não haja tráfego de "
                u"dados (05 à 99 minutos)",
        .query = "AT+OC?",
        .write = "AT+OC=",
        .replyWidth = 2,
        .argumentTrimmed = true,
        .factoryValue = u"15",
        .range = Range{5, 99},
        .width = 2,
        .emptied = u"05",
        .sendCheck = SendCheck::Before,
        .sendPauseMs = 200,
        .refusalEndsQuietly = true,
        .receivedLine = u"Checagem de conexão recebida: ",
        .receiveErrorLine = u"Erro ao receber Checagem de conexão!",
        .receiveFailure = u"Falha ao receber Checagem de conexão. Tente novamente",
        .sentLine = u"Checagem de conexão enviada com sucesso!",
        .sendErrorLine = u"Erro ao enviar Checagem de conexão!",
        .sendFailure = u"Falha ao enviar Checagem de conexão. Tente novamente",
        .formatErrorLine = u"Erro de formatação da Checagem de conexão!",
    },
    {
        .setting = Setting::Signal,
        .key = "signal",
        .kind = Kind::Number,
        .caption = u"Qualidade mínima do sinal",
        // The hint's lines break where the window has always broken them.
        .hint = u"Se a qualidade do sinal da operadora for inferior ao valor configurado, \ro "
                u"modem fará retentativas de checagem de sinal da operadora até\r que encontre "
                u"uma qualidade superior. (05 à 35 )",
        .query = "AT+SINAL?",
        .write = "AT+SINAL=",
        .replyWidth = 2,
        .factoryValue = u"10",
        .range = Range{5, 35},
        .width = 2,
        .emptied = u"05",
        .sendCheck = SendCheck::BeforeAndAfter,
        .sendPauseMs = 200,
        .receivedLine = u"Qualidade mínima do sinal recebida: ",
        .receiveErrorLine = u"Erro ao receber Qualidade Mínima do Sinal!",
        .receiveFailure = u"Falha ao receber Qualidade mínima do sinal. Tente novamente",
        .sentLine = u"Qualidade mínima do sinal enviado com sucesso!",
        .sendErrorLine = u"Erro ao enviar Qualidade mínima do sinal!",
        .sendFailure = u"Falha ao enviar Qualidade mínima do sinal. Tente novamente",
        .formatErrorLine = u"Erro de formatação da Qualidade mínima do sinal!",
    },
};

// Define indexes without looking at the row it gets, so this is what guarantees the match. With
// Server and Port swapped, row 1 would name Port instead of Server and the build would stop.
static_assert(OneRowEach(kSettings));

} // namespace

// The reference points into the constant table and stays valid for the whole run. The setting must
// be one of the enum's own values, as the index is not tested.
const Definition &Define(Setting setting)
{
    return kSettings[IndexOf(setting)];
}

// Builds a new list on each call, so a caller may change its copy freely. The order is the
// table's, which the assertion above ties to the enum's.
QList<Setting> All()
{
    QList<Setting> all;
    for (const Definition &definition : kSettings)
        all << definition.setting;
    return all;
}

// Keys come out in the order of the list given, repeats included: Port then Dns gives "port, dns".
// An empty list gives an empty text.
QString KeyList(const QList<Setting> &settings)
{
    QStringList keys;
    for (const Setting setting : settings)
        keys << QLatin1String(Define(setting).key);
    return keys.join(QStringLiteral(", "));
}

// The match is exact, with case and blanks counting: "dns" finds its row, while "DNS" or "dns "
// finds none.
std::optional<Setting> ForKey(const QString &key)
{
    for (const Definition &definition : kSettings)
        if (key == QLatin1String(definition.key))
            return definition.setting;
    return std::nullopt;
}

// The captions' positions are the ones EntryFor returns and ChoiceWire takes, so a list filled
// from them can pass its index on unchanged. A setting that is no choice has no entries and gives
// an empty list.
QStringList EntryCaptions(Setting setting)
{
    QStringList captions;
    for (const Entry &entry : Define(setting).entries)
        captions << QString::fromUtf16(entry.caption);
    return captions;
}

// By number, "04" for the operator converts to 4 and matches the entry "4" at position 3. By text,
// "h" for the confirmation matches nothing, because the entry is "H". A text that is no number and
// a number without an entry both come back unset, so a caller that treats them differently must
// convert the text itself.
std::optional<int> EntryFor(Setting setting, const QString &wire)
{
    const Definition &definition = Define(setting);
    // A list whose unlisted numbers clear it names its entries by number.
    const bool byNumber = definition.unlisted == Unlisted::ClearsChoice;
    const std::optional<qint32> number = byNumber ? StrToIntStrict(wire) : std::nullopt;
    // Two unset optionals compare equal, so a text that failed to convert must not reach the
    // comparison in the loop.
    if (byNumber && !number)
        return std::nullopt;
    for (int i = 0; i < int(definition.entries.size()); ++i) {
        const QString entry = QString::fromUtf16(definition.entries[i].wire);
        if (byNumber ? StrToIntStrict(entry) == number : entry == wire)
            return i;
    }
    return std::nullopt;
}

// The reverse of EntryFor: operator position 3 gives "4". Any index outside the list, not just -1,
// gives the row's noneWire, which is "0" for the operator but "H" for the confirmation.
QString ChoiceWire(Setting setting, int index)
{
    const Definition &definition = Define(setting);
    if (index >= 0 && index < int(definition.entries.size()))
        return QString::fromUtf16(definition.entries[index].wire);
    return QString::fromUtf16(definition.noneWire);
}

// Gives 5 for the port and 2 for the idle and signal fields. The server gives 0 despite its
// maxLength of 253, which limits profiles and not typing.
int TypingLimit(Setting setting)
{
    const Definition &definition = Define(setting);
    return definition.kind == Kind::Number ? definition.width : 0;
}

// The setting must have a range: value() throws std::bad_optional_access for Dns, Server and
// Confirmation.
QString OutOfRangeMessage(Setting setting)
{
    const Range range = Define(setting).range.value();
    // Two is the least width, not a cut: 5 becomes "05", 35 stays "35" and a longer number keeps
    // all its digits.
    const auto twoDigits = [](int n) {
        return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    return QStringLiteral("Número Inválido (") + twoDigits(range.lowest) + QStringLiteral(" à ") +
           twoDigits(range.highest) + QStringLiteral(")!");
}

} // namespace settings
