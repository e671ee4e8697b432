// Closing the window, through the program's own start-up (the function its
// main() runs once the display is found): closed while idle, the program
// ends at once with the closing text; closed while a read, a send or a reset
// is writing its first command, the operation runs to its end on the wire
// and then the program ends, without the closing text; closed after the
// start-up open failed, it ends at once without it.

#include "modemsimulator.h"
#include "shell/app.h"
#include "statustexts.h"
#include "windowprobe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QtTest>

#include <functional>

namespace
{

constexpr int kGiveUpMs = 90000;
const QString kClosing = QStringLiteral("Aguarde, finalizando conexão.");

QStringList MemoLines(const QWidget &w)
{
    return WindowProbe(w).memoComandos()->toPlainText().split(QLatin1Char('\n'));
}

// The commands of each operation, as the modem receives them.
QList<QByteArray> ReadCommands()
{
    return {"AT+DNS?",  "AT+SERV?", "AT+PORT?",  "AT+OPER?",
            "AT+INIC?", "AT+OC?",   "AT+SINAL?", "AT+CONFIG?"};
}

// What a read of the factory settings leaves in the window, sent back.
QList<QByteArray> SendCommands()
{
    return {"AT+DNS=0",  "AT+SERV=0.0.0.0", "AT+PORT=00000", "AT+OPER=4",
            "AT+INIC=D", "AT+OC=15",        "AT+SINAL=10",   "AT+CONFIG?"};
}

// Drives the window the start-up made, from inside its loop: one look every
// 20 ms at what the window shows and what the modem received.
class Driver : public QObject
{
public:
    enum class Phase { FindWindow, AwaitRecognition, Reading, Pressed, Closed, Ended };

    // Closes the window while the first command is being written.
    Driver(ModemSimulator &sim, const QString &button, const QByteArray &firstCommand = {})
        : m_sim(sim), m_button(button), m_firstCommand(firstCommand)
    {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start(20);
    }

    // When set, the window is closed as soon as this holds, and no button
    // is pressed.
    std::function<bool(const TfrmCorvella &)> closeWhen;
    Phase phase = Phase::FindWindow;
    QString failure;
    // What the window showed right after it was closed, and once closing
    // had run its course.
    QString statusAtClose;
    QString lastLineAtClose;
    bool visibleAfterClose = true;
    bool busyAtClose = false;
    QStringList linesAtEnd;

private:
    void giveUp(const QString &why)
    {
        failure = why;
        m_timer.stop();
        QCoreApplication::exit(99);
    }

    void look()
    {
        if (m_clock.elapsed() > kGiveUpMs) {
            giveUp(QStringLiteral("gave up after %1 s waiting in phase %2")
                       .arg(kGiveUpMs / 1000)
                       .arg(int(phase)));
            return;
        }
        switch (phase) {
        case Phase::FindWindow:
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *frm = qobject_cast<TfrmCorvella *>(w)) {
                    m_window = frm;
                    connect(frm, &TfrmCorvella::finishedClosing, this, [this] {
                        linesAtEnd = MemoLines(*m_window);
                        phase = Phase::Ended;
                    });
                    phase = Phase::AwaitRecognition;
                }
            break;
        case Phase::AwaitRecognition:
            if (closeWhen) {
                if (closeWhen(*m_window))
                    close();
                break;
            }
            if (!WindowProbe(m_window).btnReceberConf()->isEnabled())
                break;
            if (m_button.isEmpty()) {
                close();
                break;
            }
            // Send and reset are offered once the modem has been read.
            if (m_button != QLatin1String("btnReceberConf")) {
                WindowProbe(m_window).btnReceberConf()->click();
                phase = Phase::Reading;
                break;
            }
            press();
            break;
        case Phase::Reading:
            if (WindowProbe(m_window).lblLog()->text() ==
                QStringLiteral("Configurações recebidas com sucesso!"))
                press();
            break;
        case Phase::Pressed:
            // Inside the operation's first command (not a poll's): enough of
            // it on the wire to tell, not all of it.
            if (const QByteArray part = m_sim.pendingInput();
                part.size() >= 5 && m_firstCommand.startsWith(part))
                close();
            break;
        case Phase::Closed:
        case Phase::Ended:
            break;
        }
    }

    void press()
    {
        m_sim.clearReceivedCommands();
        m_window->findChild<QPushButton *>(m_button)->click();
        phase = Phase::Pressed;
    }

