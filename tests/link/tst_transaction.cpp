// One command transaction against the simulated modem: how a command goes
// out, which replies count as successful, what the reply buffer holds, bytes
// left over from one reply, and a port that is missing or replaced.

#include "link/transaction.h"
#include "modemsimulator.h"
#include "portio.h"
#include "rules/commandset.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

constexpr int Generous = 5000;

using Reply = ModemSimulator::Reply;
using Chunk = ModemSimulator::Chunk;

} // namespace

class TestTransaction : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void replyVerdict_data();
    void replyVerdict();
    void commandIsPacedOutAndEndedByCarriageReturn();
    void emptyCommandSendsCarriageReturnAlone();
    void silenceGivesEmptyCompleteReply();
    void bufferKeepsOldBytesWhenItGrows();
    void heldBytesFormTheNextReply();
    void lateBytesAreNeitherLostNorReordered();
    void missingOrClosedPortSendsNothing();
    void portReplacedDuringTheCommand();
    void readReplyWithNothingToRead_data();
    void readReplyWithNothingToRead();
    void readReplyCutShort();
    void replyTextKeepsEveryByte();
    void transactionInsideAnotherIsStopped();

private:
    void openPort(PortSlot &slot, const ModemSimulator &sim);

    std::unique_ptr<ModemSimulator> m_sim;
    PortSlot m_port;
    ReplyState m_reply;
};

void TestTransaction::openPort(PortSlot &slot, const ModemSimulator &sim)
{
    slot = std::make_unique<SerialPort>();
    slot->open(sim.portName());
    QCOMPARE(slot->lastError(), 0);
    slot->applyLine(ModemLine);
}

void TestTransaction::init()
{
    m_sim = std::make_unique<ModemSimulator>();
    QVERIFY(m_sim->start());
    openPort(m_port, *m_sim);
    m_reply = ReplyState{};
}

void TestTransaction::cleanup()
{
    m_port.reset();
    m_sim.reset();
}

void TestTransaction::replyVerdict_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("acknowledged"); // what the operator's sequences conclude

    QTest::newRow("OK CR LF") << QByteArray("OK\r\n") << true << true;
    QTest::newRow("OK CR: too short") << QByteArray("OK\r") << false << true;
    QTest::newRow("OK and one byte") << QByteArray("xxOK\r") << false << true;
    QTest::newRow("OK and three bytes") << QByteArray("OK\r\n\r") << false << true;
    QTest::newRow("any two closing bytes") << QByteArray("value OK;;") << true << true;
    QTest::newRow("OK before the value") << QByteArray("OK\r\n+DNS: 1\r\n") << false << true;
    QTest::newRow("lower case") << QByteArray("ok\r\n") << false << false;
    QTest::newRow("error") << QByteArray("ERROR\r\n") << false << false;
    QTest::newRow("zero byte inside") << QByteArray("A\0B OK\r\n", 8) << true << true;
    QTest::newRow("zero bytes closing") << QByteArray("OK\0\0", 4) << true << true;
}

void TestTransaction::replyVerdict()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, result);
    QFETCH(bool, acknowledged);

    m_sim->setResponder(ModemSimulator::ReplyAlways("AT+DNS?", Reply{Chunk{0, reply}}));
    QCOMPARE(SendCommand(m_port, "AT+DNS?", m_reply), result);
    QVERIFY(m_reply.bReplyComplete);
    QCOMPARE(m_reply.nReplyLen, qint32(reply.size()));
    QCOMPARE(m_reply.bufReply, reply);
    QCOMPARE(cmd::IsAcknowledged(ReplyText(m_reply.bufReply)), acknowledged);
}

void TestTransaction::commandIsPacedOutAndEndedByCarriageReturn()
{
    QVERIFY(SendCommand(m_port, "AT+SERV=modem.exemplo.com.br", m_reply));
    QCOMPARE(m_sim->receivedCommands(), QList<QByteArray>{"AT+SERV=modem.exemplo.com.br"});
    QCOMPARE(m_sim->settings().serv, QByteArray("modem.exemplo.com.br"));
    QCOMPARE(m_reply.bufReply, QByteArray("OK\r\n"));

    // The query's reply carries "OK" first, so only the sequences accept it.
    QVERIFY(!SendCommand(m_port, "AT+SERV?", m_reply));
    QVERIFY(m_reply.bReplyComplete);
    QCOMPARE(m_reply.bufReply, QByteArray("OK\r\n+SERV: modem.exemplo.com.br\r\n"));
    QVERIFY(cmd::IsAcknowledged(ReplyText(m_reply.bufReply)));
}

