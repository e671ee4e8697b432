#pragma once

// One command transaction on the open serial port: the paced command, the
// carriage return, the reply counted 200 ms later and read byte by byte.
// Plain Qt Core: the window keeps the reply fields and calls in here.

#include "link/serialport.h"
#include <QByteArray>
#include <QString>
#include <memory>

// The reply of the last transaction, as the window holds it.
struct ReplyState {
    QByteArray bufReply;
    qint32 nReplyLen = 0;
    bool bReplyComplete = false;
};

// The window may replace its port object while a transaction waits inside a
// pumped delay, so the transaction looks the port up afresh after every wait.
using PortSlot = std::unique_ptr<SerialPort>;

bool SendCommand(const PortSlot &port, const QByteArray &text, ReplyState &reply);
bool ReadReply(const PortSlot &port, QByteArray &buffer, int count);

// Told when the reply reader starts (true) and ends (false). The reader
// processes no events by design, so tools that measure how long the window
// goes without processing events leave that time out. Null by default.
using ReadReplyObserver = void (*)(bool starting);
void SetReadReplyObserver(ReadReplyObserver observer);

// The reply as text, one character per byte with the same code (0 to 255).
QString ReplyText(const QByteArray &bufReply);
