// The operator's three sequences (read, send, factory reset), driven through
// the real window against the simulated modem.

#include "modemsimulator.h"
#include "rules/commandset.h"
#include "shell/uPrincipal.h"
#include "windowprobe.h"
#include "shell/widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <memory>

using Reply = ModemSimulator::Reply;

namespace
{

// Fifty plus signs. A read, send or reset that succeeds writes this as its last log line, while a
// failed one ends with its error line, so waiting for the separator is also waiting for success.
const QString kSeparator(50, QLatin1Char('+'));
constexpr int kSequenceTimeout = 40000;

// Waits until the command log ends with line and no sequence runs.
#define WAIT_FOR_LAST_LINE(line)                                                                   \
    QTRY_VERIFY_WITH_TIMEOUT(!w->session().state().bBusy && logLines().last() == (line),           \
                             kSequenceTimeout)

// The status label's colour is read from its palette's WindowText role. The tests expect blue
// after a successful read or send and red after a failed one.
QColor LogColor(const TfrmCorvella &w)
{
    return WindowProbe(w).lblLog()->palette().color(QPalette::WindowText);
}

// Answers every command starting with prefix with an error, and keeps the
// presence poll quiet, so that no recognition re-enables a button while a
// test reads the state a failure left.
ModemSimulator::Responder FailingWithQuietPolls(const QByteArray &prefix)
{
    // The prefix is captured by value because the responder is kept and called long after the
    // argument is gone.
    return [prefix](const QByteArray &command) -> std::optional<Reply> {
        // Every byte array starts with an empty one, so without the isEmpty() test an empty prefix
        // would make each command fail. With it, passing {} only silences the polls.
        if (!prefix.isEmpty() && command.startsWith(prefix))
            return Reply{{0, "ERROR\r\n"}};
        // An empty Reply means the poll gets no answer at all, which is different from the nullopt
        // below: that leaves the command to the simulator's own handling.
        if (command == cmd::Config)
            return Reply{};
        return std::nullopt;
    };
}

} // namespace

// Each test gets a fresh simulator and window from init(). A typical test sets the simulated
// modem's values or the window's fields, calls markLog(), clicks a button and waits with
// WAIT_FOR_LAST_LINE until the session is no longer busy and the expected line is last in the log.
// It then compares three things: the log lines since the mark, the commands the modem received,
// and the state of the controls. The macro uses w and logLines(), so it works only inside this
// class.
class TestSequences : public QObject
{
    Q_OBJECT

    std::unique_ptr<ModemSimulator> sim;
    // Declared after sim, so that even without cleanup() the window would be destroyed first. Its
    // port callback holds a plain pointer to the simulator.
    std::unique_ptr<TfrmCorvella> w;
    // Counts calls of the quit callback that init() installs. The callback only counts, so a
    // closing window does not end the test program.
    int quitRequests = 0;
    // Number of log lines present at the last mark, which is also the index of the first line
    // written after it.
    int logMark = 0;

