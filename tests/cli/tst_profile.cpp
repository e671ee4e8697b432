// The profile of corvella-cli: what a user may give for each setting, the
// form it is sent in, and the refusals that keep a bad value from reaching
// any modem.

#include "provisioning/exitcodes.h"
#include "text/modemtext.h"
#include "profile/profile.h"
#include "rules/commandset.h"
#include "rules/replyverdict.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace cli;

Q_DECLARE_METATYPE(cli::Assignment)

namespace
{

GivenSettings Given(const char *json)
{
    const ProfileParse parse = ParseProfile(QByteArray(json));
    [&] { QVERIFY2(parse.errors.isEmpty(), qPrintable(parse.errors.join(u'\n'))); }();
    return parse.values;
}

WireSettings Factory()
{
    return {{Setting::Dns, "0"},          {Setting::Server, "000.000.000.000"},
            {Setting::Port, "00000"},     {Setting::Operator, "4"},
            {Setting::Confirmation, "D"}, {Setting::Idle, "15"},
            {Setting::Signal, "10"}};
}

} // namespace

class TestProfile : public QObject
{
    Q_OBJECT

private slots:
    void checkValue_data();
    void checkValue();

    void everyBadValueIsReported();
    void profileThatIsNoObject_data();
    void profileThatIsNoObject();

    void modemValuesFillTheGaps();
    void modemValueTheRulesRefuse();
    void serverCheckedOnceTheModemsDnsIsKnown();

    void assignment_data();
    void assignment();

    void readProfileIsAValidProfile();
    void valuesThatAreNoProfileValueStayText();

    void duplicateKeys_data();
    void duplicateKeys();
    void wholeValue_data();
    void wholeValue();
    void refusal_data();
    void refusal();
    void escapedControls_data();
    void escapedControls();
    void worseOutcome_data();
    void worseOutcome();
};

