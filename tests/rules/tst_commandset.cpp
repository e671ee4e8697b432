/*
 * Pins down, table by table, how settings become AT command bytes and how the text that comes back
 * is trimmed, cut up and judged. A slot ending in _data fills a table, and Qt Test then runs the
 * slot of the same name once for each row, which fetches its columns by name and type. The tables
 * go from the raw pieces, such as trimming, finding OK and cutting out a value, to the verdicts of
 * JudgeReply and JudgeQueryReply that depend on a whole reply. The slots share no state, so none
 * relies on another having run.
 */
#include "rules/commandset.h"
#include "rules/replyverdict.h"

#include <QTest>

// Test columns travel through Qt's metatype system, so the enums used as column types are declared
// to it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(settings::Setting)
Q_DECLARE_METATYPE(cmd::QueryAnswer::Kind)
Q_DECLARE_METATYPE(cmd::ReplyVerdict)

class TestCommandSet : public QObject
{
    Q_OBJECT

private slots:
    void operatorNames();

    void builders_data();
    void builders();

    void trimControls_data();
    void trimControls();

    void isAcknowledged_data();
    void isAcknowledged();

    void endsWithOk_data();
    void endsWithOk();

    void extraction_data();
    void extraction();
    void replyValue_data();
    void replyValue();
    void entryFor_data();
    void entryFor();

    void hasBanner_data();
    void hasBanner();

    void acknowledgement_data();
    void acknowledgement();

    void replyVerdict_data();
    void replyVerdict();

    void queryReply_data();
    void queryReply();
};

// Joins two pieces around a zero character. A single literal would not do: fromLatin1 on a plain
// char pointer stops at the first zero and would lose the rest.
static QString withZero(const char *before, const char *after)
{
    return QString::fromLatin1(before) + QChar(0) + QString::fromLatin1(after);
}

// The order matters as much as the text: a caption's place in the list is the entry index used
// elsewhere, so entry 2 is "3 - Claro" and is sent as 3.
void TestCommandSet::operatorNames()
{
    const QStringList expected{
        QStringLiteral("1 - Amazônia Celular"),
        QStringLiteral("2 - Brasil Telecom"),
        QStringLiteral("3 - Claro"),
        QStringLiteral("4 - Oi"),
        QStringLiteral("5 - Telemig"),
        QStringLiteral("6 - Tim"),
        QStringLiteral("7 - Vivo"),
    };
    QCOMPARE(settings::EntryCaptions(settings::Setting::Operator), expected);
}