    // Splitting an empty text still gives one empty string, so the list is never empty and last()
    // can be called on it before anything has been logged.
    QStringList logLines() const
    {
        return WindowProbe(w).memoComandos()->toPlainText().split(QLatin1Char('\n'));
    }
    // The command-log lines written since the last mark.
    QStringList newLogLines() const { return logLines().mid(logMark); }
    // Moves both starting points together, the log's and the simulator's command list, so that
    // newLogLines() and sentCommands() cover the same stretch. Call it right before the click
    // under test; anything logged or sent earlier then drops out of the comparison.
    void markLog()
    {
        logMark = logLines().size();
        sim->clearReceivedCommands();
    }
    // Everything the modem received since the last mark, polls left out.
    QStringList sentCommands() const
    {
        // Polls arrive on their own schedule, so their number and place would vary from run to
        // run. The report that closes a read or send is the same command and is dropped too; tests
        // that want to see it look at receivedCommands() instead.
        QStringList out;
        for (const QByteArray &c : sim->receivedCommands())
            if (c != cmd::Config)
                out << QString::fromLatin1(c);
        return out;
    }
    // True only if all four buttons match. The order of the arguments is send, reset, receive,
    // refresh, so actionButtons(false, false, false, true) means that refresh alone is enabled.
    bool actionButtons(bool send, bool reset, bool receive, bool refresh) const
    {
        return WindowProbe(w).btnEnviarConf()->isEnabled() == send &&
               WindowProbe(w).btnResetar()->isEnabled() == reset &&
               WindowProbe(w).btnReceberConf()->isEnabled() == receive &&
               WindowProbe(w).btnAtualizar()->isEnabled() == refresh;
    }
    // True only when every setting's control is enabled. A false result says that at least one of
    // them is disabled, not that all are.
    bool configControlsEnabled() const
    {
        return WindowProbe(w).rgDNS()->isEnabled() && WindowProbe(w).edtServidor()->isEnabled() &&
               WindowProbe(w).edtPorta()->isEnabled() &&
               WindowProbe(w).cbxOperadora()->isEnabled() &&
               WindowProbe(w).rbDesabilitado()->isEnabled() &&
               WindowProbe(w).rbHabilitado()->isEnabled() &&
               WindowProbe(w).edtOcioso()->isEnabled() && WindowProbe(w).edtSinal()->isEnabled();
    }

    // The receive button becoming enabled is taken as the sign that the window has recognised the
    // modem. Polls must still be answered at this point, so a responder that silences them has to
    // be installed afterwards.
    void waitForRecognition()
    {
        QTRY_VERIFY_WITH_TIMEOUT(WindowProbe(w).btnReceberConf()->isEnabled(), 10000);
    }
    // Fills the window as an operator would before sending.
    void fillFields()
    {
        // Enabling controls and buttons by hand lets a send or reset test start without waiting
        // for recognition.
        w->SetConfigControlsEnabled(true);
        w->SetActionButtonsEnabled(true);
        // The DNS choice comes before the server text because changing the choice runs a check on
        // whatever the server field holds at that moment and may rewrite it.
        WindowProbe(w).rgDNS()->setItemIndex(0);
        WindowProbe(w).edtServidor()->setText(QStringLiteral("192.168.001.010"));
        WindowProbe(w).edtPorta()->setText(QStringLiteral("8080"));
        // The list index is one below the operator number, so index 2 goes out as AT+OPER=3.
        WindowProbe(w).cbxOperadora()->setCurrentIndex(2);
        WindowProbe(w).rbHabilitado()->setChecked(true);
        // A single digit, which is sent padded to two as AT+OC=07.
        WindowProbe(w).edtOcioso()->setText(QStringLiteral("7"));
        WindowProbe(w).edtSinal()->setText(QStringLiteral("20"));
    }

private slots:
    void init()
    {
        // The simulator has to be running before the window exists, because the window gets its
        // only port name from it.
        sim = std::make_unique<ModemSimulator>();
        QVERIFY(sim->start());
        ModemSimulator *s = sim.get();
        w = std::make_unique<TfrmCorvella>([s] { return QStringList{s->portName()}; });
        quitRequests = 0;
        // Must be in place before any test closes the window; closingDuringASequenceLetsItFinish()
        // checks the count.
        w->SetQuitRequest([this] { ++quitRequests; });
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Opening the port happens while events are processed, after the constructor has returned.
        // A test that began earlier could click with no modem connected.
        QTRY_VERIFY_WITH_TIMEOUT(w->session().state().bPortOpen, 5000);
    }
    void cleanup()
    {
        // The window goes first: its port callback points at the simulator, and its session has
        // the simulator's port open.
        w.reset();
        sim.reset();
    }

