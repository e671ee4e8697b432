#include "link/transaction.h"

#include "protocol/commandset.h"
#include "talmorfunctions/talmorfunctions.h"

#include <QThread>
#include <cstring>

namespace
{

constexpr quint8 CarriageReturn = 13;
constexpr int ReceiveTimeoutMs = 100;
constexpr int PassPauseMs = 100;
constexpr int ReadLimitMs = 5000;

// The port as the window holds it right now; a closed port counts as none.
SerialPort *OpenPort(const PortSlot &port)
{
    SerialPort *serial = port.get();
    return (serial && serial->isOpen()) ? serial : nullptr;
}

void Send(const PortSlot &port, quint8 byte)
{
    if (SerialPort *serial = OpenPort(port))
        serial->sendByte(byte);
}

// A port the device hung up on still counts what arrived before; a closed
// one counts nothing.
int Waiting(const PortSlot &port)
{
    SerialPort *serial = port.get();
    return serial ? serial->waitingData() : 0;
}

// One byte, or 0 and false when none came (a missing or closed port fails at
// once, unless it still holds bytes from before a hang-up).
quint8 Receive(const PortSlot &port, bool &ok)
{
    SerialPort *serial = port.get();
    if (!serial) {
        ok = false;
        return 0;
    }
    const quint8 byte = serial->recvByte(ReceiveTimeoutMs);
    ok = serial->lastError() == 0;
    return byte;
}

// The buffer takes the new length; bytes it already had keep their values and
// bytes it gains are 0.
void ResizeKeeping(QByteArray &buffer, int length)
{
    const qsizetype old = buffer.size();
    buffer.resize(length);
    if (length > old)
        std::memset(buffer.data() + old, 0, size_t(length - old));
}

ReadReplyObserver g_readObserver = nullptr;

// Tells the observer, if any, about one read from its start to its end.
struct ObservedRead {
    ObservedRead()
    {
        if (g_readObserver)
            g_readObserver(true);
    }
    ~ObservedRead()
    {
        if (g_readObserver)
            g_readObserver(false);
    }
};

} // namespace

bool SendCommand(const PortSlot &port, const QByteArray &text, ReplyState &reply)
{
    try {
        bool result = false;

        // The modem takes its input one character at a time; the window stays
        // responsive in between, and may even replace the port while we wait.
        for (const char c : text) {
            Send(port, quint8(c));
            PumpedDelay(10);
        }
        PumpedDelay(20);
        Send(port, CarriageReturn);
        // The reply is whatever has arrived once this pause is over.
        PumpedDelay(200);

        const int n = Waiting(port);
        reply.nReplyLen = n;
        ResizeKeeping(reply.bufReply, n);

        if (!ReadReply(port, reply.bufReply, n)) {
            reply.bReplyComplete = false;
            return false;
        }
        // "OK" followed by exactly two more bytes closes a successful reply.
        if (cmd::EndsWithOk(reply.bufReply))
            result = true;
        reply.bReplyComplete = true;
        PumpedDelay(100);
        return result;
    } catch (...) {
        return false;
    }
}

void SetReadReplyObserver(ReadReplyObserver observer)
{
    g_readObserver = observer;
}

bool ReadReply(const PortSlot &port, QByteArray &buffer, int count)
{
    const ObservedRead observed;
    try {
        // Plain sleeps: no other handler may talk to the port while the
        // reply is being read.
        QThread::msleep(20);
        int elapsed = 0;
        for (;;) {
            // Each pass reads the reply from its start again, over whatever an
            // earlier pass left in the buffer.
            int i = 0;
            while (i < count) {
                bool ok = false;
                const quint8 byte = Receive(port, ok);
                if (i >= buffer.size())
                    return false;
                buffer[i] = char(byte);
                if (!ok) {
                    // Once the device has gone and its last bytes are read,
                    // nothing more can come: fail now, not after 5 s.
                    if (port && port->deviceLost())
                        return false;
                    break;
                }
                ++i;
            }
            QThread::msleep(PassPauseMs);
            elapsed += PassPauseMs;
            if (i >= count)
                return true;
            if (elapsed >= ReadLimitMs)
                return false;
        }
    } catch (...) {
        return false;
    }
}

QString ReplyText(const QByteArray &bufReply)
{
    // Every byte becomes the character of the same code, a zero byte included.
    return QString::fromLatin1(bufReply.constData(), bufReply.size());
}
