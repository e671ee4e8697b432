#include "link/transaction.h"

#include "link/pumpeddelay.h"
#include "rules/commandset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstring>

namespace
{

constexpr quint8 CarriageReturn = 13;
constexpr int ReceiveTimeoutMs = 100;
// The receive wait is cut into slices this long, with the thread's events
// processed in between; short, since the thread handles nothing else while a
// slice lasts.
constexpr int ReceiveSliceMs = 5;
constexpr int PassPauseMs = 100;
constexpr int ReadLimitMs = 5000;

// The buffer takes the new length; bytes it already had keep their values and
// bytes it gains are 0.
void ResizeKeeping(QByteArray &buffer, int length)
{
    const qsizetype old = buffer.size();
    buffer.resize(length);
    if (length > old)
        std::memset(buffer.data() + old, 0, size_t(length - old));
}

// Marks a transaction as under way for its whole length.
class ActiveScope
{
public:
    explicit ActiveScope(bool &active) : m_active(active) { m_active = true; }
    ~ActiveScope() { m_active = false; }
    ActiveScope(const ActiveScope &) = delete;
    ActiveScope &operator=(const ActiveScope &) = delete;

private:
    bool &m_active;
};

} // namespace

Transaction::Transaction(const PortSlot &port) : m_port(port) {}

bool Transaction::SendCommand(const QByteArray &text)
{
    // Two conversations interleaved on one line garble both; whoever started
    // this one should have waited for the port.
    Q_ASSERT_X(!m_active, "Transaction::SendCommand", "a transaction started inside another one");
    if (m_active)
        return false;
    const ActiveScope active(m_active);

    // The modem takes its input one character at a time; events keep flowing
    // in between, and the port may even be replaced while we wait.
    for (const char c : text) {
        if (SerialPort *serial = m_port.get(); serial && serial->isOpen())
            serial->sendByte(quint8(c));
        PumpedDelay(10);
    }
    PumpedDelay(20);
    if (SerialPort *serial = m_port.get(); serial && serial->isOpen())
        serial->sendByte(CarriageReturn);
    // The reply is whatever has arrived once this pause is over.
    PumpedDelay(200);

    // A port the device hung up on still counts what arrived before; a
    // closed one counts nothing.
    SerialPort *serial = m_port.get();
    const int n = serial ? serial->waitingData() : 0;
    m_reply.nReplyLen = n;
    ResizeKeeping(m_reply.bufReply, n);

    if (!readReplyOnce(m_reply.bufReply, n)) {
        m_reply.bReplyComplete = false;
        return false;
    }
    // "OK" followed by exactly two more bytes closes a successful reply.
    const bool result = cmd::EndsWithOk(m_reply.bufReply);
    m_reply.bReplyComplete = true;
    PumpedDelay(100);
    return result;
}

bool Transaction::ReadReply(QByteArray &buffer, int count)
{
    Q_ASSERT_X(!m_active, "Transaction::ReadReply", "a reply read started inside a transaction");
    if (m_active)
        return false;
    const ActiveScope active(m_active);
    return readReplyOnce(buffer, count);
}

bool Transaction::readReplyOnce(QByteArray &buffer, int count)
{
    // One byte within the receive time-out; a missing or closed port fails
    // at once, unless it still holds bytes from before a hang-up. The port is
    // looked up afresh after every slice.
    const auto receive = [this](bool &ok) -> quint8 {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            SerialPort *serial = m_port.get();
            if (!serial) {
                ok = false;
                return 0;
            }
            const int left = ReceiveTimeoutMs - int(clock.elapsed());
            const quint8 byte = serial->recvByte(qBound(0, left, ReceiveSliceMs));
            if (serial->lastError() == 0) {
                ok = true;
                return byte;
            }
            if (serial->lastError() != SerialPort::ErrTimeout || left <= ReceiveSliceMs) {
                ok = false;
                return 0;
            }
            QCoreApplication::processEvents();
        }
    };

    PumpedDelay(20);
    int elapsed = 0;
    for (;;) {
        // Each pass reads the reply from its start again, over whatever an
        // earlier pass left in the buffer.
        int i = 0;
        while (i < count) {
            bool ok = false;
            const quint8 byte = receive(ok);
            if (i >= buffer.size())
                return false;
            buffer[i] = char(byte);
            if (!ok) {
                // Once the device has gone and its last bytes are read,
                // nothing more can come: fail now, not after 5 s.
                if (const SerialPort *serial = m_port.get(); serial && serial->deviceLost())
                    return false;
                break;
            }
            ++i;
        }
        PumpedDelay(PassPauseMs);
        elapsed += PassPauseMs;
        if (i >= count)
            return true;
        if (elapsed >= ReadLimitMs)
            return false;
    }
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
