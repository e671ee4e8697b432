#pragma once

// Talking to the simulated modem byte by byte through the program's own
// serial port object, for the tests of the serial layer and the simulator.

#include "link/serialport.h"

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
