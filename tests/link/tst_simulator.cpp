// The simulated modem: the reply forms of its commands, the values it
// refuses, factory reset, its framing on the wire, scripted replies, and a
// port that vanishes and comes back under the same name.

#include "link/serialport.h"
#include "modemsimulator.h"
#include "portio.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Milliseconds. The QTRY macros return as soon as their condition holds, so a large limit costs
// time only when a test is about to fail.
constexpr int Generous = 5000;

using Reply = ModemSimulator::Reply;
using Chunk = ModemSimulator::Chunk;

} // namespace

// Each test starts with a new simulator and a port opened on it. Rules about single commands are
// checked by calling builtinReply() directly; framing, timing and device loss go through the port.
// Tests that need a link name build a simulator and port of their own.
class TestSimulator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void queryReplies_data();
    void queryReplies();
    void writes_data();
    void writes();
    void refusedCommands_data();
    void refusedCommands();
    void writeThenQueryOverTheWire();
    void clearRestoresFactorySettings();
    void configReport();
    void framingIgnoresLineFeedsAndZeroBytesBetweenCommands();
    void scriptedReplies();
    void replyDelay();
    void unsolicitedBytes();
    void stopAndStartKeepTheLinkName();
    void stopWithoutLink();
    void hangUpAfterAReply();
    void historyKeepsTheLatestCommands();

private:
    std::unique_ptr<ModemSimulator> m_sim;
    // Declared after the simulator, so it would be destroyed before it even without cleanup().
    std::unique_ptr<SerialPort> m_port;
};

// Qt Test runs this before each test function and each data row, so a value stored by one row is
// gone for the next.
void TestSimulator::init()
{
    m_sim = std::make_unique<ModemSimulator>();
    // Must come before open(): the port name belongs to a pseudo-terminal that exists only while
    // the simulator runs.
    QVERIFY(m_sim->start());
    QVERIFY(m_sim->isRunning());
    m_port = std::make_unique<SerialPort>();
    m_port->open(m_sim->portName());
    QCOMPARE(m_port->lastError(), 0);
}

// Also runs after a failed test, since a failing check merely returns from the test function. The
// port goes first, so it is not left behind on a device whose simulator is already destroyed.
void TestSimulator::cleanup()
{
    m_port.reset();
    m_sim.reset();
}

// The rows hold the factory values. The "OK" line comes before the value line, so a query's reply
// does not end in "OK".
void TestSimulator::queryReplies_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("DNS") << QByteArray("AT+DNS?") << QByteArray("OK\r\n+DNS: 0\r\n");
    QTest::newRow("SERV") << QByteArray("AT+SERV?")
                          << QByteArray("OK\r\n+SERV: 000.000.000.000\r\n");
    QTest::newRow("PORT") << QByteArray("AT+PORT?") << QByteArray("OK\r\n+PORT: 00000\r\n");
    QTest::newRow("OPER") << QByteArray("AT+OPER?") << QByteArray("OK\r\n+OPER: 4\r\n");
    QTest::newRow("INIC") << QByteArray("AT+INIC?") << QByteArray("OK\r\n+INIC: D\r\n");
    QTest::newRow("OC") << QByteArray("AT+OC?") << QByteArray("OK\r\n+OC: 15\r\n");
    QTest::newRow("SINAL") << QByteArray("AT+SINAL?") << QByteArray("OK\r\n+SINAL: 10\r\n");
}

void TestSimulator::queryReplies()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QCOMPARE(m_sim->builtinReply(command), reply);
}

