/*
 * Turns bytes sent to the simulated modem into commands and works out the answer to each.
 * CommandReader::take() collects bytes up to a carriage return; a finished command can then go to
 * BuiltinReply(), which treats it as a clear, a report, a query or a write. Field() maps a word to
 * its place in the settings for queries, writes and the report alike, while ValidValue() decides
 * which writes are stored. Nothing here locks, so callers that share settings between threads must
 * hold their own lock.
 */
#include "modemgrammar.h"

namespace
{

const QByteArray Ok = "OK\r\n";
const QByteArray Error = "ERROR\r\n";

// True for an empty value as well, so the callers check the length themselves.
bool AllDigits(const QByteArray &value)
{
    for (const char c : value) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The values the modem accepts for each setting; anything else it refuses.
bool ValidValue(const QByteArray &word, const QByteArray &value)
{
    if (word == "DNS")
        return value == "0" || value == "1";
    if (word == "SERV")
        return !value.isEmpty();
    if (word == "PORT")
        return !value.isEmpty() && value.size() <= 5 && AllDigits(value);
    if (word == "OPER")
        return value.size() == 1 && value.at(0) >= '0' && value.at(0) <= '7';
    if (word == "INIC")
        return value == "H" || value == "D";
    if (word == "OC" || word == "SINAL")
        return value.size() == 2 && AllDigits(value);
    return false;
}

// The setting behind a command word, or nullptr for an unknown word.
QByteArray *Field(ModemSettings &settings, const QByteArray &word)
{
    if (word == "DNS")
        return &settings.dns;
    if (word == "SERV")
        return &settings.serv;
    if (word == "PORT")
        return &settings.port;
    if (word == "OPER")
        return &settings.oper;
    if (word == "INIC")
        return &settings.inic;
    if (word == "OC")
        return &settings.oc;
    if (word == "SINAL")
        return &settings.sinal;
    return nullptr;
}

const char *const Words[] = {"DNS", "SERV", "PORT", "OPER", "INIC", "OC", "SINAL"};

QByteArray ConfigReport(const ModemSettings &settings)
{
    QByteArray report = "\r\nCONFIGURACOES\r\n";
    // Field() wants mutable settings, hence the copy. Its result is dereferenced unchecked, so a
    // word added to Words must be known to Field() too.
    ModemSettings copy = settings;
    for (const char *word : Words)
        report += QByteArray(word) + ": " + *Field(copy, word) + "\r\n";
    report += "\r\n>";
    return report;
}

} // namespace

std::optional<QByteArray> CommandReader::take(char c)
{
    if (c == '\r') {
        // A carriage return on its own completes an empty command, which BuiltinReply() answers
        // with ERROR.
        const QByteArray command = m_command;
        m_command.clear();
        return command;
    }
    // Line ends and padding between commands mean nothing.
    if ((c == '\n' || c == '\0') && m_command.isEmpty())
        return std::nullopt;
    m_command.append(c);
    return std::nullopt;
}

QByteArray BuiltinReply(ModemSettings &settings, const QByteArray &command)
{
    if (command == "AT+CLEAR") {
        settings = ModemSettings{};
        return Ok;
    }
    if (command == "AT+CONFIG?")
        return ConfigReport(settings);
    if (!command.startsWith("AT+"))
        return Error;

    const QByteArray body = command.mid(3);
    // Tested before the equals sign: "AT+SERV=a?" counts as a query for the unknown word "SERV=a"
    // and gets ERROR.
    if (body.endsWith('?')) {
        const QByteArray word = body.chopped(1);
        if (const QByteArray *value = Field(settings, word))
            return Ok + "+" + word + ": " + *value + "\r\n";
        return Error;
    }
    // The first equals sign splits, so "SERV=a=b" stores "a=b".
    const qsizetype equals = body.indexOf('=');
    if (equals < 0)
        return Error;
    const QByteArray word = body.left(equals);
    const QByteArray value = body.mid(equals + 1);
    QByteArray *field = Field(settings, word);
    if (!field || !ValidValue(word, value))
        return Error;
    *field = value;
    return Ok;
}