void TestProfile::checkValue_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("key");
    // Empty when the value is refused.
    QTest::addColumn<QString>("wire");
    // Part of the refusal; empty when the value is taken.
    QTest::addColumn<QString>("refusal");

    QTest::newRow("dns false") << R"({"dns": false})"
                               << "dns"
                               << "0"
                               << "";
    QTest::newRow("dns true") << R"({"dns": true})"
                              << "dns"
                              << "1"
                              << "";
    QTest::newRow("dns on") << R"({"dns": "on"})"
                            << "dns"
                            << "1"
                            << "";
    QTest::newRow("dns OFF") << R"({"dns": "OFF"})"
                             << "dns"
                             << "0"
                             << "";
    QTest::newRow("dns 1") << R"({"dns": 1})"
                           << "dns"
                           << "1"
                           << "";
    QTest::newRow("dns \"0\"") << R"({"dns": "0"})"
                               << "dns"
                               << "0"
                               << "";
    QTest::newRow("dns yes") << R"({"dns": "yes"})"
                             << "dns"
                             << ""
                             << "true ou false";
    QTest::newRow("dns 2") << R"({"dns": 2})"
                           << "dns"
                           << ""
                           << "true ou false";
    QTest::newRow("dns null") << R"({"dns": null})"
                              << "dns"
                              << ""
                              << "true ou false";

    QTest::newRow("address, leading zeros") << R"({"dns": false, "server": "192.168.001.010"})"
                                            << "server"
                                            << "192.168.1.10"
                                            << "";
    QTest::newRow("address with blanks") << R"({"dns": false, "server": "10 . 0 . 0 . 1"})"
                                         << "server"
                                         << "10.0.0.1"
                                         << "";
    QTest::newRow("factory address") << R"({"dns": false, "server": "000.000.000.000"})"
                                     << "server"
                                     << "0.0.0.0"
                                     << "";
    // The window reads an empty piece as 0; a profile says all four.
    QTest::newRow("empty last piece") << R"({"dns": false, "server": "1.2.3."})"
                                      << "server"
                                      << ""
                                      << "quatro números de 0 a 255, só algarismos";
    QTest::newRow("two dots") << R"({"dns": false, "server": "1.2.3"})"
                              << "server"
                              << ""
                              << "três pontos";
    QTest::newRow("four dots") << R"({"dns": false, "server": "1.2.3.4.5"})"
                               << "server"
                               << ""
                               << "três pontos";
    QTest::newRow("host name, DNS off") << R"({"dns": false, "server": "modem.example.org"})"
                                        << "server"
                                        << ""
                                        << "ative o DNS";
    QTest::newRow("letter in an address") << R"({"dns": false, "server": "10.0.0.1a"})"
                                          << "server"
                                          << ""
                                          << "ative o DNS";
    QTest::newRow("piece beyond 255") << R"({"dns": false, "server": "10.0.0.300"})"
                                      << "server"
                                      << ""
                                      << "0 a 255";
    QTest::newRow("sign ahead of a piece") << R"({"dns": false, "server": "1.+2.3.4"})"
                                           << "server"
                                           << ""
                                           << "três pontos";
    QTest::newRow("empty server") << R"({"dns": true, "server": ""})"
                                  << "server"
                                  << ""
                                  << "vazio";
    QTest::newRow("blank server") << R"({"dns": false, "server": "   "})"
                                  << "server"
                                  << ""
                                  << "vazio";
    QTest::newRow("server as a number") << R"({"dns": true, "server": 10})"
                                        << "server"
                                        << ""
                                        << "texto";
    QTest::newRow("control character") << R"({"dns": true, "server": "host\rAT+CLEAR"})"
                                       << "server"
                                       << ""
                                       << "controle";
    QTest::newRow("server of 253 characters")
        << QString(R"({"dns": true, "server": ")") + QString(253, u'a') + R"("})"
        << "server" << QString(253, u'a') << "";
    QTest::newRow("server of 254 characters")
        << QString(R"({"dns": true, "server": ")") + QString(254, u'a') + R"("})"
        << "server"
        << ""
        << "no máximo 253";
    QTest::newRow("server with a Latin-1 letter") << R"({"dns": true, "server": "café.br"})"
                                                  << "server"
                                                  << "café.br"
                                                  << "";
    QTest::newRow("server beyond Latin-1") << R"({"dns": true, "server": "cafĉ.br"})"
                                           << "server"
                                           << ""
                                           << "só Latin-1";
    QTest::newRow("server with DEL") << R"({"dns": true, "server": "ab"})"
                                     << "server"
                                     << ""
                                     << "controle";
    QTest::newRow("server with a C1 control") << R"({"dns": true, "server": "ab"})"
                                              << "server"
                                              << ""
                                              << "controle";
    QTest::newRow("host name, DNS on") << R"({"dns": true, "server": "modem.example.org"})"
                                       << "server"
                                       << "modem.example.org"
                                       << "";
    QTest::newRow("DNS on keeps blanks") << R"({"dns": true, "server": " host "})"
                                         << "server"
                                         << " host "
                                         << "";
    QTest::newRow("DNS on takes any text") << R"({"dns": true, "server": "1.2.3"})"
                                           << "server"
                                           << "1.2.3"
                                           << "";
    QTest::newRow("DNS not known yet") << R"({"server": "1.2.3"})"
                                       << "server"
                                       << "1.2.3"
                                       << "";

    QTest::newRow("port number") << R"({"port": 8080})"
                                 << "port"
                                 << "08080"
                                 << "";
    QTest::newRow("port text") << R"({"port": "80"})"
                               << "port"
                               << "00080"
                               << "";
    QTest::newRow("port hexadecimal") << R"({"port": "$50"})"
                                      << "port"
                                      << "00080"
                                      << "";
    QTest::newRow("port zero") << R"({"port": 0})"
                               << "port"
                               << "00000"
                               << "";
    QTest::newRow("highest port") << R"({"port": 65535})"
                                  << "port"
                                  << "65535"
                                  << "";
    QTest::newRow("port beyond") << R"({"port": 65536})"
                                 << "port"
                                 << ""
                                 << "0 a 65535";
    QTest::newRow("negative port") << R"({"port": -1})"
                                   << "port"
                                   << ""
                                   << "0 a 65535";
    QTest::newRow("port with a letter") << R"({"port": "80a"})"
                                        << "port"
                                        << ""
                                        << "número";
    QTest::newRow("port with a fraction") << R"({"port": 80.5})"
                                          << "port"
                                          << ""
                                          << "número";
    QTest::newRow("port as a boolean") << R"({"port": true})"
                                       << "port"
                                       << ""
                                       << "número";

    QTest::newRow("operator number") << R"({"operator": 3})"
                                     << "operator"
                                     << "3"
                                     << "";
    QTest::newRow("operator text") << R"({"operator": "7"})"
                                   << "operator"
                                   << "7"
                                   << "";
    QTest::newRow("operator name") << R"({"operator": "Claro"})"
                                   << "operator"
                                   << "3"
                                   << "";
    QTest::newRow("operator name, any case") << R"({"operator": "tim"})"
                                             << "operator"
                                             << "6"
                                             << "";
    QTest::newRow("operator entry") << R"({"operator": "4 - Oi"})"
                                    << "operator"
                                    << "4"
                                    << "";
    QTest::newRow("operator with accent") << R"({"operator": "Amazônia Celular"})"
                                          << "operator"
                                          << "1"
                                          << "";
    QTest::newRow("operator 0") << R"({"operator": 0})"
                                << "operator"
                                << ""
                                << "1 a 7";
    QTest::newRow("operator 8") << R"({"operator": 8})"
                                << "operator"
                                << ""
                                << "1 a 7";
    QTest::newRow("unknown operator") << R"({"operator": "Nextel"})"
                                      << "operator"
                                      << ""
                                      << "Claro";

    QTest::newRow("confirmation true") << R"({"confirmation": true})"
                                       << "confirmation"
                                       << "H"
                                       << "";
    QTest::newRow("confirmation false") << R"({"confirmation": false})"
                                        << "confirmation"
                                        << "D"
                                        << "";
    QTest::newRow("confirmation H") << R"({"confirmation": "H"})"
                                    << "confirmation"
                                    << "H"
                                    << "";
    QTest::newRow("confirmation d") << R"({"confirmation": "d"})"
                                    << "confirmation"
                                    << "D"
                                    << "";
    QTest::newRow("confirmation x") << R"({"confirmation": "x"})"
                                    << "confirmation"
                                    << ""
                                    << "H/D";

    QTest::newRow("idle lowest") << R"({"idle": 5})"
                                 << "idle"
                                 << "05"
                                 << "";
    QTest::newRow("idle one digit") << R"({"idle": "7"})"
                                    << "idle"
                                    << "07"
                                    << "";
    QTest::newRow("idle highest") << R"({"idle": 99})"
                                  << "idle"
                                  << "99"
                                  << "";
    QTest::newRow("idle 3") << R"({"idle": 3})"
                            << "idle"
                            << ""
                            << "5 a 99";
    QTest::newRow("idle 100") << R"({"idle": 100})"
                              << "idle"
                              << ""
                              << "5 a 99";
    QTest::newRow("idle with a letter") << R"({"idle": "1a"})"
                                        << "idle"
                                        << ""
                                        << "número";

    QTest::newRow("signal highest") << R"({"signal": 35})"
                                    << "signal"
                                    << "35"
                                    << "";
    QTest::newRow("signal 36") << R"({"signal": 36})"
                               << "signal"
                               << ""
                               << "5 a 35";
    QTest::newRow("signal 4") << R"({"signal": "4"})"
                              << "signal"
                              << ""
                              << "5 a 35";
}

void TestProfile::checkValue()
{
    QFETCH(QString, profile);
    QFETCH(QString, key);
    QFETCH(QString, wire);
    QFETCH(QString, refusal);

    const GivenSettings given = Given(profile.toUtf8().constData());
    const Setting setting = *SettingForKey(key);
    const CheckedSettings checked = CheckSettings(given);
    if (refusal.isEmpty()) {
        QVERIFY2(checked.errors.isEmpty(), qPrintable(checked.errors.join(u'\n')));
        QCOMPARE(checked.values.value(setting), wire);
        return;
    }
    QCOMPARE(checked.errors.size(), 1);
    QVERIFY2(checked.errors.first().startsWith(key + QStringLiteral(" = ")),
             qPrintable(checked.errors.first()));
    QVERIFY2(checked.errors.first().contains(refusal), qPrintable(checked.errors.first()));
    QVERIFY(!checked.values.contains(setting));
}

void TestProfile::everyBadValueIsReported()
{
    const CheckedSettings checked = CheckSettings(Given(
        R"({"dns": false, "server": "1.2.3", "port": "80a", "operator": 3,
            "confirmation": true, "idle": 3, "signal": 36})"));
    QCOMPARE(checked.errors.size(), 4);
    QVERIFY(checked.errors[0].startsWith(QStringLiteral("server = \"1.2.3\"")));
    QVERIFY(checked.errors[1].startsWith(QStringLiteral("port = \"80a\"")));
    QVERIFY(checked.errors[2].startsWith(QStringLiteral("idle = 3")));
    QVERIFY(checked.errors[3].startsWith(QStringLiteral("signal = 36")));
}

void TestProfile::profileThatIsNoObject_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");

    // The fault in words, where it is, and the file named.
    const QString bad = QStringLiteral("o perfil bancada.json não é JSON válido: ");
    QTest::newRow("cut short") << QByteArray(R"({"dns": false)")
                               << bad + "falta \"}\" no fim do perfil (linha 1, coluna 14)";
    QTest::newRow("a missing comma") << QByteArray("{\n  \"dns\": false\n  \"idle\": 15\n}")
                                     << bad + "falta \",\" antes de \"idle\" (linha 3, coluna 3)";
    QTest::newRow("a trailing comma")
        << QByteArray("{\"dns\": true,\n \"idle\": 15,\n}")
        << bad + "vírgula sobrando antes de \"}\" (linha 2, coluna 12)";
    QTest::newRow("a trailing comma in a list")
        << QByteArray("{\"dns\": [1, 2,]}")
        << bad + "vírgula sobrando antes de \"]\" (linha 1, coluna 14)";
    QTest::newRow("a missing closing quote")
        << QByteArray("{\"dns\": true,\n \"server\": \"10.0.0.1,\n \"idle\": 15}")
        << bad + "falta a aspa que fecha o texto \"10.0.0.1,\" (linha 2, coluna 12)";
    QTest::newRow("a name without quotes")
        << QByteArray("{dns: true}")
        << bad + "o nome dns vai entre aspas: \"dns\" (linha 1, coluna 2)";
    QTest::newRow("an address without quotes")
        << QByteArray("{\"server\": 10.0.0.1}")
        << bad + "o valor 10.0.0.1 não é true, false, um número nem um texto; um texto vai "
                 "entre aspas: \"10.0.0.1\" (linha 1, coluna 12)";
    QTest::newRow("a missing colon")
        << QByteArray("{\"idle\" 15}")
        << bad + "falta \":\" depois do nome \"idle\" (linha 1, coluna 9)";
    QTest::newRow("a bad number after an accent")
        << QByteArray("{\"server\": \"café\", \"idle\": 1x}") << "(linha 1, coluna 28)";
    QTest::newRow("something after the object")
        << QByteArray("{\"idle\": 15} x")
        << bad + "há algo depois do fim do objeto (linha 1, coluna 14)";
    QTest::newRow("empty file") << QByteArray()
                                << bad + "o perfil acaba antes de um valor (linha 1, coluna 1)";
    // Deeper than any profile: the parser's own words.
    QTest::newRow("nested too deep")
        << QByteArray(2000, '[') << bad + "objetos uns dentro dos outros demais";
    QTest::newRow("an array") << QByteArray(R"([{"dns": false}])") << "objeto JSON";
    QTest::newRow("misspelt key") << QByteArray(R"({"idel": 15})") << "\"idel\"";
}

