#pragma once

// The settings of a serial line, as one value.

#include <QSerialPort>

struct LineSettings {
    qint32 baudRate;
    QSerialPort::DataBits dataBits;
    QSerialPort::Parity parity;
    QSerialPort::StopBits stopBits;
    QSerialPort::FlowControl flowControl;
};

// The modem's line: 115200 baud, 8 data bits, no parity, one stop bit, no
// flow control.
inline constexpr LineSettings ModemLine{115200, QSerialPort::Data8, QSerialPort::NoParity,
                                        QSerialPort::OneStop, QSerialPort::NoFlowControl};
