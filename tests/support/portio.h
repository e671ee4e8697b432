#pragma once

// Talking to the simulated modem through the program's own serial port
// object, byte by byte or one transaction at a time, for the tests of the
// serial layer, the transaction and the simulator.

#include "link/serialport.h"
#include "link/transaction.h"

#include <QByteArray>
#include <QSignalSpy>

inline void SendBytes(SerialPort &port, const QByteArray &bytes)
{
    for (const char c : bytes)
        port.sendByte(quint8(c));
}

// Collects bytes until expected have come or the line stays silent.
inline QByteArray ReceiveBytes(SerialPort &port, qsizetype expected, int timeoutMs = 5000)
{
    QByteArray bytes;
    while (bytes.size() < expected) {
        const quint8 byte = port.recvByte(timeoutMs);
        if (port.lastError() != 0)
            break;
        bytes.append(char(byte));
    }
    return bytes;
}

// Far longer than any transaction can last (its read gives up after 5 s).
constexpr int kTransactionLimitMs = 30000;

// Until transaction reports; false (with a warning) when it never did.
inline bool WaitForReport(Transaction &transaction, QSignalSpy &finished)
{
    if (finished.wait(kTransactionLimitMs) || !finished.isEmpty())
        return true;
    qWarning("the transaction did not report within %d ms", kTransactionLimitMs);
    Q_UNUSED(transaction);
    return false;
}

// One transaction on port, starting from the reply state given and leaving
// its own there.
inline bool SendCommand(const PortSlot &port, const QByteArray &text, ReplyState &reply)
{
    Transaction transaction(port);
    transaction.reply() = reply;
    QSignalSpy finished(&transaction, &Transaction::finished);
    if (!transaction.start(text) || !WaitForReport(transaction, finished))
        return false;
    reply = transaction.reply();
    return finished.first().first().toBool();
}

inline bool ReadReply(const PortSlot &port, QByteArray &buffer, int count)
{
    Transaction transaction(port);
    QSignalSpy finished(&transaction, &Transaction::finished);
    if (!transaction.startRead(buffer, count) || !WaitForReport(transaction, finished))
        return false;
    buffer = transaction.readBuffer();
    return finished.first().first().toBool();
}
