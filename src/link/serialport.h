#pragma once

// The program's serial port object: one device, opened exclusively by name,
// with blocking byte-wise receive. It never throws; every outcome is read from
// lastError(), which is 0 after a successful operation.
//
// Bytes pass through two stages: the driver's queue (what the system has
// received, including what Qt has already buffered for us) and the bytes this
// object has taken in but not yet handed out ("held" bytes). waitingData()
// counts the held bytes alone when there are any, otherwise the driver's queue.
// When the device hangs up, what had arrived before stays held and can still
// be counted and received although the port is then closed; close() and
// open() discard it.

#include "link/linesettings.h"
#include "link/platformerrors.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QSerialPort;

class SerialPort
{
public:
    // Error numbers of this unit's own (system error numbers are below these).
    static constexpr int ErrPortNotOpen = 9994;
    static constexpr int ErrTimeout = 9997;

    SerialPort();
    virtual ~SerialPort();
    SerialPort(const SerialPort &) = delete;
    SerialPort &operator=(const SerialPort &) = delete;

    // Opens the device for reading and writing, exclusively. On success the
    // queues are purged and DTR and RTS raised where the device supports them.
    // lastError() is 0 on success, else the system's error number.
    // Virtual so that whoever runs several sessions can keep two of them off
    // one device.
    virtual void open(const QString &name);

    // Sets the open line's speed, character format and flow control.
    // lastError() is 0 on success, ErrPortNotOpen when the port is not open,
    // else the system's error number for the refused setting.
    // Virtual so that a test can stand in a device that refuses the line
    // settings, which no pseudo-terminal does.
    virtual void applyLine(const LineSettings &line);

    // Purges, drops RTS and DTR and closes, if open. Sets lastError() to 0.
    void close();

    bool isOpen() const;

    // The device went away while open (unplugged, the peer closed). Stays
    // true until the next open().
    bool deviceLost() const;

    int lastError() const;
    // What the last failed open means to the operator: a missing device, one
    // in use by another program, or anything else (the empty name included).
    OpenFailure::Kind openFailureKind() const;
    // "OK" for 0; the system's text for its number, without trailing blanks,
    // line ends and full stops.
    QString lastErrorText() const;

    // Writes one byte. Failures go only to lastError().
    void sendByte(quint8 byte);

    // Number of bytes that can be received at once without waiting: the held
    // bytes if there are any, otherwise the driver's queue; 0 when unknown.
    // Virtual so that a test can stand in a port that announces bytes it
    // never delivers, which no live device does.
    virtual int waitingData();

    // Hands out the next byte. With nothing held, first takes in every byte
    // waiting in the driver's queue; with none waiting, waits up to timeoutMs
    // for data and takes in what arrived. Returns 0 and sets ErrTimeout when
    // nothing came, ErrPortNotOpen at once when the port is not open.
    quint8 recvByte(int timeoutMs);

protected:
    void setError(int code, const QString &text = {});
    void setOpenFailureKind(OpenFailure::Kind kind) { m_openFailure = kind; }

private:
    // Lets Qt take in what the system has received, without waiting.
    void collect();
    // Waits up to timeoutMs for bytes to arrive.
    void awaitBytes(int timeoutMs);
    // Bytes the system has received that Qt has not taken in yet.
    qint64 notYetTakenIn();
    // Sends what write() queued; false when it could not go out.
    bool pushOut();
    void takeIn();
    void onPortError(int error);
    bool checkLost();
    void shutDownLost();

    std::unique_ptr<QSerialPort> m_port;
    QByteArray m_held;
    int m_lastError = 0;
    QString m_lastErrorText;
    bool m_lost = false;
    OpenFailure::Kind m_openFailure = OpenFailure::Kind::Other;
    bool m_shutdownQueued = false;
};