// The commands are built while the table is being filled, so the built column already holds the
// result of WriteCommand and builders() has only to compare.
void TestCommandSet::builders_data()
{
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("expected");
    using settings::Setting;
    // For settings chosen from a list. The designated initializer sets the entry and leaves the
    // other fields at their defaults.
    const auto entry = [](Setting setting, int index) {
        return cmd::WriteCommand(setting, {.entry = index});
    };
    // For settings that are typed in. Plain literals passed here turn into a QString on the way.
    const auto text = [](Setting setting, const QString &text) {
        return cmd::WriteCommand(setting, {.text = text});
    };

    QTest::newRow("dns off") << entry(Setting::Dns, 0) << QByteArray("AT+DNS=0");
    QTest::newRow("dns on") << entry(Setting::Dns, 1) << QByteArray("AT+DNS=1");

    // The server goes out exactly as typed, with its blanks and even the carriage return, unlike
    // the port below.
    QTest::newRow("server untrimmed")
        << text(Setting::Server, " 10.0.0.1 \r") << QByteArray("AT+SERV= 10.0.0.1 \r");
    // An empty text still makes a whole command, with nothing after the equals sign.
    QTest::newRow("server empty") << text(Setting::Server, QString()) << QByteArray("AT+SERV=");
    // One byte for each character, in Latin-1: é becomes the single byte E9, not the two of UTF-8.
    QTest::newRow("server latin-1 byte")
        << text(Setting::Server, QStringLiteral("sé.br")) << QByteArray("AT+SERV=s\xe9.br");
    // The euro sign has no place in Latin-1, so it goes out as a question mark instead of failing
    // the command.
    QTest::newRow("server beyond latin-1")
        << text(Setting::Server, QStringLiteral("a€b")) << QByteArray("AT+SERV=a?b");

    // Trimming takes blanks, tabs and line ends from both ends only. The digits stay text, so the
    // leading zeros survive.
    QTest::newRow("port trimmed") << text(Setting::Port, " \t00080\r\n")
                                  << QByteArray("AT+PORT=00080");
    QTest::newRow("port inner blank kept")
        << text(Setting::Port, " 1 2 ") << QByteArray("AT+PORT=1 2");
    // The value is not checked as a number here: the sign and the zeros pass through unchanged.
    QTest::newRow("port negative") << text(Setting::Port, "-00005") << QByteArray("AT+PORT=-00005");

    // Entries count from 0 and operators from 1, so the number sent is the entry plus one. No
    // choice, -1, thus comes out as 0, and the last entry, 6, as 7.
    QTest::newRow("operator none") << entry(Setting::Operator, -1) << QByteArray("AT+OPER=0");
    QTest::newRow("operator first") << entry(Setting::Operator, 0) << QByteArray("AT+OPER=1");
    QTest::newRow("operator last") << entry(Setting::Operator, 6) << QByteArray("AT+OPER=7");

    // The entries in the buttons' order: "Desabilitado", "Habilitado".
    QTest::newRow("confirm disabled") << entry(Setting::Confirmation, 0) << QByteArray("AT+INIC=D");
    QTest::newRow("confirm enabled or none")
        << entry(Setting::Confirmation, 1) << QByteArray("AT+INIC=H");
    // Only entry 0 gives D. No choice at all, -1, gives the same H as entry 1.
    QTest::newRow("confirm none") << entry(Setting::Confirmation, -1) << QByteArray("AT+INIC=H");

    // The idle time is trimmed like the port, but the signal value in the next row keeps its
    // leading blank.
    QTest::newRow("idle trimmed") << text(Setting::Idle, "\r07 ") << QByteArray("AT+OC=07");
    QTest::newRow("signal untrimmed") << text(Setting::Signal, " 5") << QByteArray("AT+SINAL= 5");
    QTest::newRow("signal plain") << text(Setting::Signal, "35") << QByteArray("AT+SINAL=35");
}

void TestCommandSet::builders()
{
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, expected);
    QCOMPARE(built, expected);
}

// Characters up to and including the blank are cut from both ends, and those in between stay, as
// the blank in "abc d" shows.
void TestCommandSet::trimControls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");

    QTest::newRow("blanks and line ends") << " \t\r\nabc d\r\n"
                                          << "abc d";
    // The zero character counts as a control and is cut like the rest; it does not end the string.
    QTest::newRow("zero character") << withZero("", "12") << "12";
    QTest::newRow("only controls") << "\r\n \x01"
                                   << "";
    QTest::newRow("empty") << ""
                           << "";
    // DEL, 7F, lies above the blank and so stays, although it is a control character too.
    QTest::newRow("del kept") << QString("x") + QChar(0x7f) << QString("x") + QChar(0x7f);
    // QString::trimmed() would remove the no-break space, so it cannot replace TrimControls.
    QTest::newRow("no-break space kept")
        << QString(QChar(0xa0)) + "1" << QString(QChar(0xa0)) + "1";
}

void TestCommandSet::trimControls()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(cmd::TrimControls(text), trimmed);
}

// The loosest test for OK: the two capitals side by side anywhere in the reply, even within a
// word. IsAcknowledgement, further down, wants them alone on a line.
void TestCommandSet::isAcknowledged_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("acknowledged");

    QTest::newRow("ok at end") << "AT+DNS=1\r\nOK\r\n" << true;
    QTest::newRow("ok before value") << "OK +SERV: host\r\n" << true;
    QTest::newRow("ok inside word") << "BOOKED" << true;
    QTest::newRow("value without ok") << "+DNS: 1\r\n" << false;
    QTest::newRow("lower case") << "ok\r\n" << false;
    QTest::newRow("mixed case") << "Ok oK\r\n" << false;
    QTest::newRow("split letters") << "O K" << false;
    // The search has to go past a zero character instead of stopping there.
    QTest::newRow("after zero character") << withZero("x", "OK") << true;
    QTest::newRow("empty") << "" << false;
}

void TestCommandSet::isAcknowledged()
{
    QFETCH(QString, reply);
    QFETCH(bool, acknowledged);
    QCOMPARE(cmd::IsAcknowledged(reply), acknowledged);
}