    void readsEverySetting()
    {
        // The values are chosen to be recognisable in the window: DNS 1 allows a host name as
        // server, and the port's leading zeros show that the text is taken over as received, not
        // converted to a number and back.
        ModemSimulator::Settings s;
        s.dns = "1";
        s.serv = "modem.example.org";
        s.port = "00080";
        s.oper = "6";
        s.inic = "H";
        s.oc = "20";
        s.sinal = "15";
        sim->setSettings(s);
        waitForRecognition();
        markLog();

        // The click starts the read, which handles events during its waits. The line after it
        // covers whatever is left, and also requires that the session is no longer busy.
        QTest::mouseClick(WindowProbe(w).btnReceberConf(), Qt::LeftButton);
        WAIT_FOR_LAST_LINE((kSeparator));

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
        QCOMPARE(WindowProbe(w).lblLog()->text(),
                 QStringLiteral("Configurações recebidas com sucesso!"));
        QCOMPARE(LogColor(*w), QColor(Qt::blue));
        // The DNS value is used directly as the index, unlike the operator, whose number is one
        // above its index.
        QCOMPARE(WindowProbe(w).rgDNS()->itemIndex(), 1);
        QCOMPARE(WindowProbe(w).edtServidor()->text(), QStringLiteral("modem.example.org"));
        QCOMPARE(WindowProbe(w).edtPorta()->text(), QStringLiteral("00080"));
        QCOMPARE(WindowProbe(w).cbxOperadora()->currentText(), QStringLiteral("6 - Tim"));
        QVERIFY(WindowProbe(w).rbHabilitado()->isChecked());
        QCOMPARE(WindowProbe(w).edtOcioso()->text(), QStringLiteral("20"));
        QCOMPARE(WindowProbe(w).edtSinal()->text(), QStringLiteral("15"));
        QVERIFY(configControlsEnabled());
        QVERIFY(actionButtons(true, true, true, true));
        QVERIFY(WindowProbe(w).cbxPortas()->isEnabled());
        // The configuration report closes the read.
        const QList<QByteArray> received = sim->receivedCommands();
        // The raw list is used because sentCommands() leaves out the closing report. The index
        // test comes before at(), which must not be called past the end.
        const qsizetype sinal = received.indexOf(QByteArray(cmd::SinalQuery));
        QVERIFY(sinal >= 0 && sinal + 1 < received.size());
        QCOMPARE(received.at(sinal + 1), QByteArray(cmd::Config));
    }

    void sendsEverySetting()
    {
        fillFields();
        markLog();

        QTest::mouseClick(WindowProbe(w).btnEnviarConf(), Qt::LeftButton);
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
        // The report follows the last write, so the test gives it time to arrive before looking at
        // the entry after AT+SINAL=20.
        QVERIFY(sim->waitForCommand(cmd::Config, 5000));
        const QList<QByteArray> received = sim->receivedCommands();
        QCOMPARE(received.at(received.indexOf(QByteArray("AT+SINAL=20")) + 1),
                 QByteArray(cmd::Config));
        QCOMPARE(WindowProbe(w).lblLog()->text(),
                 QStringLiteral("Configurações enviadas com sucesso!"));
        QCOMPARE(LogColor(*w), QColor(Qt::blue));
        QVERIFY(actionButtons(true, true, true, true));

        const ModemSimulator::Settings s = sim->settings();
        QCOMPARE(s.serv, QByteArray("192.168.1.10"));
        QCOMPARE(s.oper, QByteArray("3"));
        QCOMPARE(s.oc, QByteArray("07"));
    }

