#pragma once

// Talking to the simulated modem through the program's own serial port
// object, byte by byte or one transaction at a time, for the tests of the
// serial layer, the transaction and the simulator.

#include "link/serialport.h"
#include "link/transaction.h"

#include <QByteArray>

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

// One transaction on port, starting from the reply state given and leaving
// its own there.
inline bool SendCommand(const PortSlot &port, const QByteArray &text, ReplyState &reply)
{
    Transaction transaction(port);
    transaction.reply() = reply;
    const bool result = transaction.SendCommand(text);
    reply = transaction.reply();
    return result;
}

inline bool ReadReply(const PortSlot &port, QByteArray &buffer, int count)
{
    return Transaction(port).ReadReply(buffer, count);
}