// Here OK must be the fourth and third bytes from the end. The last two may be anything, so the
// position decides and not the line end.
void TestCommandSet::endsWithOk_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");

    QTest::newRow("exactly four bytes") << QByteArray("OK\r\n") << true;
    // The length is given because the literal contains a zero byte, at which the plain constructor
    // would stop. Of the 6 bytes, OK takes places 2 and 3, leaving exactly two after it.
    QTest::newRow("any two closing bytes") << QByteArray("xxOK\0\xff", 6) << true;
    QTest::newRow("three bytes") << QByteArray("OK\r") << false;
    QTest::newRow("one byte after") << QByteArray("xxOK\r") << false;
    // With five bytes, the pair looked at starts at place 1 and is K and a carriage return, so the
    // OK at the start does not count.
    QTest::newRow("three bytes after") << QByteArray("OK\r\n\r") << false;
    QTest::newRow("ok earlier only") << QByteArray("OK\r\n+DNS: 1\r\n") << false;
    QTest::newRow("lower case") << QByteArray("ok\r\n") << false;
    QTest::newRow("reversed") << QByteArray("KO\r\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestCommandSet::endsWithOk()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    QCOMPARE(cmd::EndsWithOk(reply), ok);
}

// One reply is cut four ways. The value starts right after the first colon and blank; the fixed
// widths take one or two characters from there, the port takes five and then trims, and the server
// takes everything but the last two characters.
void TestCommandSet::extraction_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("one");    // DNS, OPER, INIC
    QTest::addColumn<QString>("two");    // OC, SINAL
    QTest::addColumn<QString>("port");   // five, then trimmed
    QTest::addColumn<QString>("server"); // the rest less two

    QTest::newRow("server name") << "OK +SERV: exemplo.com.br\r\n"
                                 << "e"
                                 << "ex"
                                 << "exemp"
                                 << "exemplo.com.br";
    // Only the line end follows the separator, and the fixed widths return it as it is. The port
    // trims it away and the server drops it as the last two characters.
    QTest::newRow("nothing but closing pair") << "OK +SERV: \r\n"
                                              << "\r"
                                              << "\r\n"
                                              << ""
                                              << "";
    // With fewer than two characters left, the server comes out empty.
    QTest::newRow("one closing character") << "OK +SERV: \r"
                                           << "\r"
                                           << "\r"
                                           << ""
                                           << "";
    QTest::newRow("ends at separator") << "OK +SERV: "
                                       << ""
                                       << ""
                                       << ""
                                       << "";
    // Two characters taken from "1\r\n" include the carriage return, since the fixed widths do not
    // trim.
    QTest::newRow("single digit") << "OK +DNS: 1\r\n"
                                  << "1"
                                  << "1\r"
                                  << "1"
                                  << "1";
    QTest::newRow("two digits") << "OK +OC: 07\r\n"
                                << "0"
                                << "07"
                                << "07"
                                << "07";
    QTest::newRow("short port") << "OK +PORT: 80\r\n"
                                << "8"
                                << "80"
                                << "80"
                                << "80";
    QTest::newRow("full port") << "OK +PORT: 65535\r\n"
                               << "6"
                               << "65"
                               << "65535"
                               << "65535";
    QTest::newRow("port cut at five") << "OK: 123456\r\n"
                                      << "1"
                                      << "12"
                                      << "12345"
                                      << "123456";
    // The port cuts before it trims: five characters from the second blank on are " 8080", which
    // leaves "8080". The server keeps that blank.
    QTest::newRow("port leading blank") << "OK +PORT:  8080\r\n"
                                        << " "
                                        << " 8"
                                        << "8080"
                                        << " 8080";
    // Later separators belong to the value, so "B: C" comes out whole.
    QTest::newRow("first separator wins") << "A: B: C\r\n"
                                          << "B"
                                          << "B:"
                                          << "B: C"
                                          << "B: C";
    QTest::newRow("separator at start") << ": 42\r\n"
                                        << "4"
                                        << "42"
                                        << "42"
                                        << "42";
    // Without a separator the value starts at the second character, which is what a search result
    // of -1 plus the separator's length of 2 comes to. From "OKxyz" that leaves "Kxyz", and the
    // server then loses the last two.
    QTest::newRow("no separator") << "OKxyz"
                                  << "K"
                                  << "Kx"
                                  << "Kxyz"
                                  << "Kx";
    // A colon with no blank after it is no separator, so this is cut like the row above.
    QTest::newRow("colon without blank") << "OK:1\r\n"
                                         << "K"
                                         << "K:"
                                         << "K:1"
                                         << "K:1";
    // The start at the second character lies at the very end of the text here, and the result must
    // be empty.
    QTest::newRow("lone character") << "O"
                                    << ""
                                    << ""
                                    << ""
                                    << "";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << ""
                           << "";
    // The zero character counts as one character of the value: two characters are "a" and the
    // zero, and five take in the line end, which the port then trims.
    QTest::newRow("zero character kept") << withZero("OK: a", "b\r\n") << "a" << withZero("a", "")
                                         << withZero("a", "b") << withZero("a", "b");
}