    void resetsToFactorySettings()
    {
        // The modem starts from a server other than the factory one, so that the last check of
        // this test shows that AT+CLEAR really took effect there.
        ModemSimulator::Settings s;
        s.dns = "1";
        s.serv = "host";
        sim->setSettings(s);
        fillFields();
        // Together with fillFields() this gives every field a value that differs from the factory
        // one expected below, so no comparison can pass just because a field was left alone. The
        // index is set before the server text, since switching it checks that text.
        WindowProbe(w).rgDNS()->setItemIndex(1);
        WindowProbe(w).edtServidor()->setText(QStringLiteral("a.host.name"));
        markLog();

        QTest::mouseClick(WindowProbe(w).btnResetar(), Qt::LeftButton);
        WAIT_FOR_LAST_LINE((kSeparator));

        QCOMPARE(newLogLines(), QStringList({"Resetando...", "Resetado com sucesso!", kSeparator}));
        // AT+CLEAR is the only command besides polls, so the window fills in the factory values
        // itself and does not read them back from the modem.
        QCOMPARE(sentCommands(), QStringList({"AT+CLEAR"}));
        QCOMPARE(WindowProbe(w).rgDNS()->itemIndex(), 0);
        QCOMPARE(WindowProbe(w).edtServidor()->text(), QStringLiteral("000.000.000.000"));
        QCOMPARE(WindowProbe(w).edtPorta()->text(), QStringLiteral("00000"));
        QCOMPARE(WindowProbe(w).cbxOperadora()->currentText(), QStringLiteral("4 - Oi"));
        QVERIFY(WindowProbe(w).rbDesabilitado()->isChecked());
        QVERIFY(!WindowProbe(w).rbHabilitado()->isChecked());
        QCOMPARE(WindowProbe(w).edtOcioso()->text(), QStringLiteral("15"));
        QCOMPARE(WindowProbe(w).edtSinal()->text(), QStringLiteral("10"));
        // A successful reset leaves the status label empty, whereas a successful read or send puts
        // its closing message there.
        QCOMPARE(WindowProbe(w).lblLog()->text(), QString());
        QVERIFY(actionButtons(true, true, true, true));
        QCOMPARE(sim->settings().serv, QByteArray("000.000.000.000"));
    }