void TestProfile::profileThatIsNoObject()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    const ProfileParse parse = ParseProfile(json, QStringLiteral("bancada.json"));
    QCOMPARE(parse.errors.size(), 1);
    QVERIFY2(parse.errors.first().contains(error), qPrintable(parse.errors.first()));
    QVERIFY(parse.values.isEmpty());
}

void TestProfile::modemValuesFillTheGaps()
{
    const CheckedSettings checked = CheckSettings(Given(R"({"idle": 20})"), Factory());
    QVERIFY(checked.errors.isEmpty());
    const WireSettings expected = {{Setting::Dns, "0"},          {Setting::Server, "0.0.0.0"},
                                   {Setting::Port, "00000"},     {Setting::Operator, "4"},
                                   {Setting::Confirmation, "D"}, {Setting::Idle, "20"},
                                   {Setting::Signal, "10"}};
    QCOMPARE(checked.values, expected);
}

void TestProfile::modemValueTheRulesRefuse()
{
    // Sending it would stop the send half-way, at the idle check.
    WireSettings current = Factory();
    current[Setting::Idle] = QStringLiteral("03");
    const CheckedSettings checked = CheckSettings(Given(R"({"signal": 20})"), current);
    QCOMPARE(checked.errors.size(), 1);
    QVERIFY2(
        checked.errors.first().startsWith(QStringLiteral("idle = \"03\" (valor atual do modem)")),
        qPrintable(checked.errors.first()));

    // Given a value of its own, the modem's is no matter.
    QVERIFY(CheckSettings(Given(R"({"idle": 20})"), current).errors.isEmpty());
}

