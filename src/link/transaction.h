#pragma once

// One command transaction on the open serial port: the paced command, the
// carriage return, the reply counted 200 ms later and read byte by byte.
// Plain Qt Core. Each modem session has one, so several sessions can talk to
// several modems side by side.

#include "link/serialport.h"

#include <QByteArray>
#include <QString>
#include <memory>

// The reply of the last transaction.
struct ReplyState {
    QByteArray bufReply;
    qint32 nReplyLen = 0;
    bool bReplyComplete = false;
};

// The session may replace its port object while a transaction waits, so the
// transaction looks the port up afresh after every wait.
using PortSlot = std::unique_ptr<SerialPort>;

class Transaction
{
public:
    explicit Transaction(const PortSlot &port);

    // Sends text, collects and judges the reply. True when the reply was
    // read in full and ends in "OK" followed by two more bytes. Every wait
    // keeps the calling thread's events flowing.
    //
    // Exactly one transaction may be under way on a port: a second one
    // started from inside the first one's waits is a programming error. It
    // stops a debug build at once; elsewhere it is refused (false, nothing
    // sent, the reply untouched).
    bool SendCommand(const QByteArray &text);

    // Reads count bytes into the start of buffer; true when all came.
    bool ReadReply(QByteArray &buffer, int count);

    const ReplyState &reply() const { return m_reply; }
    ReplyState &reply() { return m_reply; }
    // The reply as text, one character per byte with the same code.
    QString ReplyText() const;

private:
    bool readReplyOnce(QByteArray &buffer, int count);

    const PortSlot &m_port;
    ReplyState m_reply;
    bool m_active = false;
};

// The reply as text, one character per byte with the same code (0 to 255).
QString ReplyText(const QByteArray &bufReply);