    // The step is the position of the failing query in the read, counted from 0, and so also the
    // number of values received before it.
    void readStopsAtTheFailingQuery_data()
    {
        QTest::addColumn<int>("step");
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
        QTest::newRow("Sinal") << 6 << "Erro ao receber Qualidade Mínima do Sinal!"
                               << "Falha ao receber Qualidade mínima do sinal. Tente novamente";
    }
    // With step 2, for example, the log must hold the opening line, the DNS and server values and
    // then the port's error line, and the modem must have received AT+DNS?, AT+SERV? and AT+PORT?
    // but nothing later.
    void readStopsAtTheFailingQuery()
    {
        QFETCH(int, step);
        QFETCH(QString, failLine);
        QFETCH(QString, failText);
        // This list and valueLines below follow the order of the read and share their index with
        // step; a change to the sequence's order has to be made in both and in the data rows.
        const QList<QByteArray> queries = {"AT+DNS?",  "AT+SERV?", "AT+PORT?", "AT+OPER?",
                                           "AT+INIC?", "AT+OC?",   "AT+SINAL?"};
        const QStringList valueLines = {"DNS recebido: 0",
                                        "Servidor recebido: 10.1.2.3",
                                        "Porta recebida: 01234",
                                        "Operadora recebida: 2",
                                        "Confirmar conexão recebida: D",
                                        "Checagem de conexão recebida: 30",
                                        "Qualidade mínima do sinal recebida: 12"};
        // DNS and the confirmation are not set here. The lines expecting 0 and D for them rely on
        // the simulator's defaults.
        ModemSimulator::Settings s;
        s.serv = "10.1.2.3";
        s.port = "01234";
        s.oper = "2";
        s.oc = "30";
        s.sinal = "12";
        sim->setSettings(s);
        waitForRecognition();
        markLog();
        // Installed only after recognition, because it stops answering the polls that recognition
        // depends on.
        sim->setResponder(FailingWithQuietPolls(queries.at(step)));

        QTest::mouseClick(WindowProbe(w).btnReceberConf(), Qt::LeftButton);
        WAIT_FOR_LAST_LINE((failLine));

        QCOMPARE(newLogLines(), QStringList{"Recebendo dados..."} + valueLines.mid(0, step) +
                                    QStringList{failLine});
        QCOMPARE(WindowProbe(w).lblLog()->text(), failText);
        QCOMPARE(LogColor(*w), QColor(Qt::red));
        QStringList expectedSent;
        // The bound is inclusive because the failing query is itself sent; only those after it are
        // not.
        for (int i = 0; i <= step; ++i)
            expectedSent << QString::fromLatin1(queries.at(i));
        QCOMPARE(sentCommands(), expectedSent);
        // Only refresh comes back; the earlier values stay applied.
        QVERIFY(actionButtons(false, false, false, true));
        QVERIFY(!configControlsEnabled());
        // The server is query 1, so its value is applied only when the failure comes later. At
        // step 1 the server query is the one that fails.
        if (step > 1)
            QCOMPARE(WindowProbe(w).edtServidor()->text(), QStringLiteral("10.1.2.3"));
        // The operator is query 3; the modem's 2 selects index 1.
        if (step > 3)
            QCOMPARE(WindowProbe(w).cbxOperadora()->currentIndex(), 1);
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
    // The counterpart of the read test, with the same meaning of step. Here the responder matches
    // by prefix because the value follows the equals sign: AT+PORT= catches AT+PORT=8080 whatever
    // the port is.
    void sendStopsAtTheFailingCommand()
    {
        QFETCH(int, step);
        QFETCH(QString, failLine);
        QFETCH(QString, failText);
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
        sim->setResponder(FailingWithQuietPolls(writes.at(step)));

        QTest::mouseClick(WindowProbe(w).btnEnviarConf(), Qt::LeftButton);
        WAIT_FOR_LAST_LINE((failLine));

        QCOMPARE(newLogLines(), QStringList{"Enviando dados..."} + successLines.mid(0, step) +
                                    QStringList{failLine});
        QCOMPARE(WindowProbe(w).lblLog()->text(), failText);
        QCOMPARE(LogColor(*w), QColor(Qt::red));
        const QStringList sent = sentCommands();
        // Polls are left out of this count, so step + 1 means the earlier writes plus the refused
        // one. The size is checked before last() needs an entry.
        QCOMPARE(sent.size(), step + 1);
        QVERIFY(sent.last().startsWith(QString::fromLatin1(writes.at(step))));
        QVERIFY(actionButtons(false, false, false, true));
        // The port list stays usable after a failure, although the action buttons other than
        // refresh are disabled.
        QVERIFY(WindowProbe(w).cbxPortas()->isEnabled());
    }

    // The modem refuses nothing in these rows; the window's own checks do. The last command sent
    // therefore belongs to the setting before the rejected one, such as AT+DNS=0 when the server
    // is rejected.
    void sendRefusesWhatTheFieldChecksReject_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("dns");
        QTest::addColumn<QString>("idle");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QStringList>("tail");  // last command-log lines
        QTest::addColumn<QString>("labelText"); // lblLog afterwards
        QTest::addColumn<QString>("lastSent");  // last command sent

        QTest::newRow("server without three dots")
            << "1.2.3" << 0 << "10"
            << "10" << QStringList{"DNS enviado com sucesso!", "Erro ao enviar Servidor!"}
            << "Falha ao enviar Servidor: IP Inválido!"
            << "AT+DNS=0";
        // A host name read from a modem may carry a carriage return; sending
        // it would run the rest of the text as a command of its own.
        QTest::newRow("server with a carriage return")
            << "a\rAT+CLEAR" << 1 << "10"
            << "10" << QStringList{"DNS enviado com sucesso!", "Erro ao enviar Servidor!"}
            << "Falha ao enviar Servidor: IP Inválido!"
            << "AT+DNS=1";
        // A rejected idle value logs only its format error and leaves the status label empty. The
        // signal row below differs: it logs a second line and sets the label.
        QTest::newRow("idle out of range")
            << "10.0.0.1" << 0 << "4"
            << "10"
            << QStringList{"Confirmar conexão enviada com sucesso!",
                           "Erro de formatação da Checagem de conexão!"}
            << ""
            << "AT+INIC=H";
        QTest::newRow("signal out of range")
            << "10.0.0.1" << 0 << "10"
            << "36"
            << QStringList{"Checagem de conexão enviada com sucesso!",
                           "Erro de formatação da Qualidade mínima do sinal!",
                           "Erro ao enviar Qualidade mínima do sinal!"}
            << "Falha ao enviar Qualidade mínima do sinal. Tente novamente"
            << "AT+OC=10";
    }
    void sendRefusesWhatTheFieldChecksReject()
    {
        QFETCH(QString, server);
        QFETCH(int, dns);
        QFETCH(QString, idle);
        QFETCH(QString, signal);
        QFETCH(QStringList, tail);
        QFETCH(QString, labelText);
        QFETCH(QString, lastSent);
        fillFields();
        // The index is set before the server text so that the check run by switching it cannot
        // alter the row's text.
        WindowProbe(w).rgDNS()->setItemIndex(dns);
        WindowProbe(w).edtServidor()->setText(server);
        WindowProbe(w).edtOcioso()->setText(idle);
        WindowProbe(w).edtSinal()->setText(signal);
        // With an empty prefix no command fails. Only the polls go unanswered, so no recognition
        // enables the buttons before the last check.
        sim->setResponder(FailingWithQuietPolls({}));
        markLog();

        QTest::mouseClick(WindowProbe(w).btnEnviarConf(), Qt::LeftButton);
        WAIT_FOR_LAST_LINE((tail.last()));

        // Only the end of the log is compared, since the number of successful lines before it
        // depends on the row.
        QCOMPARE(newLogLines().mid(newLogLines().size() - tail.size()), tail);
        QCOMPARE(WindowProbe(w).lblLog()->text(), labelText);
        QCOMPARE(sentCommands().last(), lastSent);
        QVERIFY(actionButtons(false, false, false, true));
    }