// Rows come in pairs around each limit: the values just inside are stored, those just outside are
// refused.
void TestSimulator::writes_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("DNS 1") << QByteArray("AT+DNS=1") << true;
    QTest::newRow("DNS 0") << QByteArray("AT+DNS=0") << true;
    QTest::newRow("DNS 2") << QByteArray("AT+DNS=2") << false;
    QTest::newRow("DNS empty") << QByteArray("AT+DNS=") << false;
    QTest::newRow("SERV address") << QByteArray("AT+SERV=192.168.0.1") << true;
    // The value is not trimmed: the query afterwards has to give "+SERV:  host.com " with both
    // blanks still there.
    QTest::newRow("SERV host, blanks kept") << QByteArray("AT+SERV= host.com ") << true;
    QTest::newRow("SERV empty") << QByteArray("AT+SERV=") << false;
    QTest::newRow("PORT five digits") << QByteArray("AT+PORT=65535") << true;
    // Stored as typed, without padding: the query then shows "7", although the factory value has
    // five digits.
    QTest::newRow("PORT one digit") << QByteArray("AT+PORT=7") << true;
    QTest::newRow("PORT six digits") << QByteArray("AT+PORT=123456") << false;
    QTest::newRow("PORT letters") << QByteArray("AT+PORT=80a") << false;
    QTest::newRow("PORT empty") << QByteArray("AT+PORT=") << false;
    QTest::newRow("OPER 0") << QByteArray("AT+OPER=0") << true;
    QTest::newRow("OPER 7") << QByteArray("AT+OPER=7") << true;
    QTest::newRow("OPER 8") << QByteArray("AT+OPER=8") << false;
    // The first digit alone would pass, so this row catches a check that looks only at one
    // character.
    QTest::newRow("OPER 10") << QByteArray("AT+OPER=10") << false;
    QTest::newRow("INIC H") << QByteArray("AT+INIC=H") << true;
    QTest::newRow("INIC D") << QByteArray("AT+INIC=D") << true;
    QTest::newRow("INIC h") << QByteArray("AT+INIC=h") << false;
    QTest::newRow("OC 05") << QByteArray("AT+OC=05") << true;
    QTest::newRow("OC 5") << QByteArray("AT+OC=5") << false;
    QTest::newRow("OC 100") << QByteArray("AT+OC=100") << false;
    // Two characters long like the accepted "05", so a check of the length alone would let it
    // through.
    QTest::newRow("OC blank") << QByteArray("AT+OC= 5") << false;
    QTest::newRow("SINAL 35") << QByteArray("AT+SINAL=35") << true;
    QTest::newRow("SINAL x1") << QByteArray("AT+SINAL=x1") << false;
}

// Checks the reply and then the stored value, so an "OK" that stores nothing fails, and so does an
// "ERROR" that stores something.
void TestSimulator::writes()
{
    QFETCH(QByteArray, command);
    QFETCH(bool, accepted);

    // In "AT+DNS=1" the '=' is at index 6, so the word is the 3 characters from index 3, "DNS",
    // and the value is what follows index 6, "1".
    const QByteArray word = command.mid(3, command.indexOf('=') - 3);
    const QByteArray value = command.mid(command.indexOf('=') + 1);
    // Has to be asked before the write: a refused row compares the later query with this one.
    const QByteArray queryBefore = m_sim->builtinReply("AT+" + word + "?");

    QCOMPARE(m_sim->builtinReply(command), accepted ? QByteArray("OK\r\n") : "ERROR\r\n");
    const QByteArray query = m_sim->builtinReply("AT+" + word + "?");
    if (accepted)
        QCOMPARE(query, "OK\r\n+" + word + ": " + value + "\r\n");
    else
        QCOMPARE(query, queryBefore); // nothing stored
}

void TestSimulator::refusedCommands_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("AT alone") << QByteArray("AT");
    QTest::newRow("unknown query") << QByteArray("AT+FOO?");
    QTest::newRow("unknown write") << QByteArray("AT+FOO=1");
    QTest::newRow("lower case") << QByteArray("at+dns?");
    QTest::newRow("word without ? or =") << QByteArray("AT+DNS");
    // Mixes both forms: it ends like a query, but what follows the '=' is not a value that DNS
    // takes.
    QTest::newRow("query of a write") << QByteArray("AT+DNS=?");
    QTest::newRow("reset with argument") << QByteArray("AT+CLEAR=1");
    QTest::newRow("garbage") << QByteArray("\x01\xff");
}

void TestSimulator::refusedCommands()
{
    QFETCH(QByteArray, command);
    const ModemSimulator::Settings before = m_sim->settings();
    QCOMPARE(m_sim->builtinReply(command), QByteArray("ERROR\r\n"));
    const ModemSimulator::Settings after = m_sim->settings();
    QCOMPARE(after.dns, before.dns);
    QCOMPARE(after.oper, before.oper);
}