void TestTransaction::emptyCommandSendsCarriageReturnAlone()
{
    QVERIFY(!SendCommand(m_port, QByteArray(), m_reply));
    QCOMPARE(m_sim->receivedCommands(), QList<QByteArray>{QByteArray()});
    QCOMPARE(m_reply.bufReply, QByteArray("ERROR\r\n"));
    QVERIFY(m_reply.bReplyComplete);
}

void TestTransaction::silenceGivesEmptyCompleteReply()
{
    m_reply.bufReply = "stale reply";
    m_reply.bReplyComplete = false;
    m_sim->setResponder(ModemSimulator::ReplyAlways("AT+CONFIG?", Reply{}));
    QVERIFY(!SendCommand(m_port, "AT+CONFIG?", m_reply));
    QVERIFY(m_sim->waitForCommand("AT+CONFIG?", Generous));
    QVERIFY(m_reply.bReplyComplete);
    QCOMPARE(m_reply.nReplyLen, 0);
    QVERIFY(m_reply.bufReply.isEmpty());
    QVERIFY(ReplyText(m_reply.bufReply).isEmpty());
}

// A longer reply after a shorter one: the buffer grows and its first bytes
// are overwritten by the new reply in full.
void TestTransaction::bufferKeepsOldBytesWhenItGrows()
{
    QVERIFY(!SendCommand(m_port, "AT+OC?", m_reply));
    QCOMPARE(m_reply.bufReply, QByteArray("OK\r\n+OC: 15\r\n"));
    QVERIFY(SendCommand(m_port, "AT+OC=20", m_reply));
    QCOMPARE(m_reply.bufReply, QByteArray("OK\r\n"));
    QCOMPARE(m_reply.nReplyLen, 4);
}

// Bytes the port took in but did not hand out are the whole of the next
// reply; the modem's own answer to that command waits for the one after.
void TestTransaction::heldBytesFormTheNextReply()
{
    m_sim->sendUnsolicited("XY");
    QTRY_COMPARE_WITH_TIMEOUT(m_port->waitingData(), 2, Generous);
    QCOMPARE(m_port->recvByte(100), quint8('X'));

    QVERIFY(!SendCommand(m_port, "AT+DNS?", m_reply));
    QVERIFY(m_reply.bReplyComplete);
    QCOMPARE(m_reply.nReplyLen, 1);
    QCOMPARE(m_reply.bufReply, QByteArray("Y"));

    QVERIFY(!SendCommand(m_port, "AT+SINAL?", m_reply));
    QCOMPARE(m_reply.bufReply, QByteArray("OK\r\n+DNS: 0\r\nOK\r\n+SINAL: 10\r\n"));
}

// The tail of a reply arrives about when the reply is counted. Whether it
// lands in this reply, is held by the port for the next one, or waits in the
// driver's queue depends on a few milliseconds; in every case each byte comes
// out exactly once and in order over the following replies.
void TestTransaction::lateBytesAreNeitherLostNorReordered()
{
    m_sim->setResponder(
        ModemSimulator::ReplyOnce("AT+DNS?", Reply{Chunk{0, "OK\r\n"}, Chunk{215, "TAIL"}}));
    QByteArray all;
    for (const QByteArray command : {"AT+DNS?", "AT+INIC?", "AT+OPER?"}) {
        SendCommand(m_port, command, m_reply);
        QVERIFY(m_reply.bReplyComplete);
        all += m_reply.bufReply;
    }
    QCOMPARE(all, QByteArray("OK\r\nTAILOK\r\n+INIC: D\r\nOK\r\n+OPER: 4\r\n"));
}