    void sendCarriesDefaultsForEmptyChoices()
    {
        // No operator and no confirmation selected; a four-digit port as a
        // modem may have reported it.
        fillFields();
        // No selection is index -1, which is sent as operator 0 by the same step of one between
        // index and number.
        WindowProbe(w).cbxOperadora()->setCurrentIndex(-1);
        // A checked radio button in an exclusive group cannot be unchecked by setChecked(false).
        // Exclusivity is lifted for that one call and then restored, which leaves neither button
        // checked.
        WindowProbe(w).rbHabilitado()->setAutoExclusive(false);
        WindowProbe(w).rbHabilitado()->setChecked(false);
        WindowProbe(w).rbHabilitado()->setAutoExclusive(true);
        WindowProbe(w).edtPorta()->setText(QStringLiteral("1234"));
        QVERIFY(!WindowProbe(w).rbDesabilitado()->isChecked() &&
                !WindowProbe(w).rbHabilitado()->isChecked());

        QTest::mouseClick(WindowProbe(w).btnEnviarConf(), Qt::LeftButton);
        WAIT_FOR_LAST_LINE((kSeparator));

        const QStringList sent = sentCommands();
        QVERIFY(sent.contains(QStringLiteral("AT+OPER=0")));
        QVERIFY(sent.contains(QStringLiteral("AT+INIC=H")));
        // The port is not padded to five digits on its way out.
        QVERIFY(sent.contains(QStringLiteral("AT+PORT=1234")));
    }

    void resetFailureKeepsTheFields()
    {
        fillFields();
        // Blue is set beforehand so that a reset that turned the label red, as a failed read or
        // send does, would be noticed.
        w->SetLogColor(Qt::blue); // as a successful send would leave it
        sim->setResponder(ModemSimulator::ReplyAlways(cmd::Clear, Reply{{0, "ERROR\r\n"}}));
        markLog();

        QTest::mouseClick(WindowProbe(w).btnResetar(), Qt::LeftButton);
        WAIT_FOR_LAST_LINE((QStringLiteral("Erro ao resetar as configurações!")));
        // Only AT+CLEAR is answered with an error here and polls still get their replies, so the
        // buttons are given time to come back instead of being read once.
        QTRY_VERIFY_WITH_TIMEOUT(actionButtons(true, true, true, true), 5000);

        QCOMPARE(newLogLines(), QStringList({"Resetando...", "Erro ao resetar as configurações!"}));
        QCOMPARE(WindowProbe(w).lblLog()->text(),
                 QStringLiteral("Falha ao resetar as configurações de fábrica. Tente novamente"));
        // The reset keeps the colour it finds.
        QCOMPARE(LogColor(*w), QColor(Qt::blue));
        QCOMPARE(WindowProbe(w).edtServidor()->text(), QStringLiteral("192.168.001.010"));
        QCOMPARE(WindowProbe(w).edtOcioso()->text(), QStringLiteral("7"));
        QCOMPARE(WindowProbe(w).cbxOperadora()->currentIndex(), 2);
    }

