#pragma once

// What a failed open means, in this system's own error numbers and texts.
// The only platform-specific part of the serial layer.

#include <QSerialPort>
#include <QString>

struct OpenFailure {
    enum class Kind { Missing, InUse, Other };
    Kind kind = Kind::Other;
    int code = 0; // the system's error number
    QString text; // the system's text for it, trailing blanks and full stops removed
};

// Classifies a failed QSerialPort::open() of the device called name.
// systemError: LastSystemError() taken right after the failed open, 0 when
// not known; it is trusted only where Qt's text is the system's text for it.
OpenFailure ClassifyOpenFailure(const QString &name, QSerialPort::SerialPortError error,
                                const QString &qtErrorText, int systemError = 0);

// The calling thread's last system error number (GetLastError() on Windows,
// errno elsewhere).
int LastSystemError();

// The system's text for an error number, trailing blanks, line ends and full
// stops removed.
QString SystemErrorText(int code);

// The system's numbers for a missing device and for one in use.
bool IsPortMissingError(int code);
bool IsPortInUseError(int code);

// True when the device behind an open port's handle has gone away: the line
// hung up (a USB adapter unplugged, the far end of a pseudo-terminal closed),
// as the line itself shows it (on Unix: poll() reports a hang-up or an error,
// or a request on the descriptor fails as it does on a hung-up terminal),
// whatever error Qt made of it.
bool DeviceHungUp(qintptr handle);
// Whether Qt's resource error on an open port means the device has gone. On
// Unix Qt gives it also for a read that found nothing (EAGAIN), which happens
// when another program with the device open took the bytes first.
bool ResourceErrorMeansGone(qintptr handle);