void TestProfile::serverCheckedOnceTheModemsDnsIsKnown()
{
    WireSettings current = Factory();
    const GivenSettings given = Given(R"({"server": "1.2.3"})");
    QCOMPARE(CheckSettings(given, current).errors.size(), 1);
    current[Setting::Dns] = QStringLiteral("1");
    const CheckedSettings withDns = CheckSettings(given, current);
    QVERIFY(withDns.errors.isEmpty());
    QCOMPARE(withDns.values.value(Setting::Server), QStringLiteral("1.2.3"));
}

void TestProfile::assignment_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<cli::Assignment>("result");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << "idle=20" << Assignment::Taken << "idle"
                           << "20";
    QTest::newRow("equals in the value") << "server=a=b" << Assignment::Taken << "server"
                                         << "a=b";
    QTest::newRow("empty value") << "server=" << Assignment::Taken << "server"
                                 << "";
    QTest::newRow("no equals sign") << "idle" << Assignment::Malformed << ""
                                    << "";
    QTest::newRow("no name") << "=20" << Assignment::Malformed << ""
                             << "";
    QTest::newRow("unknown name") << "idel=20" << Assignment::UnknownName << ""
                                  << "";
}

void TestProfile::assignment()
{
    QFETCH(QString, text);
    QFETCH(cli::Assignment, result);
    QFETCH(QString, key);
    QFETCH(QString, value);

    GivenSettings settings;
    QCOMPARE(TakeAssignment(text, settings), result);
    if (result != Assignment::Taken) {
        QVERIFY(settings.isEmpty());
        return;
    }
    QCOMPARE(settings.size(), 1);
    QCOMPARE(settings.value(*SettingForKey(key)), QJsonValue(value));
}