    // Each row pairs raw modem values with the control states they should lead to. Operator 1
    // gives index 0, 7 gives index 6, and 0 gives -1, no selection.
    void readAppliesValuesAsTheirControlsAllow_data()
    {
        QTest::addColumn<QByteArray>("dns");
        QTest::addColumn<QByteArray>("oper");
        QTest::addColumn<QByteArray>("inic");
        QTest::addColumn<int>("dnsIndex");
        QTest::addColumn<int>("operIndex");
        QTest::addColumn<QString>("checked"); // "D", "H" or "" for neither

        QTest::newRow("DNS 2 ignored")
            << QByteArray("2") << QByteArray("1") << QByteArray("D") << 0 << 0 << "D";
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
        sim->setSettings(s);
        // A selection is made first so that the row with operator 0 shows it being cleared;
        // otherwise an index of -1 could simply be the starting state.
        WindowProbe(w).cbxOperadora()->setCurrentIndex(3);
        waitForRecognition();
        markLog();

        QTest::mouseClick(WindowProbe(w).btnReceberConf(), Qt::LeftButton);
        WAIT_FOR_LAST_LINE((kSeparator));

        // The log shows the value as received even where the control ignores it, as with DNS 2 or
        // confirmation X.
        QVERIFY(newLogLines().contains("DNS recebido: " + QString::fromLatin1(dns)));
        QVERIFY(newLogLines().contains("Confirmar conexão recebida: " + QString::fromLatin1(inic)));
        QCOMPARE(WindowProbe(w).rgDNS()->itemIndex(), dnsIndex);
        QCOMPARE(WindowProbe(w).cbxOperadora()->currentIndex(), operIndex);
        // For an empty expected text both comparisons are with false, so neither button may be
        // checked.
        QCOMPARE(WindowProbe(w).rbDesabilitado()->isChecked(), checked == "D");
        QCOMPARE(WindowProbe(w).rbHabilitado()->isChecked(), checked == "H");
    }

    void readSwitchingDnsChecksTheOldServerText()
    {
        // DNS "1" changes the choice, whose check runs on the server text as
        // it stands before the server is read: an empty field becomes 0.0.0.0.
        ModemSimulator::Settings s;
        s.dns = "1";
        sim->setSettings(s);
        // Failing the server query ends the read before a received server could replace the text
        // that the check produced.
        sim->setResponder(ModemSimulator::ReplyAlways(cmd::ServQuery, Reply{{0, "ERROR\r\n"}}));
        waitForRecognition();

        QTest::mouseClick(WindowProbe(w).btnReceberConf(), Qt::LeftButton);
        WAIT_FOR_LAST_LINE((QStringLiteral("Erro ao receber Servidor!")));
        QCOMPARE(WindowProbe(w).rgDNS()->itemIndex(), 1);
        QCOMPARE(WindowProbe(w).edtServidor()->text(), QStringLiteral("0.0.0.0"));
    }