void TestSimulator::writeThenQueryOverTheWire()
{
    SendBytes(*m_port, "AT+SERV=modem.exemplo.com\r");
    // Reads the whole 4-byte reply, so that nothing of it stands in front of the query's answer.
    QCOMPARE(ReceiveBytes(*m_port, 4), QByteArray("OK\r\n"));
    SendBytes(*m_port, "AT+SERV?\r");
    const QByteArray expected = "OK\r\n+SERV: modem.exemplo.com\r\n";
    QCOMPARE(ReceiveBytes(*m_port, expected.size()), expected);
    QCOMPARE(m_sim->settings().serv, QByteArray("modem.exemplo.com"));
    // Commands are recorded oldest first and without their closing carriage return.
    QCOMPARE(m_sim->receivedCommands(),
             (QList<QByteArray>{"AT+SERV=modem.exemplo.com", "AT+SERV?"}));
}

void TestSimulator::clearRestoresFactorySettings()
{
    // Each value differs from its factory value (OC 99 against 15, for example), so a reset that
    // misses one setting shows up below.
    for (const QByteArray command : {"AT+DNS=1", "AT+SERV=x.com", "AT+PORT=8080", "AT+OPER=7",
                                     "AT+INIC=H", "AT+OC=99", "AT+SINAL=35"})
        QCOMPARE(m_sim->builtinReply(command), QByteArray("OK\r\n"));
    // Shows that the writes took hold; without them the comparisons after the reset would prove
    // nothing.
    QCOMPARE(m_sim->settings().port, QByteArray("8080"));

    SendBytes(*m_port, "AT+CLEAR\r");
    // Waiting for the answer makes sure the command has been handled before the settings are read.
    QCOMPARE(ReceiveBytes(*m_port, 4), QByteArray("OK\r\n"));
    const ModemSimulator::Settings now = m_sim->settings();
    const ModemSimulator::Settings factory = ModemSimulator::FactorySettings();
    QCOMPARE(now.dns, factory.dns);
    QCOMPARE(now.serv, factory.serv);
    QCOMPARE(now.port, factory.port);
    QCOMPARE(now.oper, factory.oper);
    QCOMPARE(now.inic, factory.inic);
    QCOMPARE(now.oc, factory.oc);
    QCOMPARE(now.sinal, factory.sinal);
}

void TestSimulator::configReport()
{
    // Moves one setting off its factory value of 4, so a report with fixed text would fail.
    QCOMPARE(m_sim->builtinReply("AT+OPER=2"), QByteArray("OK\r\n"));
    const QByteArray report = m_sim->builtinReply("AT+CONFIG?");
    QVERIFY(report.startsWith("\r\nCONFIGURACOES\r\n"));
    for (const QByteArray line : {"DNS: 0\r\n", "SERV: 000.000.000.000\r\n", "PORT: 00000\r\n",
                                  "OPER: 2\r\n", "INIC: D\r\n", "OC: 15\r\n", "SINAL: 10\r\n"})
        QVERIFY2(report.contains(line), line.constData());
    QVERIFY(report.endsWith("\r\n>"));
    // The presence poll relies on the report not ending like a plain "OK".
    QVERIFY(report.at(report.size() - 4) != 'O' || report.at(report.size() - 3) != 'K');
}

