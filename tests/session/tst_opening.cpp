// Listing the ports and opening the selected one, by a session hosted as the
// window hosts it, against simulated modems on pseudo-terminals.

#include "link/serialport.h"
#include "modemsimulator.h"
#include "sessionfixture.h"
#include "waits.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{

// Generous: what the session does within one or two ticks of 800 ms.
constexpr int kTick = 800;

QString Missing(const QString &name)
{
    return QStringLiteral("Porta ") + name + QStringLiteral(" não encontrada!");
}

const QString kErrMissing = QStringLiteral("Erro 2: No such file or directory");
const QString kErrInUse = QStringLiteral("Erro 16: Device or resource busy");

// True once a port change or refresh has finished and handed the list back.
bool OpenSequenceDone(const SessionHost &host)
{
    return !host.session.state().bBusy && host.form.isEnabled("cbxPortas") &&
           host.form.isEnabled("btnAtualizar");
}

// A device that opens but refuses 115200 8N1, as some USB adapters refuse
// an unsupported rate; no pseudo-terminal does.
class RefusingLinePort : public SerialPort
{
public:
    void applyLine(const LineSettings &line) override
    {
        SerialPort::applyLine(line);
        setError(22, QStringLiteral("Invalid argument"));
    }
};

} // namespace

class TestOpening : public QObject
{
    Q_OBJECT

private slots:
    void startupOpensFirstEntry();
    void failedStartupOpenWaitsForOperator_data();
    void failedStartupOpenWaitsForOperator();
    void portChangeReopensAndDisablesConfiguration();
    void refreshRebuildsListAndReopensFirstEntry_data();
    void refreshRebuildsListAndReopensFirstEntry();
    void failedPortChangeIsRetriedAtEveryTick();
    void refusedLineSettingsFailTheOpen();
};

void TestOpening::startupOpensFirstEntry()
{
    ModemSimulator first;
    ModemSimulator second;
    QVERIFY(first.start());
    QVERIFY(second.start());
    auto host = ShowSession({first.portName(), second.portName()});
    const ModemSession &session = host->session;
    const WatchedForm &form = host->form;

    QTRY_VERIFY_WITH_TIMEOUT(session.state().bPortOpen, waits::kEventMs);
    QVERIFY(!session.state().bBusy);
    QVERIFY(session.mode() == ModemSession::Mode::Idle || session.state().bPolling);
    QCOMPARE(form.selectedPortIndex(), 0);
    QCOMPARE(form.portNames(), QStringList({first.portName(), second.portName()}));
    QCOMPARE(form.logText(), QString());
    QCOMPARE(form.statusText(), QStringLiteral("Conectando a Porta ") + first.portName());
    // The port list stays the operator's; the configuration waits for the modem.
    QVERIFY(form.isEnabled("cbxPortas"));
    QVERIFY(form.isEnabled("btnAtualizar"));
    QVERIFY(!form.isEnabled("btnEnviarConf"));

    // The line really is open at the modem's settings: it answers the poll.
    QTRY_COMPARE_WITH_TIMEOUT(form.statusText(), Connected(first.portName()), waits::kEventMs);
    QVERIFY(second.receivedCommands().isEmpty());
}

enum class Setup { Missing, InUse, NoPorts };
Q_DECLARE_METATYPE(Setup)

void TestOpening::failedStartupOpenWaitsForOperator_data()
{
    QTest::addColumn<Setup>("setup");
    // For a missing port: the name to list; empty for a simulated modem whose
    // link path does not exist yet.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("log");

    QTest::newRow("missing port") << Setup::Missing << QString() << kErrMissing;
    // Names are shown as they are: no markup, no placeholders.
    QTest::newRow("missing, name like markup")
        << Setup::Missing << QStringLiteral("<b>x</b>") << kErrMissing;
    QTest::newRow("missing, name with percent")
        << Setup::Missing << QStringLiteral("COM%1") << kErrMissing;
    QTest::newRow("port in use") << Setup::InUse << QString() << kErrInUse;
    QTest::newRow("no ports") << Setup::NoPorts << QString() << kErrMissing;
}