void TestCommandSet::extraction()
{
    QFETCH(QString, reply);
    QFETCH(QString, one);
    QFETCH(QString, two);
    QFETCH(QString, port);
    QFETCH(QString, server);

    QCOMPARE(cmd::ExtractFixed(reply, 1), one);
    QCOMPARE(cmd::ExtractFixed(reply, 2), two);
    QCOMPARE(cmd::ExtractPort(reply), port);
    QCOMPARE(cmd::ExtractServer(reply), server);
}

// Each setting takes its value out of a reply as its row says: its width,
// and whether it is trimmed.
void TestCommandSet::replyValue_data()
{
    using settings::Setting;
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("value");

    QTest::newRow("dns") << Setting::Dns << "OK\r\n+DNS: 1\r\n"
                         << "1";
    QTest::newRow("server, all but the end") << Setting::Server << "OK\r\n+SERV: 10.0.0.1\r\n"
                                             << "10.0.0.1";
    QTest::newRow("port") << Setting::Port << "OK\r\n+PORT: 08080\r\n"
                          << "08080";
    QTest::newRow("short port, trimmed") << Setting::Port << "OK\r\n+PORT: 808\r\n"
                                         << "808";
    QTest::newRow("operator") << Setting::Operator << "OK\r\n+OPER: 3\r\n"
                              << "3";
    QTest::newRow("confirmation") << Setting::Confirmation << "OK\r\n+INIC: H\r\n"
                                  << "H";
    QTest::newRow("idle") << Setting::Idle << "OK\r\n+OC: 15\r\n"
                          << "15";
    // The width of two reaches into the line end when only one digit came. Callers get "7\r" and
    // have to trim it themselves.
    QTest::newRow("short idle, untrimmed") << Setting::Idle << "OK\r\n+OC: 7\r\n"
                                           << "7\r";
    QTest::newRow("signal") << Setting::Signal << "OK\r\n+SINAL: 10\r\n"
                            << "10";
}

void TestCommandSet::replyValue()
{
    QFETCH(settings::Setting, setting);
    QFETCH(QString, reply);
    QFETCH(QString, value);
    QCOMPARE(cmd::ReplyValue(setting, reply), value);
}

// The entry a value names: by its exact text, or, in the operator list, by
// its number.
void TestCommandSet::entryFor_data()
{
    using settings::Setting;
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<QString>("wire");
    QTest::addColumn<int>("entry"); // -1 for none

    QTest::newRow("dns off") << Setting::Dns << "0" << 0;
    QTest::newRow("dns on") << Setting::Dns << "1" << 1;
    QTest::newRow("dns, another digit") << Setting::Dns << "2" << -1;
    // For DNS the text has to match exactly, so "01" names no entry even though its number would
    // be 1.
    QTest::newRow("dns, padded") << Setting::Dns << "01" << -1;
    QTest::newRow("operator 3") << Setting::Operator << "3" << 2;
    // The operator is read as a number, so "03" and "3" both mean operator 3, which is entry 2.
    QTest::newRow("operator, padded") << Setting::Operator << "03" << 2;
    // The list ends at 7, so a number beyond it names no entry, just as text that is no number
    // does.
    QTest::newRow("operator 8") << Setting::Operator << "8" << -1;
    QTest::newRow("operator, no number") << Setting::Operator << "x" << -1;
    QTest::newRow("confirmation D") << Setting::Confirmation << "D" << 0;
    QTest::newRow("confirmation H") << Setting::Confirmation << "H" << 1;
    QTest::newRow("confirmation, lower case") << Setting::Confirmation << "h" << -1;
}

