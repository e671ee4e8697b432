#include "link/transaction.h"

#include "rules/commandset.h"

#include <cstring>

namespace
{

constexpr quint8 CarriageReturn = 13;
constexpr int CharacterPauseMs = 10;
constexpr int BeforeReturnMs = 20;
constexpr int ReplyWindowMs = 200;
constexpr int BeforeReadMs = 20;
// How long one byte of a reply may keep the reader waiting, and how often it
// looks in the meantime.
constexpr int ReceiveTimeoutMs = 100;
constexpr int ReceiveLookMs = 5;
constexpr int PassPauseMs = 100;
constexpr int ReadLimitMs = 5000;
constexpr int AfterReplyMs = 100;

// The buffer takes the new length; bytes it already had keep their values and
// bytes it gains are 0.
void ResizeKeeping(QByteArray &buffer, int length)
{
    const qsizetype old = buffer.size();
    buffer.resize(length);
    if (length > old)
        std::memset(buffer.data() + old, 0, size_t(length - old));
}

} // namespace

Transaction::Transaction(const PortSlot &port, QObject *parent) : QObject(parent), m_port(port)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_step)
            (this->*m_step)();
    });
}

void Transaction::after(int ms, Step step)
{
    m_step = step;
    m_timer.start(ms);
    m_wake.start();
}

bool Transaction::start(const QByteArray &text)
{
    // Two conversations interleaved on one line garble both; whoever started
    // this one should have waited for the port.
    Q_ASSERT_X(!isActive(), "Transaction::start", "a transaction started inside another one");
    if (isActive())
        return false;
    m_text = text;
    m_sent = 0;
    m_written = 0;
    m_command = true;
    sendNext();
    return true;
}

bool Transaction::startRead(const QByteArray &buffer, int count)
{
    Q_ASSERT_X(!isActive(), "Transaction::startRead", "a reply read started inside a transaction");
    if (isActive())
        return false;
    m_readBuffer = buffer;
    m_command = false;
    beginRead(&m_readBuffer, count);
    return true;
}

// The modem takes its input one character at a time.
void Transaction::sendNext()
{
    if (m_sent >= m_text.size()) {
        after(BeforeReturnMs, &Transaction::sendCarriageReturn);
        return;
    }
    writeByte(quint8(m_text.at(m_sent)));
    ++m_sent;
    after(CharacterPauseMs, &Transaction::sendNext);
}

// A byte counts as written once the port has taken it.
void Transaction::writeByte(quint8 byte)
{
    SerialPort *serial = m_port.get();
    if (!serial || !serial->isOpen())
        return;
    serial->sendByte(byte);
    if (serial->lastError() == 0)
        ++m_written;
}

// The reply is whatever has arrived once the reply window is over.
void Transaction::sendCarriageReturn()
{
    writeByte(CarriageReturn);
    after(ReplyWindowMs, &Transaction::countReply);
}

void Transaction::countReply()
{
    // A port the device hung up on still counts what arrived before; a
    // closed one counts nothing.
    SerialPort *serial = m_port.get();
    const int n = serial ? serial->waitingData() : 0;
    m_reply.nReplyLen = n;
    ResizeKeeping(m_reply.bufReply, n);
    beginRead(&m_reply.bufReply, n);
}

void Transaction::beginRead(QByteArray *buffer, int count)
{
    m_buffer = buffer;
    m_count = count;
    m_passesMs = 0;
    after(BeforeReadMs, &Transaction::startPass);
}

// Each pass reads the reply from its start again, over whatever an earlier
// pass left in the buffer.
void Transaction::startPass()
{
    m_index = 0;
    m_byteClock.start();
    readBytes();
}

// Takes the bytes that are there; a byte not there yet is looked for again
// shortly, until it is ReceiveTimeoutMs late. A missing or closed port fails
// at once, unless it still holds bytes from before a hang-up.
void Transaction::readBytes()
{
    while (m_index < m_count) {
        SerialPort *serial = m_port.get();
        const quint8 byte = serial ? serial->recvByte(0) : 0;
        const bool ok = serial && serial->lastError() == 0;
        const qint64 waited = m_byteClock.elapsed();
        if (!ok && serial && serial->lastError() == SerialPort::ErrTimeout &&
            waited < ReceiveTimeoutMs) {
            after(int(qMin<qint64>(ReceiveLookMs, ReceiveTimeoutMs - waited)),
                  &Transaction::readBytes);
            return;
        }
        if (m_index >= m_buffer->size()) {
            endRead(false);
            return;
        }
        (*m_buffer)[m_index] = char(byte);
        if (!ok) {
            // Once the device has gone and its last bytes are read, nothing
            // more can come: fail now, not after 5 s.
            if (serial && serial->deviceLost()) {
                endRead(false);
                return;
            }
            break;
        }
        ++m_index;
        m_byteClock.restart();
    }
    after(PassPauseMs, &Transaction::endPass);
}

void Transaction::endPass()
{
    m_passesMs += PassPauseMs;
    if (m_index >= m_count)
        endRead(true);
    else if (m_passesMs >= ReadLimitMs)
        endRead(false);
    else
        startPass();
}

void Transaction::endRead(bool complete)
{
    if (!m_command) {
        m_verdict = complete;
        report();
        return;
    }
    m_reply.bReplyComplete = complete;
    if (!complete) {
        m_verdict = false;
        report();
        return;
    }
    // "OK" followed by exactly two more bytes closes a successful reply.
    m_verdict = cmd::EndsWithOk(m_reply.bufReply);
    after(AfterReplyMs, &Transaction::report);
}

void Transaction::report()
{
    // Idle before the report: whoever hears it may start the next one.
    m_step = nullptr;
    m_wake.stop();
    m_buffer = nullptr;
    emit finished(m_verdict);
}

QString Transaction::ReplyText() const
{
    return ::ReplyText(m_reply.bufReply);
}

QString ReplyText(const QByteArray &bufReply)
{
    // Every byte becomes the character of the same code, a zero byte included.
    return QString::fromLatin1(bufReply.constData(), bufReply.size());
}