void TestSimulator::framingIgnoresLineFeedsAndZeroBytesBetweenCommands()
{
    // Three commands: the leading line feed and zero byte are skipped, then "AT+DNS=1" ends at its
    // carriage return, the next line feeds and zero byte are skipped, "AT+DNS?" follows, and the
    // last carriage return alone ends an empty command, which is answered with "ERROR".
    const char raw[] = "\n\0AT+DNS=1\r\n\0\nAT+DNS?\r\r";
    // sizeof counts the zero bytes inside the text, where a plain conversion would stop at the
    // first one; the 1 taken off is the literal's own terminator.
    SendBytes(*m_port, QByteArray(raw, sizeof raw - 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->receivedCommands().size(), 3, Generous);
    QCOMPARE(m_sim->receivedCommands(), (QList<QByteArray>{"AT+DNS=1", "AT+DNS?", ""}));
    const QByteArray expected = "OK\r\nOK\r\n+DNS: 1\r\nERROR\r\n";
    QCOMPARE(ReceiveBytes(*m_port, expected.size()), expected);
}

void TestSimulator::scriptedReplies()
{
    // Once: the first matching command gets the script, later ones the
    // built-in answer; a scripted answer changes no setting.
    m_sim->setResponder(ModemSimulator::ReplyOnce(
        "AT+OC", Reply{Chunk{0, "O"}, Chunk{50, "K\r"}, Chunk{20, QByteArray("\n\0", 2)}}));
    SendBytes(*m_port, "AT+OC=30\r");
    QCOMPARE(ReceiveBytes(*m_port, 5), QByteArray("OK\r\n\0", 5));
    // The script said "OK", yet the write was not carried out.
    QCOMPARE(m_sim->settings().oc, QByteArray("15"));
    SendBytes(*m_port, "AT+OC=30\r");
    QCOMPARE(ReceiveBytes(*m_port, 4), QByteArray("OK\r\n"));
    QCOMPARE(m_sim->settings().oc, QByteArray("30"));

    // Always, and silence: nothing comes back at all.
    m_sim->setResponder(ModemSimulator::ReplyAlways("AT+CONFIG?", Reply{}));
    SendBytes(*m_port, "AT+CONFIG?\r");
    // Silence cannot be seen on the port, so the test waits until the simulator has taken the
    // command in.
    QVERIFY(m_sim->waitForCommand("AT+CONFIG?", Generous));
    SendBytes(*m_port, "AT+DNS?\r");
    QVERIFY(m_sim->waitForCommand("AT+DNS?", Generous));
    const QByteArray expected = "OK\r\n+DNS: 0\r\n";
    // Any byte sent for the silent command would come out ahead of this answer and break the
    // comparison.
    QCOMPARE(ReceiveBytes(*m_port, expected.size()), expected);

    // A responder may build on the built-in answer.
    ModemSimulator *sim = m_sim.get();
    m_sim->setResponder([sim](const QByteArray &command) -> std::optional<Reply> {
        // Calling builtinReply() carries the command out, so unlike a fixed script this one does
        // change the setting.
        return Reply{Chunk{0, "garbage" + sim->builtinReply(command)}};
    });
    SendBytes(*m_port, "AT+INIC=H\r");
    QCOMPARE(ReceiveBytes(*m_port, 11), QByteArray("garbageOK\r\n"));
    QCOMPARE(m_sim->settings().inic, QByteArray("H"));

    m_sim->setResponder({});
    m_sim->clearReceivedCommands();
    QVERIFY(m_sim->receivedCommands().isEmpty());
    // The command did arrive earlier, so this fails if clearing leaves old entries to be matched.
    QVERIFY(!m_sim->waitForCommand("AT+INIC=H", 100));
}

void TestSimulator::replyDelay()
{
    m_sim->setReplyDelay(1500);
    SendBytes(*m_port, "AT+OPER?\r");
    QVERIFY(m_sim->waitForCommand("AT+OPER?", Generous));
    // The command is recorded before its reply goes out, which leaves about 1.5 seconds in which
    // the port must be empty. ReceiveBytes() then waits up to 5 seconds for a byte, longer than
    // the delay.
    QCOMPARE(m_port->waitingData(), 0);
    const QByteArray expected = "OK\r\n+OPER: 4\r\n";
    QCOMPARE(ReceiveBytes(*m_port, expected.size()), expected);
}

void TestSimulator::unsolicitedBytes()
{
    m_sim->sendUnsolicited(QByteArray("RING\0\xff", 6));
    QCOMPARE(ReceiveBytes(*m_port, 6), QByteArray("RING\0\xff", 6));
    QVERIFY(m_sim->receivedCommands().isEmpty());
}

void TestSimulator::stopAndStartKeepTheLinkName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("ttyModem"));
    ModemSimulator sim(link);
    QVERIFY(sim.start());
    QCOMPARE(sim.portName(), link);
    QVERIFY(QFileInfo(link).isSymLink());

    SerialPort port;
    port.open(link);
    QCOMPARE(port.lastError(), 0);
    // 20 instead of the factory 10, so the query after the restart shows that settings outlive
    // stop().
    QVERIFY(sim.builtinReply("AT+SINAL=20") == "OK\r\n");

    sim.stop();
    QVERIFY(!sim.isRunning());
    QVERIFY(!QFileInfo::exists(link));
    // exists() follows the link and is also false for a dangling one; only this check shows that
    // the link itself is gone.
    QVERIFY(!QFileInfo(link).isSymLink());
    // The program's side sees the device go away.
    QCOMPARE(port.recvByte(100), quint8(0));
    // A received 0 could also be a real byte, so the loss has to be read from here.
    QVERIFY(port.deviceLost());

    QVERIFY(sim.start());
    QCOMPARE(sim.portName(), link);
    port.open(link);
    QCOMPARE(port.lastError(), 0);
    SendBytes(port, "AT+SINAL?\r");
    const QByteArray expected = "OK\r\n+SINAL: 20\r\n";
    QCOMPARE(ReceiveBytes(port, expected.size()), expected);
}

