// Listing the ports and opening the selected one, driven through the real
// window against simulated modems on pseudo-terminals.

#include "link/serialport.h"
#include "modemsimulator.h"
#include "shell/uPrincipal.h"
#include "windowprobe.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{

// Generous: what the window does within one or two ticks of 800 ms.
constexpr int kWait = 10000;
constexpr int kTick = 800;

QComboBox *PortList(const TfrmCorvella &w)
{
    return w.findChild<QComboBox *>(QStringLiteral("cbxPortas"));
}

QStringList Entries(const QComboBox *box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

QString Missing(const QString &name)
{
    return QStringLiteral("Porta ") + name + QStringLiteral(" não encontrada!");
}

const QString kErrMissing = QStringLiteral("Erro 2: No such file or directory");
const QString kErrInUse = QStringLiteral("Erro 16: Device or resource busy");

// True once a port change or refresh has finished and handed the list back.
bool OpenSequenceDone(const TfrmCorvella &w)
{
    return !w.session().state().bBusy && IsEnabled(w, "cbxPortas") && IsEnabled(w, "btnAtualizar");
}

// A device that opens but refuses 115200 8N1, as some USB adapters refuse
// an unsupported rate; no pseudo-terminal does.
class RefusingLinePort : public SerialPort
{
public:
    void configure(int baud, int dataBits, char parity, int stopBits, bool softwareFlow,
                   bool hardwareFlow) override
    {
        SerialPort::configure(baud, dataBits, parity, stopBits, softwareFlow, hardwareFlow);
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
    auto w = ShowWindow({first.portName(), second.portName()});

    QTRY_VERIFY_WITH_TIMEOUT(w->session().state().bPortOpen, kWait);
    QVERIFY(!w->session().state().bBusy);
    QCOMPARE(PortList(*w)->currentIndex(), 0);
    QCOMPARE(Entries(PortList(*w)), QStringList({first.portName(), second.portName()}));
    QCOMPARE(LabelText(*w, "lblLog"), QString());
    QCOMPARE(LabelText(*w, "lblStatus"), QStringLiteral("Conectando a Porta ") + first.portName());
    // The port list stays the operator's; the configuration waits for the modem.
    QVERIFY(IsEnabled(*w, "cbxPortas"));
    QVERIFY(IsEnabled(*w, "btnAtualizar"));
    QVERIFY(!IsEnabled(*w, "btnEnviarConf"));

    // The line really is open at the modem's settings: it answers the poll.
    QTRY_COMPARE_WITH_TIMEOUT(LabelText(*w, "lblStatus"), Connected(first.portName()), kWait);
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

    auto w = ShowWindow(names);
    QTRY_COMPARE_WITH_TIMEOUT(LabelText(*w, "lblLog"), log, kWait);
    QCOMPARE(LabelText(*w, "lblStatus"), status);
    QCOMPARE(WindowProbe(w).lblStatus()->textFormat(), Qt::PlainText);
    QVERIFY(!w->session().state().bPortOpen);
    QVERIFY(w->session().state().bBusy);

    // The port becomes available, but nothing retries it on its own.
    if (setup == Setup::Missing && name == sim.portName())
        QVERIFY(sim.start());
    holder.close();
    QTest::qWait(3 * kTick + kTick / 2);
    QCOMPARE(LabelText(*w, "lblStatus"), status);
    QCOMPARE(LabelText(*w, "lblLog"), log);
    QVERIFY(!w->session().state().bPortOpen);
    QVERIFY(w->session().state().bBusy);
    QVERIFY(sim.receivedCommands().isEmpty());

    if (!sim.isRunning())
        return;
    // The operator picks the port again: it opens and the poll takes over.
    emit PortList(*w)->activated(0);
    QTRY_VERIFY_WITH_TIMEOUT(w->session().state().bPortOpen && OpenSequenceDone(*w), kWait);
    QCOMPARE(LabelText(*w, "lblLog"), QString());
    QTRY_COMPARE_WITH_TIMEOUT(LabelText(*w, "lblStatus"), Connected(name), kWait);
}

void TestOpening::portChangeReopensAndDisablesConfiguration()
{
    ModemSimulator first;
    ModemSimulator second;
    QVERIFY(first.start());
    QVERIFY(second.start());
    auto w = ShowWindow({first.portName(), second.portName()});
    QTRY_COMPARE_WITH_TIMEOUT(LabelText(*w, "lblStatus"), Connected(first.portName()), kWait);
    w->SetConfigControlsEnabled(true);

    // The operator steps to the next entry of the list.
    QComboBox *list = PortList(*w);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QTRY_VERIFY_WITH_TIMEOUT(OpenSequenceDone(*w) && w->session().state().bPortOpen, kWait);
    QCOMPARE(list->currentText(), second.portName());
    QCOMPARE(LabelText(*w, "lblStatus"), QStringLiteral("Conectando a Porta ") + second.portName());
    QCOMPARE(LabelText(*w, "lblLog"), QString());
    // The new port's device has to be recognised before it can be read.
    QVERIFY(!IsEnabled(*w, "btnEnviarConf"));
    QVERIFY(!IsEnabled(*w, "edtServidor"));
    QVERIFY(!IsEnabled(*w, "rgDNS"));

    const qsizetype firstCount = first.receivedCommands().size();
    QTRY_COMPARE_WITH_TIMEOUT(LabelText(*w, "lblStatus"), Connected(second.portName()), kWait);
    QVERIFY(IsEnabled(*w, "btnReceberConf"));
    QVERIFY(!IsEnabled(*w, "btnEnviarConf"));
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
    auto w = ShowWindow(names);
    QTRY_COMPARE_WITH_TIMEOUT(LabelText(*w, "lblStatus"), Connected(first.portName()), kWait);
    w->SetConfigControlsEnabled(true);

    const QStringList after = newPortFirst ? QStringList{added.portName(), first.portName()}
                                           : QStringList{first.portName()};
    *names = after;
    const SerialPort *before = w->session().port();
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnAtualizar")), Qt::LeftButton);

    // The port is replaced even when the same one is opened again.
    QTRY_VERIFY_WITH_TIMEOUT(w->session().port() != before && OpenSequenceDone(*w), kWait);
    QVERIFY(w->session().state().bPortOpen);
    QCOMPARE(Entries(PortList(*w)), after);
    QCOMPARE(PortList(*w)->currentIndex(), 0);
    QVERIFY(!IsEnabled(*w, "btnEnviarConf"));
    QVERIFY(!IsEnabled(*w, "edtServidor"));
    QTRY_COMPARE_WITH_TIMEOUT(LabelText(*w, "lblStatus"), Connected(after.first()), kWait);
}

void TestOpening::failedPortChangeIsRetriedAtEveryTick()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ModemSimulator first;
    ModemSimulator later(dir.filePath(QStringLiteral("ttyLater")));
    QVERIFY(first.start());
    const QString name = later.portName();
    auto w = ShowWindow({first.portName(), name});
    QTRY_COMPARE_WITH_TIMEOUT(LabelText(*w, "lblStatus"), Connected(first.portName()), kWait);

    QComboBox *list = PortList(*w);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QTRY_COMPARE_WITH_TIMEOUT(LabelText(*w, "lblLog"), kErrMissing, kWait);
    QCOMPARE(LabelText(*w, "lblStatus"), Missing(name));
    QTRY_VERIFY_WITH_TIMEOUT(OpenSequenceDone(*w), kWait);
    QVERIFY(!w->session().state().bPortOpen);

    // The ticks keep trying: wipe the messages and they come back.
    for (int round = 0; round < 2; ++round) {
        w->SetLogText(QString());
        w->SetStatusText(QString());
        QTRY_COMPARE_WITH_TIMEOUT(LabelText(*w, "lblLog"), kErrMissing, kWait);
        QCOMPARE(LabelText(*w, "lblStatus"), Missing(name));
    }

    QVERIFY(later.start());
    QTRY_VERIFY_WITH_TIMEOUT(w->session().state().bPortOpen, kWait);
    QCOMPARE(LabelText(*w, "lblLog"), QString());
    QTRY_COMPARE_WITH_TIMEOUT(LabelText(*w, "lblStatus"), Connected(name), kWait);
}

// A line the device will not set up fails the open like any other failure:
// the error is reported and the port closed.
void TestOpening::refusedLineSettingsFailTheOpen()
{
    ModemSimulator sim;
    QVERIFY(sim.start());
    const QString name = sim.portName();
    auto w = std::make_unique<TfrmCorvella>([name] { return QStringList{name}; });
    w->SetQuitRequest([] {});
    w->session().setPortFactory([] { return std::make_unique<RefusingLinePort>(); });
    w->show();

    QTRY_COMPARE_WITH_TIMEOUT(LabelText(*w, "lblLog"), QStringLiteral("Erro 22: Invalid argument"),
                              kWait);
    QVERIFY(!w->session().state().bPortOpen);
    QVERIFY(w->session().port() && !w->session().port()->isOpen());
    QCOMPARE(LabelText(*w, "lblStatus"), QStringLiteral("Conectando a Porta ") + name);

    // Nothing is ever said to a device whose line is wrong.
    QTest::qWait(2000);
    QVERIFY(sim.receivedCommands().isEmpty());
    QVERIFY(!IsEnabled(*w, "btnReceberConf"));
}

QTEST_MAIN(TestOpening)
#include "tst_opening.moc"