void TestCommandSet::entryFor()
{
    QFETCH(settings::Setting, setting);
    QFETCH(QString, wire);
    QFETCH(int, entry);
    // EntryFor gives an optional. An empty one becomes -1 so that the table can hold it in an int
    // column.
    QCOMPARE(settings::EntryFor(setting, wire).value_or(-1), entry);
}

// The banner is the unaccented word in capitals, found anywhere in the reply; other case, accents
// or a missing last letter do not match.
void TestCommandSet::hasBanner_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("banner");

    QTest::newRow("report") << "AT+CONFIG?\r\n=== CONFIGURACOES ===\r\nDNS: 0\r\n" << true;
    QTest::newRow("lower case") << "configuracoes" << false;
    QTest::newRow("accented") << QStringLiteral("CONFIGURAÇÕES") << false;
    QTest::newRow("cut short") << "CONFIGURACOE" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCommandSet::hasBanner()
{
    QFETCH(QString, reply);
    QFETCH(bool, banner);
    QCOMPARE(cmd::HasBanner(reply), banner);
}

// Both questions are put to the same reply: whether it takes the command, with OK alone on a line,
// and whether a line reports an error. A reply such as NOK does neither.
void TestCommandSet::acknowledgement_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("saysError");

    QTest::newRow("OK") << "OK\r\n" << true << false;
    QTest::newRow("OK after a blank line") << "\r\nOK\r\n" << true << false;
    // Blanks around OK on its line are ignored, but any other text on that line, as in "OK 1",
    // spoils it.
    QTest::newRow("OK with blanks around") << "  OK \r\n" << true << false;
    QTest::newRow("OK, then a value") << "OK\r\n+OC: 25\r\n" << true << false;
    QTest::newRow("NOK") << "NOK\r\n" << false << false;
    QTest::newRow("OK inside a word") << "BROKEN\r\n" << false << false;
    QTest::newRow("OK with more on its line") << "OK 1\r\n" << false << false;
    QTest::newRow("lower case") << "ok\r\n" << false << false;
    QTest::newRow("ERROR") << "ERROR\r\n" << false << true;
    QTest::newRow("ERROR NOK") << "ERROR NOK\r\n" << false << true;
    // An error line outweighs OK in either order, so the reply has to be looked at to its end
    // before it counts as taken.
    QTest::newRow("ERROR, then OK") << "ERROR\r\nOK\r\n" << false << true;
    QTest::newRow("OK, then ERROR") << "OK\r\nERROR\r\n" << false << true;
    // ERROR inside a value, after a label, is data and not a report: a server may have it in its
    // name.
    QTest::newRow("a value that says ERROR") << "OK\r\n+SERV: ERROR.example\r\n" << true << false;
    QTest::newRow("nothing") << "" << false << false;
}

void TestCommandSet::acknowledgement()
{
    QFETCH(QString, reply);
    QFETCH(bool, taken);
    QFETCH(bool, saysError);
    QCOMPARE(cmd::IsAcknowledgement(reply), taken);
    QCOMPARE(cmd::SaysError(reply), saysError);
}

// Three outcomes: an accepted command, a reply with nothing in it once controls are trimmed, and
// anything else, which counts as refused.
void TestCommandSet::replyVerdict_data()
{
    using V = cmd::ReplyVerdict;
    QTest::addColumn<QString>("reply");
    QTest::addColumn<V>("verdict");

    QTest::newRow("OK") << "OK\r\n" << V::Acknowledged;
    QTest::newRow("OK, then a value") << "OK\r\n+OC: 25\r\n" << V::Acknowledged;
    QTest::newRow("nothing") << "" << V::NoAnswer;
    QTest::newRow("line ends only") << "\r\n\r\n" << V::NoAnswer;
    // An escape character is a control too, so line noise of this kind counts as silence and not
    // as a refusal.
    QTest::newRow("blanks and controls only") << " \t\r\n\x1b" << V::NoAnswer;
    QTest::newRow("NOK") << "NOK\r\n" << V::Refused;
    QTest::newRow("ERROR") << "ERROR\r\n" << V::Refused;
    QTest::newRow("ERROR, then OK") << "ERROR\r\nOK\r\n" << V::Refused;
    // A value alone is no acknowledgement; without an OK line the command counts as refused.
    QTest::newRow("a value without OK") << "+OC: 25\r\n" << V::Refused;
}