    void close()
    {
        busyAtClose = m_window->session().state().bBusy;
        phase = Phase::Closed;
        m_window->close();
        if (!m_window)
            return;
        statusAtClose = WindowProbe(m_window).lblStatus()->text();
        lastLineAtClose = MemoLines(*m_window).last();
        visibleAfterClose = m_window->isVisible();
    }

    ModemSimulator &m_sim;
    QString m_button;
    QByteArray m_firstCommand;
    QPointer<TfrmCorvella> m_window;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace

class TestClosing : public QObject
{
    Q_OBJECT

private slots:
    void closingWhileIdleEndsAtOnce();
    void closingAfterAFailedOpenEndsAtOnce();
    void closingDuringAnOperation_data();
    void closingDuringAnOperation();
};

void TestClosing::closingWhileIdleEndsAtOnce()
{
    ModemSimulator sim;
    QVERIFY(sim.start());
    const QString port = sim.portName();
    Driver driver(sim, QString());
    const int code = RunMainWindow([port] { return QStringList{port}; });

    QVERIFY2(driver.failure.isEmpty(), qPrintable(driver.failure));
    QCOMPARE(code, 0);
    QCOMPARE(driver.phase, Driver::Phase::Ended);
    QVERIFY(!driver.busyAtClose);
    QCOMPARE(driver.statusAtClose, kClosing);
    QCOMPARE(driver.lastLineAtClose, kClosing);
    QVERIFY(!driver.visibleAfterClose);
}

// The start-up open failed: nothing runs, so the program ends at once,
// without the closing text.
void TestClosing::closingAfterAFailedOpenEndsAtOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("ttyUSB9"));
    const QString notFound =
        QStringLiteral("Porta ") + missing + QStringLiteral(" não encontrada!");
    ModemSimulator unused;
    Driver driver(unused, QString());
    driver.closeWhen = [notFound](const TfrmCorvella &w) {
        return WindowProbe(w).lblStatus()->text() == notFound;
    };
    const int code = RunMainWindow([missing] { return QStringList{missing}; });

    QVERIFY2(driver.failure.isEmpty(), qPrintable(driver.failure));
    QCOMPARE(code, 0);
    QCOMPARE(driver.phase, Driver::Phase::Ended);
    QVERIFY(driver.busyAtClose);
    QCOMPARE(driver.statusAtClose, notFound);
    QVERIFY(driver.lastLineAtClose != kClosing);
}

void TestClosing::closingDuringAnOperation_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<QString>("lastLine");

    QTest::newRow("read") << "btnReceberConf" << ReadCommands() << ModemSession::Separator();
    QTest::newRow("send") << "btnEnviarConf" << SendCommands() << ModemSession::Separator();
    QTest::newRow("reset") << "btnResetar" << QList<QByteArray>{"AT+CLEAR"}
                           << ModemSession::Separator();
}

void TestClosing::closingDuringAnOperation()
{
    QFETCH(QString, button);
    QFETCH(QList<QByteArray>, commands);
    QFETCH(QString, lastLine);

    ModemSimulator sim;
    QVERIFY(sim.start());
    // Something to restore, so that the reset's effect shows.
    ModemSimulator::Settings changed = ModemSimulator::FactorySettings();
    changed.oc = "42";
    if (button == QLatin1String("btnResetar"))
        sim.setSettings(changed);
    const QString port = sim.portName();
    Driver driver(sim, button, commands.first());
    const int code = RunMainWindow([port] { return QStringList{port}; });

    QVERIFY2(driver.failure.isEmpty(), qPrintable(driver.failure));
    // Every command of the operation went out whole; before it, at most the
    // poll's that the press waited for.
    QList<QByteArray> received = sim.receivedCommands();
    while (!received.isEmpty() && received.first() == "AT+CONFIG?")
        received.removeFirst();
    QCOMPARE(received, commands);
    QVERIFY(sim.pendingInput().isEmpty());
    QCOMPARE(code, 0);
    QCOMPARE(driver.phase, Driver::Phase::Ended);
    // Closed in the middle of the operation's first command.
    QVERIFY(driver.busyAtClose);
    QVERIFY(!driver.visibleAfterClose);
    // No closing text while the operation runs on, and it ran to its end.
    QVERIFY(driver.statusAtClose != kClosing);
    QVERIFY(!driver.linesAtEnd.contains(kClosing));
    QCOMPARE(driver.linesAtEnd.last(), lastLine);
    if (button == QLatin1String("btnResetar"))
        QCOMPARE(sim.settings().oc, ModemSimulator::FactorySettings().oc);
}

QTEST_MAIN(TestClosing)
#include "tst_closing.moc"