void TestSimulator::stopWithoutLink()
{
    const QString name = m_sim->portName();
    QVERIFY(name.startsWith(QLatin1String("/dev/pts/")));
    m_sim->stop();
    m_sim->stop(); // a second stop does nothing
    QVERIFY(!m_sim->isRunning());
    QCOMPARE(m_port->recvByte(100), quint8(0));
    QVERIFY(m_port->deviceLost());
    // Nothing to compare: the call just has to return when no device is there.
    m_sim->sendUnsolicited("ignored");
}

// The simulator hangs up by itself once the program has taken in the part
// of the reply sent before the hang-up; start() brings it back.
void TestSimulator::hangUpAfterAReply()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("ttyModem"));
    ModemSimulator sim(link);
    // The closing true makes the simulator hang up after this chunk. The script serves one command
    // only, so the same query gets the full built-in answer after the restart.
    sim.setResponder(ModemSimulator::ReplyOnce("AT+DNS?", Reply{Chunk{0, "OK\r\n+D", true}}));
    QVERIFY(sim.start());
    SerialPort port;
    port.open(link);
    QCOMPARE(port.lastError(), 0);

    SendBytes(port, "AT+DNS?\r");
    QCOMPARE(ReceiveBytes(port, 6), QByteArray("OK\r\n+D"));
    // Polled, because the hang-up follows the reading of the six bytes at a moment of the
    // simulator's own.
    QTRY_VERIFY_WITH_TIMEOUT(!sim.isRunning(), Generous);
    QCOMPARE(port.recvByte(Generous), quint8(0));
    QVERIFY(port.deviceLost());
    QVERIFY(!QFileInfo(link).isSymLink());

    QVERIFY(sim.start());
    port.open(link);
    QCOMPARE(port.lastError(), 0);
    SendBytes(port, "AT+DNS?\r");
    const QByteArray expected = "OK\r\n+DNS: 0\r\n";
    QCOMPARE(ReceiveBytes(port, expected.size()), expected);
}

// A long run keeps only the most recent commands, oldest first.
void TestSimulator::historyKeepsTheLatestCommands()
{
    constexpr int Kept = 10000;
    // Ten more than are kept, so N1 to N10 drop out and the list runs from N11 to N10010.
    constexpr int Sent = Kept + 10;
    // Answers with silence; otherwise thousands of "ERROR" replies would pile up on a port that
    // nobody reads here.
    m_sim->setResponder([](const QByteArray &) { return std::optional<Reply>(Reply{}); });
    QByteArray wire;
    for (int i = 1; i <= Sent; ++i)
        wire += "N" + QByteArray::number(i) + "\r";
    SendBytes(*m_port, wire);
    // Commands arrive in order, so once the last one is in, the history is final.
    QVERIFY(m_sim->waitForCommand("N" + QByteArray::number(Sent), 60000));

    const QList<QByteArray> received = m_sim->receivedCommands();
    QCOMPARE(received.size(), Kept);
    QCOMPARE(received.first(), QByteArray("N11"));
    QCOMPARE(received.last(), "N" + QByteArray::number(Sent));
    m_sim->clearReceivedCommands();
    QVERIFY(m_sim->receivedCommands().isEmpty());
}

// Runs without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"