    void readEndsCleanlyOnAnOperatorThatIsNoNumber()
    {
        ModemSimulator::Settings s;
        s.oper = "x";
        sim->setSettings(s);
        waitForRecognition();
        markLog();

        QTest::mouseClick(WindowProbe(w).btnReceberConf(), Qt::LeftButton);
        WAIT_FOR_LAST_LINE((QStringLiteral("Erro ao receber Operadora!")));

        const QStringList lines = newLogLines();
        // The reply itself arrives and is logged; the error comes only when x cannot be used as an
        // operator number. That is why both lines appear for one query.
        QCOMPARE(lines.mid(lines.size() - 2),
                 QStringList({"Operadora recebida: x", "Erro ao receber Operadora!"}));
        QCOMPARE(WindowProbe(w).lblLog()->text(),
                 QStringLiteral("Falha ao receber Operadora. Tente novamente"));
        // The sequence must also release its busy state on this path, and refresh must be usable,
        // or the operator could not try again.
        QVERIFY(!w->session().state().bBusy);
        QVERIFY(WindowProbe(w).btnAtualizar()->isEnabled());
        QVERIFY(!sentCommands().contains(QStringLiteral("AT+INIC?")));
    }

    void clickDuringAPollWaitsForIt_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("firstCommand");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("receive") << "btnReceberConf" << QByteArray(cmd::DnsQuery) << kSeparator;
        // The value is 0 because fillFields() selects DNS index 0.
        QTest::newRow("send") << "btnEnviarConf" << QByteArray("AT+DNS=0") << kSeparator;
        QTest::newRow("reset") << "btnResetar" << QByteArray(cmd::Clear) << kSeparator;
    }
    void clickDuringAPollWaitsForIt()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, firstCommand);
        QFETCH(QString, lastLine);
        fillFields();
        waitForRecognition();
        // A slow modem keeps the poll inside its waits long enough to click.
        sim->setReplyDelay(120);
        auto *target = w->findChild<QPushButton *>(button);
        QVERIFY(target);
        bool clicked = false;
        QTimer watcher;
        watcher.setInterval(10);
        connect(&watcher, &QTimer::timeout, this, [&] {
            // Clicks once only, and only while a poll is under way and the button accepts clicks.
            // The flag is set before click(), which may handle events of its own before it
            // returns.
            if (!clicked && w->session().state().bPolling && target->isEnabled()) {
                clicked = true;
                target->click();
            }
        });
        watcher.start();
        // This wait runs the event loop, without which neither the polls nor the watcher would
        // make progress.
        QTRY_VERIFY_WITH_TIMEOUT(clicked, 10000);
        watcher.stop();
        WAIT_FOR_LAST_LINE((lastLine));

        // The poll's command got its whole reply before the sequence spoke.
        const QList<QByteArray> received = sim->receivedCommands();
        const qsizetype first = received.indexOf(firstCommand);
        // Rules out both a missing command (-1) and one with nothing before it (0), so that first
        // - 1 below is a valid index.
        QVERIFY(first > 0);
        // The command right before the sequence's first one is the poll, so nothing was sent in
        // between.
        QCOMPARE(received.at(first - 1), QByteArray(cmd::Config));
    }

    void closingDuringASequenceLetsItFinish()
    {
        waitForRecognition();
        markLog();
        // The click runs the read; the close arrives inside one of its waits.
        QTimer::singleShot(1500, w.get(), [this] {
            // The read has to last longer than the timer's 1.5 seconds. If it had already ended,
            // this check would fail and the close would not be made.
            QVERIFY(w->session().state().bBusy);
            w->close();
        });
        // The timer is armed before this line because the click may not return until the read is
        // over.
        QTest::mouseClick(WindowProbe(w).btnReceberConf(), Qt::LeftButton);
        WAIT_FOR_LAST_LINE((kSeparator));

        QVERIFY(newLogLines().contains(QStringLiteral("Configurações recebidas com sucesso!")));
        // The whole log is searched, not just the part since the mark: closing during a sequence
        // must not write this line.
        QVERIFY(!logLines().contains(QStringLiteral("Aguarde, finalizando conexão.")));
        // The close takes effect exactly once: it is not lost while the read goes on, nor repeated
        // when the read ends.
        QCOMPARE(quitRequests, 1);
    }
};

// The window is made of widgets, so this test needs the application object with GUI support that
// this macro sets up, not the guiless variant.
QTEST_MAIN(TestSequences)
#include "tst_sequences.moc"