void TestProfile::readProfileIsAValidProfile()
{
    const WireSettings read = {{Setting::Dns, "1"},          {Setting::Server, "modem.example.org"},
                               {Setting::Port, "08080"},     {Setting::Operator, "3"},
                               {Setting::Confirmation, "H"}, {Setting::Idle, "07"},
                               {Setting::Signal, "20"}};
    const QByteArray json = ProfileJson(read);
    // In the order of the window's fields, on one line.
    QCOMPARE(json, QByteArray(R"({"dns":true,"server":"modem.example.org","port":8080,)"
                              R"("operator":3,"confirmation":true,"idle":7,"signal":20})"));
    const ProfileParse parse = ParseProfile(json);
    QVERIFY(parse.errors.isEmpty());
    const CheckedSettings checked = CheckSettings(parse.values);
    QVERIFY(checked.errors.isEmpty());
    QCOMPARE(checked.values, read);
}

void TestProfile::valuesThatAreNoProfileValueStayText()
{
    QCOMPARE(WireToJson(Setting::Dns, QStringLiteral("7")), QJsonValue(QStringLiteral("7")));
    QCOMPARE(WireToJson(Setting::Confirmation, QStringLiteral("?")),
             QJsonValue(QStringLiteral("?")));
    QCOMPARE(WireToJson(Setting::Idle, QStringLiteral("1x")), QJsonValue(QStringLiteral("1x")));
    QCOMPARE(WireToJson(Setting::Port, QStringLiteral("00080")), QJsonValue(80));
    QCOMPARE(WireToDisplay(Setting::Operator, QStringLiteral("0")), QStringLiteral("0"));
    QCOMPARE(WireToDisplay(Setting::Operator, QStringLiteral("2")),
             QStringLiteral("2 - Brasil Telecom"));
}

void TestProfile::duplicateKeys_data()
{
    QTest::addColumn<QByteArray>("json");
    // The key each refusal names, in order.
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("none") << QByteArray(R"({"idle": 15, "signal": 10})") << QStringList();
    QTest::newRow("one twice") << QByteArray(R"({"idle": 15, "signal": 10, "idle": 20})")
                               << QStringList{"idle"};
    QTest::newRow("one three times")
        << QByteArray(R"({"idle": 1, "idle": 2, "idle": 3})") << QStringList{"idle"};
    QTest::newRow("written with an escape")
        << QByteArray(R"({"dns": true, "\u0064ns": false})") << QStringList{"dns"};
    QTest::newRow("unknown key twice") << QByteArray(R"({"x": 1, "x": 2})") << QStringList{"x"};
    QTest::newRow("inside a value it is no key")
        << QByteArray(R"({"idle": {"a": 1, "a": 2}, "server": "\"idle\": 1"})") << QStringList();
}

void TestProfile::duplicateKeys()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, keys);
    QStringList named;
    for (const QString &error : ParseProfile(json).errors)
        if (error.contains(QStringLiteral("aparece mais de uma vez")))
            named << error.section(u'"', 1, 1);
    QCOMPARE(named, keys);
}

