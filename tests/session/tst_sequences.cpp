// The operator's three sequences (read, send, factory reset), run by a
// session on an in-memory form against the simulated modem.

#include "modemsimulator.h"
#include "rules/commandset.h"
#include "rules/settings.h"
#include "sessionfixture.h"
#include "waits.h"

#include <QTimer>
#include <QtTest>
#include <memory>

using Reply = ModemSimulator::Reply;
using Field = ModemForm::Field;
using Confirmation = ModemForm::Confirmation;
using LogColor = ModemForm::LogColor;

namespace
{

// A successful sequence closes its log with this line, spelled out here character by character, so
// a change to the session's own separator shows up as a mismatch. A failed sequence ends with its
// error line instead, and a wait for the separator then times out.
const QString kSeparator(50, QLatin1Char('+'));

// Waits until the command log ends with line and no sequence runs, its
// last steps after the port's release included.
#define WAIT_FOR_LAST_LINE(line)                                                                   \
    QTRY_VERIFY_WITH_TIMEOUT(!session().state().bBusy && session().isPortFree() &&                 \
                                 form().logLines().last() == (line),                               \
                             waits::kSequenceMs)

// Answers every command starting with prefix with an error, and keeps the
// presence poll quiet, so that no recognition re-enables a button while a
// test reads the state a failure left.
ModemSimulator::Responder FailingWithQuietPolls(const QByteArray &prefix)
{
    // The prefix is captured by value because the responder is called long after this function has
    // returned.
    return [prefix](const QByteArray &command) -> std::optional<Reply> {
        // Every byte array starts with an empty one, so without the isEmpty test an empty prefix
        // would turn each command into an error. With it, passing {} gives quiet polls and leaves
        // the other commands to the simulator.
        if (!prefix.isEmpty() && command.startsWith(prefix))
            return Reply{{0, "ERROR\r\n"}};
        // A Reply with no parts is silence, while nullopt hands the command back to the simulator
        // for its normal answer. Mixing the two up would let a recognition through.
        if (command == cmd::Config)
            return Reply{};
        return std::nullopt;
    };
}

// Answers every command starting with prefix with silence, polls too.
ModemSimulator::Responder SilentFor(const QByteArray &prefix)
{
    // There is no guard for an empty prefix here: it would match every command and silence the
    // modem altogether. Callers have to pass a real command, as eventsTellWhatHappened does by
    // testing failing first.
    return [prefix](const QByteArray &command) -> std::optional<Reply> {
        if (command.startsWith(prefix) || command == cmd::Config)
            return Reply{};
        return std::nullopt;
    };
}

// What a session told through its events during one sequence.
struct EventLog {
    QList<settings::Setting> started;
    // "port=01234" for a setting read, as the form shows it.
    QStringList read;
    QList<settings::Setting> written;
    // Stays empty until finished arrives, which is the condition the test waits on before it looks
    // at the lists.
    std::optional<Outcome> outcome;

    // Listens while the log lives.
    void listen(ModemSession &session)
    {
        // m_context is the receiver of all four connections, so they are cut when the log is
        // destroyed. The log is local to a test while the session lives on until cleanup, and a
        // later signal would otherwise run a lambda whose this is gone.
        QObject::connect(&session, &ModemSession::stepStarted, &m_context,
                         [this](ModemSession::Operation, settings::Setting s) { started << s; });
        QObject::connect(&session, &ModemSession::settingRead, &m_context,
                         [this](settings::Setting s, const QString &, const QString &shown) {
                             read << QLatin1String(settings::Define(s).key) + QLatin1Char('=') +
                                         shown;
                         });
        QObject::connect(&session, &ModemSession::settingWritten, &m_context,
                         [this](settings::Setting s, const QString &) { written << s; });
        QObject::connect(&session, &ModemSession::finished, &m_context,
                         [this](const Outcome &o) { outcome = o; });
    }

private:
    // Declared last and so destroyed first: the connections end before the lists they write to. As
    // a QObject it also makes the struct uncopyable, which keeps the captured this valid.
    QObject m_context;
};

// value() returns an empty string for an index out of range, so the -1 of a form with no operator
// chosen gives a failed comparison and not an assertion.
QString OperatorName(int index)
{
    return settings::EntryCaptions(settings::Setting::Operator).value(index);
}

} // namespace

// Each test follows one path: set up the modem or the form, mark the log, press a button, wait for
// the sequence's last line, then compare three views of it: the log lines, the commands the modem
// received and the state of the controls. Qt Test calls init and cleanup around every data row, so
// each row gets its own modem and session, while the test object itself, logMark included, is
// shared by all rows.
class TestSequences : public QObject
{
    Q_OBJECT

    ModemFixture fixture;
    // Index of the first log line that counts as new. It is not reset between rows, so a test that
    // reads newLogLines has to call markLog first, or it would skip lines by a mark from an
    // earlier row.
    int logMark = 0;

    // These accessors dereference what the fixture holds, so they are usable only between init and
    // cleanup.
    ModemSimulator &sim() { return *fixture.sim; }
    SessionHost &host() { return *fixture.host; }
    WatchedForm &form() { return fixture.host->form; }
    ModemSession &session() { return fixture.host->session; }

