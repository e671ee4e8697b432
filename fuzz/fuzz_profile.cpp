// The profile reader and its checks over any bytes, and the judgement of
// modem replies the command-line tool makes. Whatever the checks accept
// must be a value the modem can be sent as it stands, and a profile written
// from accepted values must read back to the same values.

#include "text/modemtext.h"
#include "text/orderedjson.h"
#include "profile/profile.h"
#include "input.h"
#include "rules/commandset.h"
#include "rules/replyverdict.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringDecoder>
#include <cstdio>
#include <cstdlib>

namespace
{

[[noreturn]] void Fail(const char *what, const QString &text)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, qPrintable(text));
    std::abort();
}

bool Digits(const QString &text, int count)
{
    if (text.size() != count)
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

void CheckAccepted(cli::Setting setting, const QString &wire, bool dnsOff)
{
    using cli::Setting;
    switch (setting) {
    case Setting::Dns:
        if (wire != u"0" && wire != u"1")
            Fail("dns accepted as", wire);
        return;
    case Setting::Server:
        if (wire.trimmed().isEmpty() || wire.size() > settings::Define(Setting::Server).maxLength)
            Fail("server of that length accepted", wire);
        for (const QChar c : wire)
            if (c.unicode() < 32 || c.unicode() == 127 ||
                (c.unicode() >= 0x80 && c.unicode() <= 0x9f) || c.unicode() > 0xff)
                Fail("server with a character the line cannot carry", wire);
        if (dnsOff) {
            const QStringList pieces = wire.split(u'.');
            if (pieces.size() != 4)
                Fail("address without four pieces accepted with DNS off", wire);
            for (const QString &piece : pieces) {
                bool ok = false;
                const int n = piece.toInt(&ok);
                if (!ok || n < 0 || n > 255 || QString::number(n) != piece)
                    Fail("address piece accepted with DNS off", wire);
            }
        }
        return;
    case Setting::Port:
        if (!Digits(wire, 5) || wire.toInt() > 65535)
            Fail("port accepted as", wire);
        return;
    case Setting::Operator:
        if (!Digits(wire, 1) || wire.toInt() < 1 || wire.toInt() > 7)
            Fail("operator accepted as", wire);
        return;
    case Setting::Confirmation:
        if (wire != u"H" && wire != u"D")
            Fail("confirmation accepted as", wire);
        return;
    case Setting::Idle:
        if (!Digits(wire, 2) || wire.toInt() < 5)
            Fail("idle accepted as", wire);
        return;
    case Setting::Signal:
        if (!Digits(wire, 2) || wire.toInt() < 5 || wire.toInt() > 35)
            Fail("signal accepted as", wire);
        return;
    }
}

void CheckGiven(const cli::GivenSettings &given, const QString &input)
{
    const cli::CheckedSettings checked = cli::CheckSettings(given);
    if (checked.values.size() + checked.errors.size() != given.size())
        Fail("a given value neither accepted nor refused", input);
    const bool dnsOff = checked.values.value(cli::Setting::Dns) == u"0";
    for (auto it = checked.values.cbegin(); it != checked.values.cend(); ++it)
        CheckAccepted(it.key(), it.value(), dnsOff && given.contains(cli::Setting::Dns));

    // What was accepted, written as a profile, reads back to itself.
    if (!checked.errors.isEmpty())
        return;
    const cli::ProfileParse again = cli::ParseProfile(cli::ProfileJson(checked.values));
    if (!again.errors.isEmpty())
        Fail("a written profile is refused", input);
    const cli::CheckedSettings rechecked = cli::CheckSettings(again.values);
    if (!rechecked.errors.isEmpty() || rechecked.values != checked.values)
        Fail("a written profile reads back otherwise", input);
}

void CheckReply(const QString &reply)
{
    for (const QChar c : cli::EscapeControls(reply))
        if (c.unicode() < 32 || c.unicode() == 127 || (c.unicode() >= 0x80 && c.unicode() <= 0x9f))
            Fail("a control character left in shown text", reply);
    for (const cli::Setting setting : cli::AllSettings())
        if (cmd::WholeReplyValue(setting, reply).size() > reply.size())
            Fail("a value longer than its reply", reply);
    (void)cmd::SaysError(reply);
}

// The text as a strict parser reads it back: half of a UTF-16 pair becomes
// U+FFFD, everything else stays.
QString WithPairsWhole(const QString &text)
{
    QString whole;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            whole += c;
            whole += text.at(++i);
        } else {
            whole += c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return whole;
}

// Every JSON line the tool prints is built from these pieces: a text in any
// member, key or array, in an object of ordered members, and objects and
// arrays of ordered values nested in it. The line must be one that every
// parser takes, and give the text back.
void CheckJsonLine(const QString &text)
{
    const QByteArray line = cli::OrderedJsonObject(
        cli::JsonMembers{
            {QStringLiteral("port"), text},
            {text, QJsonValue(QJsonValue::Null)},
            {QStringLiteral("details"), QJsonArray{text, 1.5, true}},
            {QStringLiteral("settings"), QJsonObject{{text, text}}},
            {QStringLiteral("nested"),
             cli::OrderedJson::object(
                 {{QStringLiteral("list"), cli::OrderedJson::array({text, 2})}, {text, text}})}},
        false);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = decoder(line);
    if (decoder.hasError())
        Fail("a JSON line that is no UTF-8", text);
    for (const QChar c : decoded) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u <= 0x9f) || u == 0x2028 || u == 0x2029)
            Fail("a control character left raw in a JSON line", text);
    }
    // An escaped half of a pair would be taken by a lenient parser alone.
    for (qsizetype at = 0; at < line.size(); ++at) {
        if (line.at(at) != '\\')
            continue;
        const QByteArray hex = line.mid(at + 2, 4).toLower();
        if (line.at(at + 1) == 'u' && hex.startsWith('d') && hex.at(1) >= '8')
            Fail("half of a UTF-16 pair escaped in a JSON line", text);
        ++at; // the escaped character
    }
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
    if (error.error != QJsonParseError::NoError)
        Fail("a JSON line that does not parse", text);
    const QString whole = WithPairsWhole(text);
    // A text that is one of the line's own keys stands twice in it.
    const QStringList keys{QStringLiteral("port"), QStringLiteral("details"),
                           QStringLiteral("settings"), QStringLiteral("nested"),
                           QStringLiteral("list")};
    if (keys.contains(whole))
        return;
    if (object.value(QStringLiteral("port")).toString() != whole ||
        object.value(QStringLiteral("details")).toArray().at(0).toString() != whole ||
        object.value(QStringLiteral("nested"))
                .toObject()
                .value(QStringLiteral("list"))
                .toArray()
                .at(0)
                .toString() != whole ||
        // Qt 6.4's own lookup misses some keys of Latin-1 text: the keys are
        // compared one by one.
        !object.keys().contains(whole))
        Fail("a JSON line that gives another text back", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString input = QString::fromUtf8(bytes);

    const cli::ProfileParse parse = cli::ParseProfile(bytes);
    if (parse.errors.isEmpty())
        CheckGiven(parse.values, input);

    // The same bytes as one --set NAME=VALUE.
    cli::GivenSettings given;
    if (cli::TakeAssignment(input, given) == cli::Assignment::Taken)
        CheckGiven(given, input);

    CheckReply(QString::fromLatin1(bytes));
    for (const QString &text : fuzzinput::Texts(data, size))
        CheckJsonLine(text);
    CheckJsonLine(input);
    return 0;
}