void TestProfile::wholeValue_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("value");

    QTest::newRow("idle") << "idle"
                          << "OK\r\n+OC: 25\r\n"
                          << "25";
    QTest::newRow("idle, one more digit") << "idle"
                                          << "OK\r\n+OC: 250\r\n"
                                          << "250";
    QTest::newRow("idle, one digit") << "idle"
                                     << "OK\r\n+OC: 5\r\n"
                                     << "5";
    QTest::newRow("port, one more digit") << "port"
                                          << "OK\r\n+PORT: 080801\r\n"
                                          << "080801";
    QTest::newRow("port, blanks trimmed") << "port"
                                          << "OK\r\n+PORT:  08080 \r\n"
                                          << "08080";
    QTest::newRow("dns") << "dns"
                         << "OK\r\n+DNS: 1\r\n"
                         << "1";
    QTest::newRow("dns with more") << "dns"
                                   << "OK\r\n+DNS: 10\r\n"
                                   << "10";
    QTest::newRow("server") << "server"
                            << "OK\r\n+SERV: a.b\r\n"
                            << "a.b";
    // The end of an earlier report ahead of the reply: its ": " comes first.
    QTest::newRow("late report ahead") << "dns"
                                       << "SINAL: 10\r\n\r\n>OK\r\n+DNS: 0\r\n"
                                       << "10\r\n\r\n>OK\r\n+DNS: 0";
    QTest::newRow("nothing after the colon") << "signal"
                                             << "OK\r\n+SINAL: \r\n"
                                             << "";
}

void TestProfile::wholeValue()
{
    QFETCH(QString, key);
    QFETCH(QString, reply);
    QFETCH(QString, value);
    QCOMPARE(cmd::WholeReplyValue(*SettingForKey(key), reply), value);
}

void TestProfile::refusal_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("refused");

    QTest::newRow("OK") << "OK\r\n" << false;
    QTest::newRow("ERROR") << "ERROR\r\n" << true;
    QTest::newRow("ERROR NOK") << "ERROR NOK\r\n" << true;
    QTest::newRow("ERROR, then OK") << "ERROR\r\nOK\r\n" << true;
    QTest::newRow("OK, then ERROR") << "OK\r\nERROR\r\n" << true;
    QTest::newRow("blanks ahead") << "\r\n  ERROR\r\n" << true;
    QTest::newRow("a value that says ERROR") << "OK\r\n+SERV: ERROR.example\r\n" << false;
    QTest::newRow("lower case") << "error\r\n" << false;
}

void TestProfile::refusal()
{
    QFETCH(QString, reply);
    QFETCH(bool, refused);
    QCOMPARE(cmd::SaysError(reply), refused);
}

void TestProfile::escapedControls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << "modem.example.org"
                           << "modem.example.org";
    QTest::newRow("escape sequence") << "a\x1b[2Jb"
                                     << "a\\x1b[2Jb";
    QTest::newRow("bell") << "a\x07"
                          << "a\\x07";
    QTest::newRow("line ends and tab") << "a\r\n\tb"
                                       << "a\\r\\n\\tb";
    QTest::newRow("backslash") << "a\\x07"
                               << "a\\\\x07";
    QTest::newRow("DEL and C1") << QString("a\x7f") + QChar(0x9b) << "a\\x7f\\x9b";
    QTest::newRow("Latin-1 letter") << "café"
                                    << "café";
}

void TestProfile::escapedControls()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(EscapeControls(text), shown);
}

void TestProfile::worseOutcome_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("worse");

    QTest::newRow("success, partial write") << 0 << 8 << 8;
    QTest::newRow("mismatch, partial write") << 7 << 8 << 8;
    QTest::newRow("unexpected, partial write") << 1 << 8 << 1;
    QTest::newRow("interrupted, partial write") << 130 << 8 << 8;
    QTest::newRow("interrupted, mismatch") << 7 << 130 << 130;
    QTest::newRow("interrupted, success") << 143 << 0 << 143;
    QTest::newRow("refused, port unavailable") << 6 << 4 << 6;
    QTest::newRow("invalid value, no answer") << 3 << 5 << 5;
}

void TestProfile::worseOutcome()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, worse);
    QCOMPARE(WorseOutcome(a, b), worse);
    QCOMPARE(WorseOutcome(b, a), worse);
}

QTEST_APPLESS_MAIN(TestProfile)
#include "tst_profile.moc"