    // The command-log lines written since the last mark.
    QStringList newLogLines() { return form().logLines().mid(logMark); }
    void markLog()
    {
        // The log itself is kept and only the starting index moves, whereas the modem's list of
        // commands is really emptied. The call belongs after the setup and before the press, so
        // that both views begin at the same moment.
        logMark = form().logLines().size();
        sim().clearReceivedCommands();
    }
    // Everything the modem received since the last mark, polls left out.
    QStringList sentCommands()
    {
        QStringList out;
        // Only an exact match is dropped. The report that closes a read or a send is the same
        // command as a poll and disappears as well, so tests of that report look at
        // receivedCommands directly.
        for (const QByteArray &c : sim().receivedCommands())
            if (c != cmd::Config)
                out << QString::fromLatin1(c);
        return out;
    }
    // Compares all four buttons with the wanted state, so one that is on when it should be off
    // fails too. The arguments run send, reset, receive, refresh: (false, false, false, true)
    // means that refresh alone is available.
    bool actionButtons(bool send, bool reset, bool receive, bool refresh)
    {
        return form().isEnabled("btnEnviarConf") == send &&
               form().isEnabled("btnResetar") == reset &&
               form().isEnabled("btnReceberConf") == receive &&
               form().isEnabled("btnAtualizar") == refresh;
    }
    // True only when all eight controls are on. Its negation therefore says that at least one is
    // off, not that they all are.
    bool configControlsEnabled()
    {
        for (const char *name : {"rgDNS", "edtServidor", "edtPorta", "cbxOperadora",
                                 "rbDesabilitado", "rbHabilitado", "edtOcioso", "edtSinal"})
            if (!form().isEnabled(QLatin1String(name)))
                return false;
        return true;
    }

    // Fills the form as an operator would before sending.
    void fillFields()
    {
        // The controls and buttons are switched on by hand, as they would be after a read, so that
        // a test can press send or reset without reading the modem first.
        form().SetConfigControlsEnabled(true);
        form().SetActionButtonsEnabled(true);
        form().SetDnsIndex(0);
        form().SetFieldText(Field::Server, QStringLiteral("192.168.001.010"));
        form().SetFieldText(Field::Port, QStringLiteral("8080"));
        // The operator's index is one less than the modem's code, so index 2 is sent as AT+OPER=3.
        form().SetOperatorIndex(2);
        form().SetConfirmation(Confirmation::Enabled);
        form().SetFieldText(Field::Idle, QStringLiteral("7"));
        form().SetFieldText(Field::Signal, QStringLiteral("20"));
    }

private slots:
    // When the fixture fails to start, the QVERIFY fails in init and Qt Test does not run the body
    // of that row, so the tests can use the accessors without checking them.
    void init() { QVERIFY(fixture.start()); }
    void cleanup() { fixture.stop(); }

    void readsEverySetting()
    {
        // Each value differs from the factory one that resetsToFactorySettings expects. The port
        // has leading zeros, which must survive the way to the form: 00080 must not become 80.
        ModemSimulator::Settings s;
        s.dns = "1";
        s.serv = "modem.example.org";
        s.port = "00080";
        s.oper = "6";
        s.inic = "H";
        s.oc = "20";
        s.sinal = "15";
        sim().setSettings(s);
        // Recognition by the poll is what enables btnReceberConf, so the press has to wait for it.
        // The mark comes afterwards, which keeps anything logged until then out of the comparison.
        QVERIFY(host().waitForRecognition());
        markLog();

        QVERIFY(host().press("btnReceberConf"));
        WAIT_FOR_LAST_LINE((kSeparator));

        // The log shows each value as the modem sent it, such as operator 6 and confirmation H,
        // while the form checks below see it translated into an index, a caption or a choice.
        QCOMPARE(newLogLines(), QStringList({
                                    "Recebendo dados...",
                                    "DNS recebido: 1",
                                    "Servidor recebido: modem.example.org",
                                    "Porta recebida: 00080",
                                    "Operadora recebida: 6",
                                    "Confirmar conexão recebida: H",
                                    "Checagem de conexão recebida: 20",
                                    "Qualidade mínima do sinal recebida: 15",
                                    "Configurações recebidas com sucesso!",
                                    kSeparator,
                                }));
        QCOMPARE(form().logText(), QStringLiteral("Configurações recebidas com sucesso!"));
        QCOMPARE(form().logColor(), LogColor::Blue);
        QCOMPARE(form().DnsIndex(), 1);
        QCOMPARE(form().FieldText(Field::Server), QStringLiteral("modem.example.org"));
        QCOMPARE(form().FieldText(Field::Port), QStringLiteral("00080"));
        QCOMPARE(OperatorName(form().OperatorIndex()), QStringLiteral("6 - Tim"));
        QCOMPARE(form().ConfirmationChoice(), Confirmation::Enabled);
        QCOMPARE(form().FieldText(Field::Idle), QStringLiteral("20"));
        QCOMPARE(form().FieldText(Field::Signal), QStringLiteral("15"));
        QVERIFY(configControlsEnabled());
        QVERIFY(actionButtons(true, true, true, true));
        QVERIFY(form().isEnabled("cbxPortas"));
        // The configuration report closes the read.
        const QList<QByteArray> received = sim().receivedCommands();
        // The unfiltered list is needed because sentCommands would drop the report. The bounds are
        // verified first, since indexOf gives -1 for a missing query and at() must not run past
        // the end.
        const qsizetype sinal = received.indexOf(QByteArray("AT+SINAL?"));
        QVERIFY(sinal >= 0 && sinal + 1 < received.size());
        QCOMPARE(received.at(sinal + 1), QByteArray(cmd::Config));
    }

