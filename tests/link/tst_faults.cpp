// A peer that misbehaves, one fault per row, through the real serial code
// and the command transaction against the simulated modem: each row ends as
// the clear success or failure the transaction's rules give, within a
// generous bound, with the reply no longer than what the peer sent and
// nothing left growing in the port.

#include "link/transaction.h"
#include "modemsimulator.h"
#include "portio.h"
#include "rules/commandset.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

namespace
{

using Reply = ModemSimulator::Reply;
using Chunk = ModemSimulator::Chunk;

constexpr int Generous = 5000;
constexpr qsizetype FloodSize = 1 << 20;

enum class Fault {
    Silence,
    Garbage,
    GarbageEndingLikeOk,
    Flood,
    Trickle,
    AnnouncedLonger,
    HangUpBefore,
    HangUpDuring,
    HangUpAfter,
    HangUpAfterAnnouncedLonger,
    VanishAndReturn,
};

// How the reply left in the buffer is judged.
enum class Expect {
    Exact,       // exactly the expected bytes
    ProperStart, // a non-empty start of the expected bytes, not all of them
    Unchecked,   // judged by the row's own follow-up
};

// A port that announces three bytes more than arrive, as a driver might when
// a device goes quiet in the middle of a reply. No live peer on a
// pseudo-terminal can do that, so these rows use a stand-in.
class AnnouncesMorePort : public SerialPort
{
public:
    static constexpr int Extra = 3;
    int waitingData() override
    {
        const int real = SerialPort::waitingData();
        return real > 0 ? real + Extra : 0;
    }
};

// Byte values in rising order, so that no "OK" can form by chance.
QByteArray Flood()
{
    QByteArray bytes(FloodSize, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

Reply Trickled(const QByteArray &bytes, int everyMs)
{
    Reply reply;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        reply.append(Chunk{i == 0 ? 0 : everyMs, bytes.mid(i, 1)});
    return reply;
}

qsizetype TotalBytes(const Reply &reply)
{
    qsizetype total = 0;
    for (const Chunk &chunk : reply)
        total += chunk.bytes.size();
    return total;
}

const QByteArray Garbage("\0\xff\x80"
                         "AT\xfe\0OK\xff\r",
                         12);
const QByteArray GarbageOk("\xff\0\xfeOK\0\xff", 7);
const QByteArray TrickledReply("\r\n+DNS: 1\r\nOK\r\n");

// What the modem does for the row's command.
Reply ScriptFor(Fault fault)
{
    switch (fault) {
    case Fault::Silence:
        return Reply{};
    case Fault::Garbage:
        return Reply{Chunk{0, Garbage}};
    case Fault::GarbageEndingLikeOk:
        return Reply{Chunk{0, GarbageOk}};
    case Fault::Flood:
        return Reply{Chunk{0, Flood()}};
    case Fault::Trickle:
        return Trickled(TrickledReply, 50);
    case Fault::HangUpBefore:
        return Reply{Chunk{0, {}, true}};
    case Fault::HangUpDuring:
        return Reply{Chunk{0, "OK\r\n+SERV: 10.0", true}};
    case Fault::HangUpAfter:
    case Fault::HangUpAfterAnnouncedLonger:
        return Reply{Chunk{0, "OK\r\n", true}};
    case Fault::AnnouncedLonger:
    case Fault::VanishAndReturn:
        break;
    }
    return Reply{Chunk{0, "OK\r\n"}};
}

bool UsesStandIn(Fault fault)
{
    return fault == Fault::AnnouncedLonger || fault == Fault::HangUpAfterAnnouncedLonger;
}

bool HangsUp(Fault fault)
{
    return fault == Fault::HangUpBefore || fault == Fault::HangUpDuring ||
           fault == Fault::HangUpAfter || fault == Fault::HangUpAfterAnnouncedLonger ||
           fault == Fault::VanishAndReturn;
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Expect)

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void faults_data();
    void faults();

private:
    void openPort(bool standIn);
    void floodDrainsInOrder(const QByteArray &first);
    void trickleTailStaysReadable(const QByteArray &first);
    void returnedDeviceAnswers();

    QTemporaryDir m_dir;
    std::unique_ptr<ModemSimulator> m_sim;
    PortSlot m_port;
    ReplyState m_reply;
};

void TestFaults::init()
{
    QVERIFY(m_dir.isValid());
    // A link name, so that a device that vanished comes back under it.
    m_sim = std::make_unique<ModemSimulator>(m_dir.filePath(QStringLiteral("ttyModem")));
    QVERIFY(m_sim->start());
    m_reply = ReplyState{};
}

void TestFaults::cleanup()
{
    m_port.reset();
    m_sim.reset();
}

void TestFaults::openPort(bool standIn)
{
    if (standIn)
        m_port = std::make_unique<AnnouncesMorePort>();
    else
        m_port = std::make_unique<SerialPort>();
    m_port->open(m_sim->portName());
    QCOMPARE(m_port->lastError(), 0);
    m_port->applyLine(ModemLine);
}

void TestFaults::faults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<Expect>("expect");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("boundMs");

    // A transaction takes about half a second; the bounds leave room for a
    // loaded machine while still telling a prompt end from a 5 s wait.
    QTest::newRow("silence") << Fault::Silence << QByteArray("AT+CONFIG?") << false << true
                             << Expect::Exact << QByteArray() << 4000;
    QTest::newRow("garbage with NUL and 0xFF") << Fault::Garbage << QByteArray("AT+DNS?") << false
                                               << true << Expect::Exact << Garbage << 4000;
    // Only the positions of "O" and "K" count, whatever surrounds them.
    QTest::newRow("garbage ending like OK") << Fault::GarbageEndingLikeOk << QByteArray("AT+DNS?")
                                            << true << true << Expect::Exact << GarbageOk << 4000;
    QTest::newRow("1 MB flood") << Fault::Flood << QByteArray("AT+CONFIG?") << false << true
                                << Expect::Unchecked << QByteArray() << 15000;
    // A byte every 50 ms: only the start has come when the reply is counted.
    QTest::newRow("reply trickled a byte every 50 ms")
        << Fault::Trickle << QByteArray("AT+DNS?") << false << true << Expect::ProperStart
        << TrickledReply << 4000;
    // 50 passes, each ending in a receive time-out: about ten seconds.
    QTest::newRow("reply announced longer than it arrives")
        << Fault::AnnouncedLonger << QByteArray("AT+DNS?") << false << false << Expect::Exact
        << QByteArray("\0K\r\n+DNS: 0\r\n\0\0\0", 16) << 30000;
    QTest::newRow("hang-up before the reply")
        << Fault::HangUpBefore << QByteArray("AT+DNS?") << false << true << Expect::Exact
        << QByteArray() << 4000;
    // What came before the hang-up is the reply, cut where the line dropped.
    QTest::newRow("hang-up during the reply")
        << Fault::HangUpDuring << QByteArray("AT+SERV?") << false << true << Expect::Exact
        << QByteArray("OK\r\n+SERV: 10.0") << 4000;
    QTest::newRow("hang-up after the reply")
        << Fault::HangUpAfter << QByteArray("AT+DNS=1") << true << true << Expect::Exact
        << QByteArray("OK\r\n") << 4000;
    // The announced rest can no longer come: the read ends at once.
    QTest::newRow("hang-up after a reply announced longer")
        << Fault::HangUpAfterAnnouncedLonger << QByteArray("AT+DNS=1") << false << false
        << Expect::Unchecked << QByteArray() << 4000;
    QTest::newRow("device vanished, then back")
        << Fault::VanishAndReturn << QByteArray("AT+DNS=1") << false << true << Expect::Exact
        << QByteArray() << 4000;
}

void TestFaults::faults()
{
    QFETCH(Fault, fault);
    QFETCH(QByteArray, command);
    QFETCH(bool, result);
    QFETCH(bool, complete);
    QFETCH(Expect, expect);
    QFETCH(QByteArray, reply);
    QFETCH(int, boundMs);

    openPort(UsesStandIn(fault));
    if (QTest::currentTestFailed())
        return;
    const Reply script = ScriptFor(fault);
    if (fault != Fault::AnnouncedLonger && fault != Fault::VanishAndReturn)
        m_sim->setResponder(ModemSimulator::ReplyOnce(command, script));
    if (fault == Fault::VanishAndReturn)
        m_sim->stop();

    QElapsedTimer clock;
    clock.start();
    const bool ok = SendCommand(m_port, command, m_reply);
    const qint64 tookMs = clock.elapsed();
    qInfo("took %lld ms", static_cast<long long>(tookMs));

    QCOMPARE(ok, result);
    QCOMPARE(m_reply.bReplyComplete, complete);
    QVERIFY2(tookMs <= boundMs,
             qPrintable(QStringLiteral("took %1 ms, bound %2 ms").arg(tookMs).arg(boundMs)));

    // The reply never outgrows what the peer sent (and the stand-in's extra
    // announcement), and the port holds no more than the rest of it.
    const qsizetype sent = fault == Fault::AnnouncedLonger ? qsizetype(13) : TotalBytes(script);
    const qsizetype announced = UsesStandIn(fault) ? AnnouncesMorePort::Extra : 0;
    QCOMPARE(m_reply.bufReply.size(), qsizetype(m_reply.nReplyLen));
    QVERIFY(m_reply.nReplyLen <= sent + announced);

    switch (expect) {
    case Expect::Exact:
        QCOMPARE(m_reply.bufReply, reply);
        break;
    case Expect::ProperStart:
        QVERIFY(!m_reply.bufReply.isEmpty());
        QVERIFY(m_reply.bufReply.size() < reply.size());
        QVERIFY(reply.startsWith(m_reply.bufReply));
        break;
    case Expect::Unchecked:
        break;
    }

    if (HangsUp(fault)) {
        QVERIFY(m_port->deviceLost());
        QVERIFY(!m_port->isOpen());
        // Everything that arrived before the line dropped has been read.
        QCOMPARE(m_port->waitingData(), 0);
    }

    switch (fault) {
    case Fault::Flood:
        floodDrainsInOrder(m_reply.bufReply);
        break;
    case Fault::Trickle:
        trickleTailStaysReadable(m_reply.bufReply);
        break;
    case Fault::HangUpAfterAnnouncedLonger:
        // The bytes before the hang-up are there; the three announced after
        // them are not.
        QVERIFY(m_reply.bufReply.startsWith("OK\r\n") || m_reply.bufReply.startsWith("\0K\r\n"));
        break;
    case Fault::VanishAndReturn:
        returnedDeviceAnswers();
        break;
    default:
        break;
    }
}

// The flood is read over the following transactions, each byte once and in
// order, and then the modem's own answers come through again.
void TestFaults::floodDrainsInOrder(const QByteArray &first)
{
    const QByteArray flood = Flood();
    QByteArray seen = first;
    qsizetype largest = first.size();
    int transactions = 1;
    bool answered = false;
    QElapsedTimer clock;
    clock.start();
    while (!answered && clock.elapsed() < 120000) {
        answered = SendCommand(m_port, "AT+INIC=D", m_reply);
        ++transactions;
        largest = qMax(largest, m_reply.bufReply.size());
        seen += m_reply.bufReply;
        QVERIFY(m_port->waitingData() <= FloodSize);
    }
    QVERIFY(answered);
    QVERIFY(largest <= FloodSize + 4);
    QVERIFY(seen.startsWith(flood));
    const QByteArray rest = seen.mid(flood.size());
    QVERIFY(!rest.isEmpty() && rest.size() % 4 == 0);
    QCOMPARE(rest, QByteArray("OK\r\n").repeated(rest.size() / 4));
    qInfo("flood: first reply %lld bytes, largest %lld, %d transactions until the modem "
          "answered again",
          static_cast<long long>(first.size()), static_cast<long long>(largest), transactions);
}

// The bytes that came after the count are neither lost nor reordered.
void TestFaults::trickleTailStaysReadable(const QByteArray &first)
{
    const QByteArray tail = TrickledReply.mid(first.size());
    QCOMPARE(ReceiveBytes(*m_port, tail.size(), Generous), tail);
    QVERIFY(SendCommand(m_port, "AT+DNS=0", m_reply));
    QCOMPARE(m_reply.bufReply, QByteArray("OK\r\n"));
}

// The device comes back under the same name; opened again, it answers.
void TestFaults::returnedDeviceAnswers()
{
    QVERIFY(m_sim->receivedCommands().isEmpty());
    QVERIFY(m_sim->start());
    m_port->open(m_sim->portName());
    QCOMPARE(m_port->lastError(), 0);
    QVERIFY(!m_port->deviceLost());
    QVERIFY(SendCommand(m_port, "AT+DNS=1", m_reply));
    QCOMPARE(m_reply.bufReply, QByteArray("OK\r\n"));
    QCOMPARE(m_sim->settings().dns, QByteArray("1"));
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
