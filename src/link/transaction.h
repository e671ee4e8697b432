#pragma once

// One command transaction on the open serial port: the paced command, the
// carriage return, the reply counted 200 ms later and read byte by byte.
// Plain Qt Core. It never waits: each character, pause and read pass is a
// tick of its own timer, and it reports once, through finished(), when the
// command is done. Each modem session has one, so several sessions can talk
// to several modems side by side.

#include "link/dispatchwake.h"
#include "link/serialport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

// The reply of the last transaction.
struct ReplyState {
    QByteArray bufReply;
    qint32 nReplyLen = 0;
    bool bReplyComplete = false;
};

// The session may replace its port object while a transaction runs, so the
// transaction looks the port up afresh at every tick.
using PortSlot = std::unique_ptr<SerialPort>;

class Transaction : public QObject
{
    Q_OBJECT
public:
    explicit Transaction(const PortSlot &port, QObject *parent = nullptr);

    // Sends text one character every 10 ms, the carriage return 20 ms after
    // the last one, and counts the reply 200 ms later; reads it, and pauses
    // 100 ms once it is read in full. finished() then says whether the reply
    // was read in full and ends in "OK" followed by two more bytes.
    //
    // Exactly one transaction may be under way on a port: a second start
    // while one runs is a programming error. It stops a debug build at once;
    // elsewhere it is refused (false, nothing sent, the reply untouched, no
    // report).
    bool start(const QByteArray &text);

    // Reads count bytes over the start of buffer, as a reply is read;
    // finished() says whether all came, and readBuffer() holds them. Refused
    // as start() is.
    bool startRead(const QByteArray &buffer, int count);

    bool isActive() const { return m_step != nullptr; }

    // How many bytes of the last command, its carriage return included, the
    // port took: 0 when not one of them went out (the port was closed, or
    // had gone, before the first).
    qsizetype bytesWritten() const { return m_written; }

    const ReplyState &reply() const { return m_reply; }
    ReplyState &reply() { return m_reply; }
    // The buffer of the last startRead().
    const QByteArray &readBuffer() const { return m_readBuffer; }
    // The reply as text, one character per byte with the same code.
    QString ReplyText() const;

signals:
    void finished(bool ok);

private:
    using Step = void (Transaction::*)();

    void after(int ms, Step step);
    void sendNext();
    void writeByte(quint8 byte);
    void sendCarriageReturn();
    void countReply();
    void beginRead(QByteArray *buffer, int count);
    void startPass();
    void readBytes();
    void endPass();
    void endRead(bool complete);
    void report();

    const PortSlot &m_port;
    ReplyState m_reply;
    QByteArray m_readBuffer;
    QTimer m_timer;
    DispatchWake m_wake;
    // What the next tick does; null when no transaction is under way.
    Step m_step = nullptr;

    // The command under way and how much of it went out.
    QByteArray m_text;
    qsizetype m_sent = 0;
    qsizetype m_written = 0;
    // Whether the reply of a command is read, or a plain read's buffer.
    bool m_command = false;
    bool m_verdict = false;

    // The read under way.
    QByteArray *m_buffer = nullptr;
    int m_count = 0;
    int m_index = 0;
    int m_passesMs = 0;
    QElapsedTimer m_byteClock;
};

// The reply as text, one character per byte with the same code (0 to 255).
QString ReplyText(const QByteArray &bufReply);