    void sendsEverySetting()
    {
        // No recognition is awaited here: fillFields has already enabled the send button.
        fillFields();
        markLog();

        QVERIFY(host().press("btnEnviarConf"));
        WAIT_FOR_LAST_LINE((kSeparator));

        QCOMPARE(newLogLines(), QStringList({
                                    "Enviando dados...",
                                    "DNS enviado com sucesso!",
                                    "Servidor enviado com sucesso!",
                                    "Porta enviada com sucesso!",
                                    "Operadora enviada com sucesso!",
                                    "Confirmar conexão enviada com sucesso!",
                                    "Checagem de conexão enviada com sucesso!",
                                    "Qualidade mínima do sinal enviado com sucesso!",
                                    "Configurações enviadas com sucesso!",
                                    kSeparator,
                                }));
        // The port goes out as the field holds it; the server and idle
        // fields as their checks leave them.
        QCOMPARE(sentCommands(),
                 QStringList({"AT+DNS=0", "AT+SERV=192.168.1.10", "AT+PORT=8080", "AT+OPER=3",
                              "AT+INIC=H", "AT+OC=07", "AT+SINAL=20"}));
        QVERIFY(sim().waitForCommand(cmd::Config, 5000));
        // Looks at the unfiltered list again: the entry right after the last write, AT+SINAL=20,
        // has to be the configuration report.
        const QList<QByteArray> received = sim().receivedCommands();
        QCOMPARE(received.at(received.indexOf(QByteArray("AT+SINAL=20")) + 1),
                 QByteArray(cmd::Config));
        QCOMPARE(form().logText(), QStringLiteral("Configurações enviadas com sucesso!"));
        QCOMPARE(form().logColor(), LogColor::Blue);
        QVERIFY(actionButtons(true, true, true, true));

        // Reads what the modem now holds, which shows that the writes took effect and were not
        // merely acknowledged. Operator index 2 is stored as code 3.
        const ModemSimulator::Settings s = sim().settings();
        QCOMPARE(s.serv, QByteArray("192.168.1.10"));
        QCOMPARE(s.oper, QByteArray("3"));
        QCOMPARE(s.oc, QByteArray("07"));
    }

    void resetsToFactorySettings()
    {
        // Modem and form both start away from the factory values, so the checks below can tell a
        // reset that reached only one of them.
        ModemSimulator::Settings s;
        s.dns = "1";
        s.serv = "host";
        sim().setSettings(s);
        fillFields();
        form().SetDnsIndex(1);
        form().SetFieldText(Field::Server, QStringLiteral("a.host.name"));
        markLog();

        QVERIFY(host().press("btnResetar"));
        WAIT_FOR_LAST_LINE((kSeparator));

        QCOMPARE(newLogLines(), QStringList({"Resetando...", "Resetado com sucesso!", kSeparator}));
        // AT+CLEAR is the only command besides the reports, with no query after it, so the factory
        // values on the form are filled in without reading the settings back one by one.
        QCOMPARE(sentCommands(), QStringList({"AT+CLEAR"}));
        QCOMPARE(form().DnsIndex(), 0);
        QCOMPARE(form().FieldText(Field::Server), QStringLiteral("000.000.000.000"));
        QCOMPARE(form().FieldText(Field::Port), QStringLiteral("00000"));
        QCOMPARE(OperatorName(form().OperatorIndex()), QStringLiteral("4 - Oi"));
        QCOMPARE(form().ConfirmationChoice(), Confirmation::Disabled);
        QCOMPARE(form().FieldText(Field::Idle), QStringLiteral("15"));
        QCOMPARE(form().FieldText(Field::Signal), QStringLiteral("10"));
        // A successful reset leaves the label empty, unlike a read or a send, which leave their
        // success message there. The success shows only in the command log.
        QCOMPARE(form().logText(), QString());
        QVERIFY(actionButtons(true, true, true, true));
        QCOMPARE(sim().settings().serv, QByteArray("000.000.000.000"));
    }