void TestTransaction::missingOrClosedPortSendsNothing()
{
    PortSlot none;
    m_reply.bufReply = "previous";
    QVERIFY(!SendCommand(none, "AT+CONFIG?", m_reply));
    QVERIFY(m_reply.bReplyComplete);
    QCOMPARE(m_reply.nReplyLen, 0);
    QVERIFY(m_reply.bufReply.isEmpty());

    m_port->close();
    m_reply.bufReply = "previous";
    QVERIFY(!SendCommand(m_port, "AT+CONFIG?", m_reply));
    QVERIFY(m_reply.bReplyComplete);
    QCOMPARE(m_reply.nReplyLen, 0);
    QVERIFY(m_reply.bufReply.isEmpty());

    QVERIFY(!m_sim->waitForCommand("AT+CONFIG?", 300));
    QVERIFY(m_sim->receivedCommands().isEmpty());
}

// The window may replace its port object while the transaction waits; the
// rest of the command and the reply then go through the new object.
void TestTransaction::portReplacedDuringTheCommand()
{
    ModemSimulator other;
    QVERIFY(other.start());
    PortSlot replacement;
    openPort(replacement, other);

    QTimer::singleShot(0, this, [&] { m_port = std::move(replacement); });
    QVERIFY(!SendCommand(m_port, "AT+DNS?", m_reply));

    // The first character went to the old port, the rest to the new one.
    QVERIFY(other.waitForCommand("T+DNS?", Generous));
    QCOMPARE(m_reply.bufReply, QByteArray("ERROR\r\n"));
    QVERIFY(m_sim->receivedCommands().isEmpty());
    m_port.reset();
}

void TestTransaction::readReplyWithNothingToRead_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("withPort");
    QTest::newRow("zero") << 0 << true;
    QTest::newRow("negative") << -3 << true;
    QTest::newRow("zero, no port") << 0 << false;
}

void TestTransaction::readReplyWithNothingToRead()
{
    QFETCH(int, count);
    QFETCH(bool, withPort);
    if (!withPort)
        m_port.reset();
    QByteArray buffer = "untouched";
    QVERIFY(ReadReply(m_port, buffer, count));
    QCOMPARE(buffer, QByteArray("untouched"));
}

// Fewer bytes arrive than the reader was asked for: every pass starts again
// at the buffer's start, and after the last one the buffer shows that pass
// (a 0 where its receive failed) over what the earlier passes left.
void TestTransaction::readReplyCutShort()
{
    m_sim->sendUnsolicited("AB");
    QTRY_COMPARE_WITH_TIMEOUT(m_port->waitingData(), 2, Generous);

    QByteArray buffer = "xxxxxx";
    QVERIFY(!ReadReply(m_port, buffer, 6));
    QCOMPARE(buffer, QByteArray("\0B\0xxx", 6));
}

void TestTransaction::replyTextKeepsEveryByte()
{
    QByteArray bytes;
    for (int value = 0; value < 256; ++value)
        bytes.append(char(value));
    const QString text = ReplyText(bytes);
    QCOMPARE(text.size(), 256);
    for (int value = 0; value < 256; ++value)
        QCOMPARE(text.at(value).unicode(), char16_t(value));
    QVERIFY(ReplyText(QByteArray()).isEmpty());
}

// Something that starts a second transaction on the port while the first
// one runs would garble both commands on the line. A debug build stops there
// and then; a release build refuses the second one and sends nothing of it.
void TestTransaction::transactionInsideAnotherIsStopped()
{
#ifdef QT_NO_DEBUG
    Transaction transaction(m_port);
    QSignalSpy finished(&transaction, &Transaction::finished);
    bool inner = true;
    QTimer::singleShot(0, this, [&] { inner = transaction.start("AT+OC?"); });
    QVERIFY(transaction.start("AT+DNS?"));
    QVERIFY2(finished.wait(kTransactionLimitMs), "the first transaction's report");
    QVERIFY(!inner);
    QVERIFY(m_sim->waitForCommand("AT+DNS?", Generous));
    QTest::qWait(300);
    QCOMPARE(m_sim->receivedCommands(), QList<QByteArray>{"AT+DNS?"});
    QCOMPARE(transaction.reply().bufReply, QByteArray("OK\r\n+DNS: 0\r\n"));
    QCOMPARE(finished.size(), 1);
#else
    // The stop ends the process, so it happens in a child of this one, on
    // no port, so that the modem hears nothing of it.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const PortSlot none;
        Transaction orphan(none);
        orphan.start("AT+DNS?");
        orphan.start("AT+OC?");
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGABRT);
#endif
}

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