void TestOpening::failedStartupOpenWaitsForOperator()
{
    QFETCH(Setup, setup);
    QFETCH(QString, name);
    QFETCH(QString, log);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ModemSimulator sim(dir.filePath(QStringLiteral("ttyModem")));
    SerialPort holder;

    QStringList names;
    QString status;
    if (setup == Setup::Missing) {
        if (name.isEmpty())
            name = sim.portName(); // not started: nothing behind the link path
        names = {name};
        status = Missing(name);
    } else if (setup == Setup::InUse) {
        QVERIFY(sim.start());
        name = sim.portName();
        holder.open(name);
        QCOMPARE(holder.lastError(), 0);
        names = {name};
        status = QStringLiteral("Porta ") + name + QStringLiteral(" em uso!");
    } else {
        // An empty name is not a missing device: the status keeps the attempt.
        status = QStringLiteral("Conectando a Porta ");
    }

    auto host = ShowSession(names);
    const ModemSession &session = host->session;
    const WatchedForm &form = host->form;
    QTRY_COMPARE_WITH_TIMEOUT(form.logText(), log, waits::kEventMs);
    QCOMPARE(form.statusText(), status);
    QVERIFY(!session.state().bPortOpen);
    QVERIFY(session.state().bBusy);

    // The port becomes available, but nothing retries it on its own.
    if (setup == Setup::Missing && name == sim.portName())
        QVERIFY(sim.start());
    holder.close();
    QTest::qWait(3 * kTick + kTick / 2);
    QCOMPARE(form.statusText(), status);
    QCOMPARE(form.logText(), log);
    QVERIFY(!session.state().bPortOpen);
    QVERIFY(session.state().bBusy);
    QVERIFY(session.mode() == ModemSession::Mode::StandingAside);
    QVERIFY(sim.receivedCommands().isEmpty());

    if (!sim.isRunning())
        return;
    // The operator picks the port again: it opens and the poll takes over.
    QVERIFY(form.isEnabled("cbxPortas"));
    host->pickPort(0);
    QTRY_VERIFY_WITH_TIMEOUT(session.state().bPortOpen && OpenSequenceDone(*host), waits::kEventMs);
    QCOMPARE(form.logText(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(form.statusText(), Connected(name), waits::kEventMs);
}

void TestOpening::portChangeReopensAndDisablesConfiguration()
{
    ModemSimulator first;
    ModemSimulator second;
    QVERIFY(first.start());
    QVERIFY(second.start());
    auto host = ShowSession({first.portName(), second.portName()});
    const ModemSession &session = host->session;
    WatchedForm &form = host->form;
    QTRY_COMPARE_WITH_TIMEOUT(form.statusText(), Connected(first.portName()), waits::kEventMs);
    form.SetConfigControlsEnabled(true);

    // The operator steps to the next entry of the list.
    QVERIFY(form.isEnabled("cbxPortas"));
    host->pickPort(form.selectedPortIndex() + 1);
    QTRY_VERIFY_WITH_TIMEOUT(OpenSequenceDone(*host) && session.state().bPortOpen, waits::kEventMs);
    QCOMPARE(form.SelectedPortName(), second.portName());
    QCOMPARE(form.statusText(), QStringLiteral("Conectando a Porta ") + second.portName());
    QCOMPARE(form.logText(), QString());
    // The new port's device has to be recognised before it can be read.
    QVERIFY(!form.isEnabled("btnEnviarConf"));
    QVERIFY(!form.isEnabled("edtServidor"));
    QVERIFY(!form.isEnabled("rgDNS"));

    const qsizetype firstCount = first.receivedCommands().size();
    QTRY_COMPARE_WITH_TIMEOUT(form.statusText(), Connected(second.portName()), waits::kEventMs);
    QVERIFY(form.isEnabled("btnReceberConf"));
    QVERIFY(!form.isEnabled("btnEnviarConf"));
    QCOMPARE(first.receivedCommands().size(), firstCount);
}

void TestOpening::refreshRebuildsListAndReopensFirstEntry_data()
{
    QTest::addColumn<bool>("newPortFirst");
    QTest::newRow("same list: the open port again") << false;
    QTest::newRow("a new port listed first") << true;
}

void TestOpening::refreshRebuildsListAndReopensFirstEntry()
{
    QFETCH(bool, newPortFirst);

    ModemSimulator first;
    ModemSimulator added;
    QVERIFY(first.start());
    QVERIFY(added.start());
    auto names = std::make_shared<QStringList>(QStringList{first.portName()});
    SessionHost host([names] { return *names; });
    host.show();
    const ModemSession &session = host.session;
    WatchedForm &form = host.form;
    QTRY_COMPARE_WITH_TIMEOUT(form.statusText(), Connected(first.portName()), waits::kEventMs);
    form.SetConfigControlsEnabled(true);

    const QStringList after = newPortFirst ? QStringList{added.portName(), first.portName()}
                                           : QStringList{first.portName()};
    *names = after;
    const SerialPort *before = session.port();
    QVERIFY(host.press("btnAtualizar"));

    // The port is replaced even when the same one is opened again.
    QTRY_VERIFY_WITH_TIMEOUT(session.port() != before && OpenSequenceDone(host), waits::kEventMs);
    QVERIFY(session.state().bPortOpen);
    QCOMPARE(form.portNames(), after);
    QCOMPARE(form.selectedPortIndex(), 0);
    QVERIFY(!form.isEnabled("btnEnviarConf"));
    QVERIFY(!form.isEnabled("edtServidor"));
    QTRY_COMPARE_WITH_TIMEOUT(form.statusText(), Connected(after.first()), waits::kEventMs);
}

void TestOpening::failedPortChangeIsRetriedAtEveryTick()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ModemSimulator first;
    ModemSimulator later(dir.filePath(QStringLiteral("ttyLater")));
    QVERIFY(first.start());
    const QString name = later.portName();
    auto host = ShowSession({first.portName(), name});
    const ModemSession &session = host->session;
    WatchedForm &form = host->form;
    QTRY_COMPARE_WITH_TIMEOUT(form.statusText(), Connected(first.portName()), waits::kEventMs);

    QVERIFY(form.isEnabled("cbxPortas"));
    host->pickPort(form.selectedPortIndex() + 1);
    QTRY_COMPARE_WITH_TIMEOUT(form.logText(), kErrMissing, waits::kEventMs);
    QCOMPARE(form.statusText(), Missing(name));
    QTRY_VERIFY_WITH_TIMEOUT(OpenSequenceDone(*host), waits::kEventMs);
    QVERIFY(!session.state().bPortOpen);

    // The ticks keep trying: wipe the messages and they come back.
    for (int round = 0; round < 2; ++round) {
        form.SetLogText(QString());
        form.SetStatusText(QString());
        QTRY_COMPARE_WITH_TIMEOUT(form.logText(), kErrMissing, waits::kEventMs);
        QCOMPARE(form.statusText(), Missing(name));
    }

    QVERIFY(later.start());
    QTRY_VERIFY_WITH_TIMEOUT(session.state().bPortOpen, waits::kEventMs);
    QCOMPARE(form.logText(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(form.statusText(), Connected(name), waits::kEventMs);
}

// A line the device will not set up fails the open like any other failure:
// the error is reported and the port closed.
void TestOpening::refusedLineSettingsFailTheOpen()
{
    ModemSimulator sim;
    QVERIFY(sim.start());
    const QString name = sim.portName();
    SessionHost host([name] { return QStringList{name}; });
    host.session.setPortFactory([] { return std::make_unique<RefusingLinePort>(); });
    host.show();
    const ModemSession &session = host.session;
    const WatchedForm &form = host.form;

    QTRY_COMPARE_WITH_TIMEOUT(form.logText(), QStringLiteral("Erro 22: Invalid argument"),
                              waits::kEventMs);
    QVERIFY(!session.state().bPortOpen);
    QVERIFY(session.port() && !session.port()->isOpen());
    QCOMPARE(form.statusText(), QStringLiteral("Conectando a Porta ") + name);

    // Nothing is ever said to a device whose line is wrong.
    QTest::qWait(2000);
    QVERIFY(sim.receivedCommands().isEmpty());
    QVERIFY(!form.isEnabled("btnReceberConf"));
}

QTEST_GUILESS_MAIN(TestOpening)
#include "tst_opening.moc"