    void readStopsAtTheFailingQuery_data()
    {
        // The step is an index into the queries and valueLines of the test below, which share one
        // order. A failure at step n leaves n value lines and n + 1 commands sent.
        QTest::addColumn<int>("step");
        // failLine goes to the command log and failText to the label.
        QTest::addColumn<QString>("failLine");
        QTest::addColumn<QString>("failText");
        QTest::newRow("DNS") << 0 << "Erro ao receber DNS!"
                             << "Falha ao receber DNS. Tente novamente";
        QTest::newRow("Servidor") << 1 << "Erro ao receber Servidor!"
                                  << "Falha ao receber Servidor. Tente novamente";
        QTest::newRow("Porta") << 2 << "Erro ao receber Porta!"
                               << "Falha ao receber Porta. Tente novamente";
        QTest::newRow("Operadora") << 3 << "Erro ao receber Operadora!"
                                   << "Falha ao receber Operadora. Tente novamente";
        QTest::newRow("Confirmar")
            << 4 << "Erro ao receber status de Confirmar conexão!"
            << "Falha ao receber status de Confirmar conexão. Tente novamente";
        QTest::newRow("Checagem") << 5 << "Erro ao receber Checagem de conexão!"
                                  << "Falha ao receber Checagem de conexão. Tente novamente";
        // The log line and the label differ in capitals here, Mínima do Sinal against mínima do
        // sinal, and each is compared exactly as written.
        QTest::newRow("Sinal") << 6 << "Erro ao receber Qualidade Mínima do Sinal!"
                               << "Falha ao receber Qualidade mínima do sinal. Tente novamente";
    }
    void readStopsAtTheFailingQuery()
    {
        QFETCH(int, step);
        QFETCH(QString, failLine);
        QFETCH(QString, failText);
        const QList<QByteArray> queries = {"AT+DNS?",  "AT+SERV?", "AT+PORT?", "AT+OPER?",
                                           "AT+INIC?", "AT+OC?",   "AT+SINAL?"};
        const QStringList valueLines = {"DNS recebido: 0",
                                        "Servidor recebido: 10.1.2.3",
                                        "Porta recebida: 01234",
                                        "Operadora recebida: 2",
                                        "Confirmar conexão recebida: D",
                                        "Checagem de conexão recebida: 30",
                                        "Qualidade mínima do sinal recebida: 12"};
        // DNS and the confirmation keep the simulator's defaults, which valueLines expects to be 0
        // and D.
        ModemSimulator::Settings s;
        s.serv = "10.1.2.3";
        s.port = "01234";
        s.oper = "2";
        s.oc = "30";
        s.sinal = "12";
        sim().setSettings(s);
        QVERIFY(host().waitForRecognition());
        markLog();
        // Installed only after the recognition, because it silences the polls: set any earlier, it
        // could keep waitForRecognition from succeeding.
        sim().setResponder(FailingWithQuietPolls(queries.at(step)));

        QVERIFY(host().press("btnReceberConf"));
        WAIT_FOR_LAST_LINE((failLine));

        // At step 2, for example, the log holds the opening line, the DNS and server values and
        // then the error for the port.
        QCOMPARE(newLogLines(), QStringList{"Recebendo dados..."} + valueLines.mid(0, step) +
                                    QStringList{failLine});
        QCOMPARE(form().logText(), failText);
        QCOMPARE(form().logColor(), LogColor::Red);
        QStringList expectedSent;
        // The bound includes step, since the failing query was itself sent. Nothing may follow it.
        for (int i = 0; i <= step; ++i)
            expectedSent << QString::fromLatin1(queries.at(i));
        QCOMPARE(sentCommands(), expectedSent);
        // Only refresh comes back; the earlier values stay applied.
        QVERIFY(actionButtons(false, false, false, true));
        QVERIFY(!configControlsEnabled());
        // The server is query 1, so its value is on the form only if the failure came at step 2 or
        // later. In the same way the operator, query 3, counts from step 4, and its code 2 appears
        // as index 1.
        if (step > 1)
            QCOMPARE(form().FieldText(Field::Server), QStringLiteral("10.1.2.3"));
        if (step > 3)
            QCOMPARE(form().OperatorIndex(), 1);
    }