void TestCommandSet::replyVerdict()
{
    QFETCH(QString, reply);
    // The table calls this type V, but QFETCH compares the types themselves and not their names,
    // so the full name fits.
    QFETCH(cmd::ReplyVerdict, verdict);
    QCOMPARE(cmd::JudgeReply(reply), verdict);
}

// The questions come in order: whether the reply is acknowledged, whether it has a colon and
// blank, and whether the label before them belongs to the setting asked for. Only then is there a
// value; label is filled only for a wrong one.
void TestCommandSet::queryReply_data()
{
    using Kind = cmd::QueryAnswer::Kind;
    using settings::Setting;
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("label");

    QTest::newRow("idle") << Setting::Idle << "OK\r\n+OC: 25\r\n"
                          << Kind::Value << "25"
                          << "";
    QTest::newRow("label without +") << Setting::Idle << "OK\r\nOC: 25\r\n"
                                     << Kind::Value << "25"
                                     << "";
    // OK may come after the value, but the value then runs on into it: everything after the
    // separator except the last two characters is "1\r\nOK". The single-character width that
    // ReplyValue uses for DNS does not apply here.
    QTest::newRow("value before OK") << Setting::Dns << "+DNS: 1\r\nOK\r\n"
                                     << Kind::Value << "1\r\nOK"
                                     << "";
    // The port is trimmed here as well, so the second blank disappears.
    QTest::newRow("port trimmed") << Setting::Port << "OK\r\n+PORT:  8080\r\n"
                                  << Kind::Value << "8080"
                                  << "";
    QTest::newRow("whole server") << Setting::Server << "OK\r\n+SERV: a.b: c\r\n"
                                  << Kind::Value << "a.b: c"
                                  << "";
    QTest::newRow("another setting's label") << Setting::Idle << "OK\r\nSINAL: 45\r\n"
                                             << Kind::OtherLabel << ""
                                             << "SINAL";
    // The label is compared whole, so ending in OC is not enough. It is handed back as received,
    // plus sign included.
    QTest::newRow("label that only ends like it") << Setting::Idle << "OK\r\n+XOC: 45\r\n"
                                                  << Kind::OtherLabel << ""
                                                  << "+XOC";
    // An empty label is still a wrong one, so the kind alone tells this case from a reply without
    // a value.
    QTest::newRow("no label") << Setting::Idle << "OK\r\n: 45\r\n"
                              << Kind::OtherLabel << ""
                              << "";
    QTest::newRow("OK alone") << Setting::Idle << "OK\r\n"
                              << Kind::NoValue << ""
                              << "";
    // Without the blank there is no separator, so the 45 is not taken as a value.
    QTest::newRow("OK with a colon but no blank") << Setting::Idle << "OK\r\n+OC:45\r\n"
                                                  << Kind::NoValue << ""
                                                  << "";
    QTest::newRow("OK, then ERROR") << Setting::Idle << "OK\r\nERROR\r\n"
                                    << Kind::Refused << ""
                                    << "";
    // The missing acknowledgement decides first: a matching label and a readable value do not
    // rescue the reply.
    QTest::newRow("NOK with a value") << Setting::Idle << "NOK\r\n+OC: 25\r\n"
                                      << Kind::Refused << ""
                                      << "";
    // Silence is Refused here, while JudgeReply has NoAnswer for it; a caller that must tell them
    // apart cannot do so from this kind alone.
    QTest::newRow("silence") << Setting::Idle << "" << Kind::Refused << ""
                             << "";
}

void TestCommandSet::queryReply()
{
    QFETCH(settings::Setting, setting);
    QFETCH(QString, reply);
    QFETCH(cmd::QueryAnswer::Kind, kind);
    QFETCH(QString, value);
    QFETCH(QString, label);
    // Judged once, so kind, value and label are all checked on the same answer.
    const cmd::QueryAnswer answer = cmd::JudgeQueryReply(setting, reply);
    QCOMPARE(answer.kind, kind);
    QCOMPARE(answer.value, value);
    QCOMPARE(answer.label, label);
}

QTEST_GUILESS_MAIN(TestCommandSet)
#include "tst_commandset.moc"