    void sendStopsAtTheFailingCommand_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("failLine");
        QTest::addColumn<QString>("failText");
        QTest::newRow("DNS") << 0 << "Erro ao enviar DNS!"
                             << "Falha ao enviar DNS. Tente novamente";
        QTest::newRow("Servidor") << 1 << "Erro ao enviar Servidor!"
                                  << "Falha ao enviar Servidor. Tente noavmente";
        QTest::newRow("Porta") << 2 << "Erro ao enviar Porta!"
                               << "Falha ao enviar Porta. Tente novamente";
        QTest::newRow("Operadora") << 3 << "Erro ao enviar Operadora!"
                                   << "Falha ao enviar Operadora. Tente novamente";
        QTest::newRow("Confirmar") << 4 << "Erro ao enviar Confirmar Conexão!"
                                   << "Falha ao enviar Confirmar conexão. Tente novamente";
        QTest::newRow("Checagem") << 5 << "Erro ao enviar Checagem de conexão!"
                                  << "Falha ao enviar Checagem de conexão. Tente novamente";
        QTest::newRow("Sinal") << 6 << "Erro ao enviar Qualidade mínima do sinal!"
                               << "Falha ao enviar Qualidade mínima do sinal. Tente novamente";
    }
    void sendStopsAtTheFailingCommand()
    {
        QFETCH(int, step);
        QFETCH(QString, failLine);
        QFETCH(QString, failText);
        // Prefixes up to the equals sign, because the responder has to match the command whatever
        // value the form puts after it.
        const QList<QByteArray> writes = {
            "AT+DNS=", "AT+SERV=", "AT+PORT=", "AT+OPER=", "AT+INIC=", "AT+OC=", "AT+SINAL="};
        const QStringList successLines = {"DNS enviado com sucesso!",
                                          "Servidor enviado com sucesso!",
                                          "Porta enviada com sucesso!",
                                          "Operadora enviada com sucesso!",
                                          "Confirmar conexão enviada com sucesso!",
                                          "Checagem de conexão enviada com sucesso!",
                                          "Qualidade mínima do sinal enviado com sucesso!"};
        fillFields();
        markLog();
        // The polls go quiet before the modem need have been recognised. That does no harm to the
        // press, as fillFields has enabled the button, and it keeps the buttons as the failure
        // leaves them.
        sim().setResponder(FailingWithQuietPolls(writes.at(step)));

        QVERIFY(host().press("btnEnviarConf"));
        WAIT_FOR_LAST_LINE((failLine));

        QCOMPARE(newLogLines(), QStringList{"Enviando dados..."} + successLines.mid(0, step) +
                                    QStringList{failLine});
        QCOMPARE(form().logText(), failText);
        QCOMPARE(form().logColor(), LogColor::Red);
        const QStringList sent = sentCommands();
        // The refused command is counted as well: a failure at step 4 means five commands, the
        // last being AT+INIC=.
        QCOMPARE(sent.size(), step + 1);
        QVERIFY(sent.last().startsWith(QString::fromLatin1(writes.at(step))));
        QVERIFY(actionButtons(false, false, false, true));
        QVERIFY(form().isEnabled("cbxPortas"));
    }

    // Only an "OK" line of its own acknowledges a write or the reset: a
    // modem that answers "NOK" holds the letters, and has refused.
    void onlyAnOkOfItsOwnIsTaken_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("failLine");
        // The number of commands sent, the refused one included. Idle is the sixth setting in the
        // send's order, so its row expects 6, while a refusal of DNS stops the send after 1.
        QTest::addColumn<int>("sent");
        QTest::newRow("send, NOK to idle")
            << "btnEnviarConf" << QByteArray("AT+OC=") << QByteArray("NOK\r\n")
            << "Erro ao enviar Checagem de conexão!" << 6;
        // BROKEN has the letters OK in its middle, so a plain search for them would take this
        // refusal for an acknowledgement.
        QTest::newRow("send, OK inside a word to DNS")
            << "btnEnviarConf" << QByteArray("AT+DNS=") << QByteArray("BROKEN\r\n")
            << "Erro ao enviar DNS!" << 1;
        QTest::newRow("reset, NOK")
            << "btnResetar" << QByteArray(cmd::Clear) << QByteArray("NOK\r\n")
            << "Erro ao resetar as configurações!" << 1;
    }
    void onlyAnOkOfItsOwnIsTaken()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        QFETCH(QString, failLine);
        QFETCH(int, sent);
        fillFields();
        QVERIFY(host().waitForRecognition());
        markLog();
        // Both values are captured by copy because the responder stays installed after this
        // statement. The polls are silenced only after waitForRecognition has had its answer.
        sim().setResponder([command, reply](const QByteArray &received) -> std::optional<Reply> {
            if (received.startsWith(command))
                return Reply{{0, reply}};
            if (received == cmd::Config)
                return Reply{};
            return std::nullopt;
        });

        QVERIFY(host().press(button));
        WAIT_FOR_LAST_LINE((failLine));
        // A reset does not set the colour itself (see resetFailureKeepsTheFields), so in its row
        // red is the colour the label already had. In the send rows the failure sets it.
        QCOMPARE(form().logColor(), LogColor::Red);
        QCOMPARE(sentCommands().size(), sent);
        QVERIFY(sentCommands().last().startsWith(QString::fromLatin1(command)));
    }

    // Every field the send judges is judged before the first command: a
    // refused one ends the send with its own failure, and nothing is written.
    void sendRefusesWhatTheFieldChecksReject_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("dns");
        QTest::addColumn<QString>("idle");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QStringList>("lines"); // command-log lines of the send
        QTest::addColumn<QString>("labelText"); // lblLog afterwards

        // With DNS index 0 the server is judged as an IP address, and 1.2.3 has only two dots.
        QTest::newRow("server without three dots")
            << "1.2.3" << 0 << "10"
            << "10" << QStringList{"Enviando dados...", "Erro ao enviar Servidor!"}
            << "Falha ao enviar Servidor: IP Inválido!";
        // A host name read from a modem may carry a carriage return; sending
        // it would run the rest of the text as a command of its own.
        QTest::newRow("server with a carriage return")
            << "a\rAT+CLEAR" << 1 << "10"
            << "10" << QStringList{"Enviando dados...", "Erro ao enviar Servidor!"}
            << "Falha ao enviar Servidor: IP Inválido!";
        // A refused idle value writes only its format line and leaves the label empty, whereas a
        // refused signal writes a format line, an error line and the label. The expected lines of
        // the two rows differ for that reason.
        QTest::newRow("idle out of range")
            << "10.0.0.1" << 0 << "4"
            << "10"
            << QStringList{"Enviando dados...", "Erro de formatação da Checagem de conexão!"} << "";
        QTest::newRow("signal out of range")
            << "10.0.0.1" << 0 << "10"
            << "36"
            << QStringList{"Enviando dados...", "Erro de formatação da Qualidade mínima do sinal!",
                           "Erro ao enviar Qualidade mínima do sinal!"}
            << "Falha ao enviar Qualidade mínima do sinal. Tente novamente";
        // The first refused field in the send's order is the one reported.
        QTest::newRow("server and signal refused")
            << "1.2.3" << 0 << "10"
            << "36" << QStringList{"Enviando dados...", "Erro ao enviar Servidor!"}
            << "Falha ao enviar Servidor: IP Inválido!";
    }
    void sendRefusesWhatTheFieldChecksReject()
    {
        QFETCH(QString, server);
        QFETCH(int, dns);
        QFETCH(QString, idle);
        QFETCH(QString, signal);
        QFETCH(QStringList, lines);
        QFETCH(QString, labelText);
        // Fills in acceptable values first and then replaces the four fields of the row, so that a
        // refusal can come only from what the row sets.
        fillFields();
        form().SetDnsIndex(dns);
        form().SetFieldText(Field::Server, server);
        form().SetFieldText(Field::Idle, idle);
        form().SetFieldText(Field::Signal, signal);
        // With an empty prefix no command fails and only the polls are silenced. A recognition
        // would switch btnReceberConf back on and upset the button check at the end.
        sim().setResponder(FailingWithQuietPolls({}));
        markLog();

        QVERIFY(host().press("btnEnviarConf"));
        WAIT_FOR_LAST_LINE((lines.last()));

        QCOMPARE(newLogLines(), lines);
        QCOMPARE(form().logText(), labelText);
        QCOMPARE(form().logColor(), LogColor::Red);
        // Not even the settings ahead of the refused one go out: in the signal row six acceptable
        // settings come before it, and still nothing is sent.
        QCOMPARE(sentCommands(), QStringList());
        QVERIFY(actionButtons(false, false, false, true));
    }

    void sendCarriesDefaultsForEmptyChoices()
    {
        // No operator and no confirmation selected; a four-digit port as a
        // modem may have reported it.
        fillFields();
        form().SetOperatorIndex(-1);
        form().SetConfirmation(Confirmation::None);
        form().SetFieldText(Field::Port, QStringLiteral("1234"));
        // Makes sure that the form really holds no choice. If the Enabled set by fillFields had
        // remained, the H expected below would prove nothing about the default.
        QCOMPARE(form().ConfirmationChoice(), Confirmation::None);

        QVERIFY(host().press("btnEnviarConf"));
        WAIT_FOR_LAST_LINE((kSeparator));

        const QStringList sent = sentCommands();
        // Index -1 goes out as 0, in line with the rule of index plus one, and a missing
        // confirmation goes out as H, the same as Enabled. The port is not padded to five digits.
        QVERIFY(sent.contains(QStringLiteral("AT+OPER=0")));
        QVERIFY(sent.contains(QStringLiteral("AT+INIC=H")));
        QVERIFY(sent.contains(QStringLiteral("AT+PORT=1234")));
    }

    // The events tell what the form shows: each setting read or written,
    // each step begun, and how the sequence ended, in types.
    void eventsTellWhatHappened_data()
    {
        using R = Outcome::Result;
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("failing");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("idle");
        QTest::addColumn<int>("result");
        // The position of the failing setting in the send's order, starting from 0. When the modem
        // refuses or ignores a command, this equals done, because the settings before it were
        // completed: a refusal at port gives 2 and 2.
        QTest::addColumn<int>("setting"); // -1: none
        QTest::addColumn<int>("done");    // settings read or written
        QTest::addColumn<QString>("failureText");
        QTest::newRow("read") << "btnReceberConf" << QByteArray() << false << "7" << int(R::Success)
                              << -1 << 7 << "";
        QTest::newRow("read refused at port")
            << "btnReceberConf" << QByteArray("AT+PORT?") << false << "7" << int(R::Refused) << 2
            << 2 << "Falha ao receber Porta. Tente novamente";
        QTest::newRow("read unanswered at DNS")
            << "btnReceberConf" << QByteArray("AT+DNS?") << true << "7" << int(R::NoAnswer) << 0
            << 0 << "Falha ao receber DNS. Tente novamente";
        QTest::newRow("send") << "btnEnviarConf" << QByteArray() << false << "7" << int(R::Success)
                              << -1 << 7 << "";
        QTest::newRow("send refused at operator")
            << "btnEnviarConf" << QByteArray("AT+OPER=") << false << "7" << int(R::Refused) << 3
            << 3 << "Falha ao enviar Operadora. Tente novamente";
        QTest::newRow("send unanswered at signal")
            << "btnEnviarConf" << QByteArray("AT+SINAL=") << true << "7" << int(R::NoAnswer) << 6
            << 6 << "Falha ao enviar Qualidade mínima do sinal. Tente novamente";
        // The one kind of row where setting and done differ: idle is setting 5, but the check
        // refuses it before the first write, so nothing is done.
        QTest::newRow("send with idle out of range")
            << "btnEnviarConf" << QByteArray() << false << "3" << int(R::InvalidValue) << 5 << 0
            << "Erro de formatação da Checagem de conexão!";
        QTest::newRow("reset") << "btnResetar" << QByteArray() << false << "7" << int(R::Success)
                               << -1 << 0 << "";
        QTest::newRow("reset refused")
            << "btnResetar" << QByteArray("AT+CLEAR") << false << "7" << int(R::Refused) << -1 << 0
            << "Falha ao resetar as configurações de fábrica. Tente novamente";
    }
    void eventsTellWhatHappened()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, failing);
        QFETCH(bool, silent);
        QFETCH(QString, idle);
        QFETCH(int, result);
        QFETCH(int, setting);
        QFETCH(int, done);
        QFETCH(QString, failureText);
        ModemSimulator::Settings s;
        s.port = "01234";
        sim().setSettings(s);
        fillFields();
        form().SetFieldText(Field::Idle, idle);
        // Has to come before the responder below, since both kinds silence the polls that
        // recognition depends on.
        QVERIFY(host().waitForRecognition());
        // Rows without a failing command keep the simulator's normal answers. The test also keeps
        // an empty prefix away from SilentFor, which would match everything.
        if (!failing.isEmpty())
            sim().setResponder(silent ? SilentFor(failing) : FailingWithQuietPolls(failing));
        EventLog events;
        // Connected before the press, because the sequence may already be under way when press
        // returns and its first events would be missed.
        events.listen(session());

        QVERIFY(host().press(button));
        QTRY_VERIFY_WITH_TIMEOUT(events.outcome.has_value(), waits::kSequenceMs);

        const Outcome &outcome = *events.outcome;
        QCOMPARE(int(outcome.result), result);
        // The cast relies on the Setting enumerators being numbered from 0 in the order of the
        // sequence, as the setting column is.
        QCOMPARE(outcome.setting ? int(*outcome.setting) : -1, setting);
        // The window's words are on its form: the log label, or the last log
        // line where the label stays empty.
        if (!failureText.isEmpty())
            QCOMPARE(form().logText().isEmpty() ? form().logLines().last() : form().logText(),
                     failureText);
        // The modem's reply comes with a refusal, never with silence.
        if (outcome.result == Outcome::Result::Refused)
            QVERIFY(outcome.reply.contains(QStringLiteral("ERROR")));
        // Control characters are trimmed first, so a reply made up only of them still counts as no
        // answer.
        if (outcome.result == Outcome::Result::NoAnswer)
            QVERIFY(cmd::TrimControls(outcome.reply).isEmpty());
        const QList<settings::Setting> all = settings::All();
        if (button == u"btnReceberConf") {
            QCOMPARE(events.read.size(), done);
            // Index 2 is the port, and the leading zero of 01234 has to be kept.
            if (done == 7)
                QCOMPARE(events.read.at(2), QStringLiteral("port=01234"));
        } else {
            // Compares the settings themselves and their order, not just their number. For a reset
            // done is 0, so the list has to be empty.
            QCOMPARE(events.written, all.mid(0, done));
        }
        // A step is begun for each setting taken, and for the one that failed;
        // a field refused by its check ends the send before any step begins.
        const int begun = button == u"btnResetar" || result == int(Outcome::Result::InvalidValue)
                              ? 0
                          : setting < 0 ? done
                                        : setting + 1;
        // A refusal at port, setting 2, gives 3 steps begun and 2 done. A full read has setting
        // -1, so its 7 steps come from done.
        QCOMPARE(events.started, all.mid(0, begun));
    }

    void resetFailureKeepsTheFields()
    {
        fillFields();
        form().SetLogColor(LogColor::Blue); // as a successful send would leave it
        // Only AT+CLEAR is overridden, so the polls are still answered in this test.
        sim().setResponder(ModemSimulator::ReplyAlways(cmd::Clear, Reply{{0, "ERROR\r\n"}}));
        markLog();

        QVERIFY(host().press("btnResetar"));
        WAIT_FOR_LAST_LINE((QStringLiteral("Erro ao resetar as configurações!")));
        // Given a wait of its own, since the buttons may come back later than the error line that
        // ended the previous wait.
        QTRY_VERIFY_WITH_TIMEOUT(actionButtons(true, true, true, true), 5000);

        QCOMPARE(newLogLines(), QStringList({"Resetando...", "Erro ao resetar as configurações!"}));
        QCOMPARE(form().logText(),
                 QStringLiteral("Falha ao resetar as configurações de fábrica. Tente novamente"));
        // The reset keeps the colour it finds.
        QCOMPARE(form().logColor(), LogColor::Blue);
        // The texts are exactly those that fillFields typed, zeros and the single digit included:
        // a failed reset neither puts in factory values nor tidies the fields as a send does.
        QCOMPARE(form().FieldText(Field::Server), QStringLiteral("192.168.001.010"));
        QCOMPARE(form().FieldText(Field::Idle), QStringLiteral("7"));
        QCOMPARE(form().OperatorIndex(), 2);
    }

    void readAppliesValuesAsTheirControlsAllow_data()
    {
        QTest::addColumn<QByteArray>("dns");
        QTest::addColumn<QByteArray>("oper");
        QTest::addColumn<QByteArray>("inic");
        QTest::addColumn<int>("dnsIndex");
        QTest::addColumn<int>("operIndex");
        QTest::addColumn<QString>("checked"); // "D", "H" or "" for neither

        // A DNS value with no matching choice leaves the index at 0, and the read goes on to the
        // end all the same.
        QTest::newRow("DNS 2 ignored")
            << QByteArray("2") << QByteArray("1") << QByteArray("D") << 0 << 0 << "D";
        // Code 0 becomes index -1, which is no selection, just as -1 is sent as 0. In the next row
        // code 7 becomes index 6.
        QTest::newRow("operator 0 clears")
            << QByteArray("0") << QByteArray("0") << QByteArray("H") << 0 << -1 << "H";
        QTest::newRow("confirmation X ignored")
            << QByteArray("1") << QByteArray("7") << QByteArray("X") << 1 << 6 << "";
    }
    void readAppliesValuesAsTheirControlsAllow()
    {
        QFETCH(QByteArray, dns);
        QFETCH(QByteArray, oper);
        QFETCH(QByteArray, inic);
        QFETCH(int, dnsIndex);
        QFETCH(int, operIndex);
        QFETCH(QString, checked);
        ModemSimulator::Settings s;
        s.dns = dns;
        s.oper = oper;
        s.inic = inic;
        sim().setSettings(s);
        // Starts from a selected operator, so that the expected -1 shows the read clearing the
        // choice and not a form that never had one.
        form().SetOperatorIndex(3);
        QVERIFY(host().waitForRecognition());
        markLog();

        QVERIFY(host().press("btnReceberConf"));
        WAIT_FOR_LAST_LINE((kSeparator));

        // The log repeats what the modem sent even when the control ignored it, so DNS 2 is logged
        // although the index stays 0.
        QVERIFY(newLogLines().contains("DNS recebido: " + QString::fromLatin1(dns)));
        QVERIFY(newLogLines().contains("Confirmar conexão recebida: " + QString::fromLatin1(inic)));
        QCOMPARE(form().DnsIndex(), dnsIndex);
        QCOMPARE(form().OperatorIndex(), operIndex);
        const Confirmation expected = checked == "D"   ? Confirmation::Disabled
                                      : checked == "H" ? Confirmation::Enabled
                                                       : Confirmation::None;
        QCOMPARE(form().ConfirmationChoice(), expected);
    }

    void readSwitchingDnsChecksTheOldServerText()
    {
        // DNS "1" changes the choice, whose check runs on the server text as
        // it stands before the server is read: an empty field becomes 0.0.0.0.
        ModemSimulator::Settings s;
        s.dns = "1";
        sim().setSettings(s);
        sim().setResponder(ModemSimulator::ReplyAlways("AT+SERV?", Reply{{0, "ERROR\r\n"}}));
        QVERIFY(host().waitForRecognition());

        QVERIFY(host().press("btnReceberConf"));
        WAIT_FOR_LAST_LINE((QStringLiteral("Erro ao receber Servidor!")));
        QCOMPARE(form().DnsIndex(), 1);
        QCOMPARE(form().FieldText(Field::Server), QStringLiteral("0.0.0.0"));
    }

    void readEndsCleanlyOnAnOperatorThatIsNoNumber()
    {
        ModemSimulator::Settings s;
        s.oper = "x";
        sim().setSettings(s);
        QVERIFY(host().waitForRecognition());
        markLog();

        QVERIFY(host().press("btnReceberConf"));
        WAIT_FOR_LAST_LINE((QStringLiteral("Erro ao receber Operadora!")));

        const QStringList lines = newLogLines();
        // The query itself succeeded, so the value is logged first, and the error follows when x
        // cannot be taken as an operator code.
        QCOMPARE(lines.mid(lines.size() - 2),
                 QStringList({"Operadora recebida: x", "Erro ao receber Operadora!"}));
        QCOMPARE(form().logText(), QStringLiteral("Falha ao receber Operadora. Tente novamente"));
        QVERIFY(!session().state().bBusy);
        QVERIFY(form().isEnabled("btnAtualizar"));
        // The read stops at the operator: the confirmation, next in order, is never asked for.
        QVERIFY(!sentCommands().contains(QStringLiteral("AT+INIC?")));
    }

    void clickDuringAPollWaitsForIt_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("firstCommand");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("receive") << "btnReceberConf" << QByteArray("AT+DNS?") << kSeparator;
        // The complete command, because the check below looks for an exact match. The 0 comes from
        // the DNS index that fillFields sets.
        QTest::newRow("send") << "btnEnviarConf" << QByteArray("AT+DNS=0") << kSeparator;
        QTest::newRow("reset") << "btnResetar" << QByteArray(cmd::Clear) << kSeparator;
    }
    void clickDuringAPollWaitsForIt()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, firstCommand);
        QFETCH(QString, lastLine);
        fillFields();
        QVERIFY(host().waitForRecognition());
        // A slow modem keeps the poll inside its waits long enough to click.
        sim().setReplyDelay(120);
        bool clicked = false;
        QTimer watcher;
        watcher.setInterval(10);
        connect(&watcher, &QTimer::timeout, this, [&] {
            // bPolling can be seen as true here only because the poll's waits let timers run. The
            // button is checked as well, and clicked takes the result of press, so an attempt that
            // did not succeed is repeated at the next timeout.
            if (!clicked && session().state().bPolling && form().isEnabled(button))
                clicked = host().press(button);
        });
        watcher.start();
        QTRY_VERIFY_WITH_TIMEOUT(clicked, 10000);
        watcher.stop();
        WAIT_FOR_LAST_LINE((lastLine));

        // The poll's command got its whole reply before the sequence spoke.
        const QList<QByteArray> received = sim().receivedCommands();
        const qsizetype first = received.indexOf(firstCommand);
        // Greater than 0 covers two cases: the command was found at all, and something stands
        // before it, which makes at(first - 1) valid.
        QVERIFY(first > 0);
        QCOMPARE(received.at(first - 1), QByteArray(cmd::Config));
    }

    // Closing while a sequence runs lets it finish on the open port; the
    // window's request to quit is its own (see the window's tests).
    void closingDuringASequenceLetsItFinish()
    {
        QVERIFY(host().waitForRecognition());
        markLog();
        // The press runs the read; the close arrives inside one of its waits.
        bool closedWhileBusy = false;
        // Armed before the press, which runs the read: the timer can then fire only inside one of
        // the read's waits.
        QTimer::singleShot(1500, &session(), [this, &closedWhileBusy] {
            // Noted before close is called, so that it records the state the close met.
            closedWhileBusy = session().state().bBusy;
            session().close();
        });
        QVERIFY(host().press("btnReceberConf"));
        WAIT_FOR_LAST_LINE((kSeparator));

        // Confirms that the 1500 ms fell inside the read. Had the read already ended, the checks
        // that follow would say nothing about closing during a sequence.
        QVERIFY(closedWhileBusy);
        QVERIFY(newLogLines().contains(QStringLiteral("Configurações recebidas com sucesso!")));
        // Searches the whole log and not only the new lines: the closing message must not have
        // appeared at any time.
        QVERIFY(!form().logLines().contains(QStringLiteral("Aguarde, finalizando conexão.")));
        QVERIFY(session().port() && session().port()->isOpen());
    }
};

// A main without a GUI application is enough because the form is held in memory. The moc output
// has to be included below, since the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestSequences)
#include "tst_sequences.moc"
