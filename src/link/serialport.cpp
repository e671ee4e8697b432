#include "link/serialport.h"

#include "link/platformerrors.h"
#include "rules/characters.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QSerialPort>
#include <QThread>
#include <algorithm>
#include <climits>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace
{

// How long one byte may take to leave Qt's write buffer before we give up on
// it; at 115200 baud a byte needs well under a millisecond.
constexpr int WriteBoundMs = 100;

#ifdef Q_OS_WIN

// "COM" in any case followed by a number from 1 up is the device
// "\\.\COMn", which also reaches ports numbered 10 and above; any other
// name is opened as it is given. (Qt would prefix only an upper-case "COM".)
QString DeviceName(const QString &name)
{
    if (name.size() > 3 && name.left(3).compare(QLatin1String("COM"), Qt::CaseInsensitive) == 0) {
        bool number = false;
        const QString digits = name.mid(3);
        const bool allDigits = chars::AllDecimalDigits(digits);
        const qulonglong n = digits.toULongLong(&number);
        if (allDigits && number && n >= 1)
            return QStringLiteral("\\\\.\\COM") + QString::number(n);
    }
    return name;
}

#else

// Qt names its lock file after the port name it is given, so a device opened
// once through a symbolic link and once under its own path would get two
// lock files and both opens would succeed. Opening the link's target keeps one
// lock file per device, the one other programs use too.
QString DeviceName(const QString &name)
{
    if (!name.startsWith(QLatin1Char('/')))
        return name;
    const QString target = QFileInfo(name).canonicalFilePath();
    return target.isEmpty() ? name : target;
}

#endif

} // namespace

SerialPort::SerialPort() = default;

SerialPort::~SerialPort()
{
    close();
}

void SerialPort::open(const QString &name)
{
    close();
    m_port.reset();
    m_lost = false;
    m_shutdownQueued = false;
    m_openFailure = OpenFailure::Kind::Other;

#ifndef Q_OS_WIN
    // Without a name there is nothing to open; asking Qt would open /dev/.
    if (name.isEmpty()) {
        const OpenFailure failure = ClassifyOpenFailure(name, QSerialPort::DeviceNotFoundError, {});
        m_openFailure = failure.kind;
        setError(failure.code, failure.text);
        return;
    }
#endif

    auto port = std::make_unique<QSerialPort>();
    port->setPortName(DeviceName(name));
    if (!port->open(QIODevice::ReadWrite)) {
        // Taken at once, before anything else can overwrite it.
        const int systemError = LastSystemError();
        const OpenFailure failure =
            ClassifyOpenFailure(name, port->error(), port->errorString(), systemError);
        m_openFailure = failure.kind;
        setError(failure.code, failure.text);
        return;
    }

    port->clear(QSerialPort::AllDirections);
    // A pseudo-terminal has no modem lines; that is no reason to fail.
    port->setDataTerminalReady(true);
    port->setRequestToSend(true);
    port->clearError();

    QObject::connect(port.get(), &QSerialPort::errorOccurred, port.get(),
                     [this](QSerialPort::SerialPortError error) { onPortError(error); });
    m_port = std::move(port);
    setError(0);
}

void SerialPort::applyLine(const LineSettings &line)
{
    if (!isOpen()) {
        setError(ErrPortNotOpen);
        return;
    }

    const bool ok = m_port->setBaudRate(line.baudRate) && m_port->setDataBits(line.dataBits) &&
                    m_port->setParity(line.parity) && m_port->setStopBits(line.stopBits) &&
                    m_port->setFlowControl(line.flowControl);
    const QSerialPort::SerialPortError qtError = m_port->error();
    const QString qtText = m_port->errorString();
    m_port->clearError();
    if (checkLost()) {
        setError(ErrPortNotOpen);
        return;
    }
    if (ok) {
        setError(0);
    } else {
        const OpenFailure failure = ClassifyOpenFailure(m_port->portName(), qtError, qtText);
        setError(failure.code, failure.text);
    }
}

void SerialPort::close()
{
    if (m_port && m_port->isOpen()) {
        m_port->clear(QSerialPort::AllDirections);
        m_port->setRequestToSend(false);
        m_port->setDataTerminalReady(false);
        m_port->close();
    }
    m_held.clear();
    setError(0);
}

bool SerialPort::isOpen() const
{
    return m_port && m_port->isOpen();
}

bool SerialPort::deviceLost() const
{
    return m_lost;
}

int SerialPort::lastError() const
{
    return m_lastError;
}

OpenFailure::Kind SerialPort::openFailureKind() const
{
    return m_openFailure;
}

QString SerialPort::lastErrorText() const
{
    return m_lastErrorText;
}

void SerialPort::sendByte(quint8 byte)
{
    if (!isOpen()) {
        setError(ErrPortNotOpen);
        return;
    }
    const char c = char(byte);
    const bool queued = m_port->write(&c, 1) == 1;
    const bool sent = queued && pushOut();
    if (checkLost()) {
        setError(ErrPortNotOpen);
        return;
    }
    setError(sent ? 0 : ErrTimeout);
}

int SerialPort::waitingData()
{
    if (m_held.isEmpty() && isOpen()) {
        // Let Qt take in what the system has received, without waiting.
        collect();
        if (!checkLost()) {
            setError(0);
            return int(qMin<qint64>(m_port->bytesAvailable() + notYetTakenIn(), INT_MAX));
        }
    }
    // Bytes that came in before the device hung up are still there to read.
    if (!m_held.isEmpty())
        return int(qMin<qsizetype>(m_held.size(), INT_MAX));
    setError(ErrPortNotOpen);
    return 0;
}

quint8 SerialPort::recvByte(int timeoutMs)
{
    // A port the device hung up on still hands out what it held.
    if (m_held.isEmpty() && isOpen()) {
        takeIn();
        if (m_held.isEmpty() && isOpen()) {
            awaitBytes(timeoutMs);
            takeIn();
        }
    }
    if (m_held.isEmpty()) {
        setError(isOpen() ? ErrTimeout : ErrPortNotOpen);
        return 0;
    }
    const quint8 byte = quint8(m_held.at(0));
    m_held.remove(0, 1);
    setError(0);
    return byte;
}

// Moves every byte the system and Qt have received into the held bytes.
void SerialPort::takeIn()
{
    if (!isOpen())
        return;
    collect();
    // A hang-up found here still leaves what arrived before it held.
    if (checkLost())
        return;
    m_held.append(m_port->readAll());
}

#ifdef Q_OS_WIN

// On Windows Qt takes bytes in and finishes writes through overlapped I/O
// whose completions it hands to its own notifier as queued calls: received
// bytes reach Qt's buffer only when those calls are delivered (under Wine,
// waitForReadyRead() does not bring them in at all, and mixing it with the
// event loop's delivery can upset the notifier's count). So the port's own
// queued calls are delivered here, and nothing else of the program runs.
void SerialPort::collect()
{
    QList<QPointer<QObject>> receivers{m_port.get()};
    for (QObject *child : m_port->children())
        receivers.append(child);
    for (const QPointer<QObject> &receiver : receivers) {
        if (receiver)
            QCoreApplication::sendPostedEvents(receiver, QEvent::MetaCall);
    }
}

// Waits up to timeoutMs for bytes, delivering the port's completions as
// they come. The program itself only ever looks without waiting (its
// transaction comes back on a timer); a caller that gives a time-out has
// the thread give way to others until then.
void SerialPort::awaitBytes(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        collect();
        if (m_lost || !isOpen() || m_port->bytesAvailable() > 0 || deadline.hasExpired())
            return;
        QThread::yieldCurrentThread();
    }
}

// Bytes the driver holds that Qt has not been told of yet: its next read
// takes them in once the completion of the one before is delivered.
qint64 SerialPort::notYetTakenIn()
{
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(m_port->handle(), &errors, &status))
        return 0;
    return qint64(status.cbInQue);
}

// Starts the write at once instead of on Qt's next event-loop pass; a byte
// queued behind an unfinished write goes as soon as that one's completion
// is delivered (by the next collect() or event-loop pass).
bool SerialPort::pushOut()
{
    collect();
    return m_port->flush();
}

#else

// Qt on Unix reads the descriptor itself when asked to wait.
void SerialPort::collect()
{
    m_port->waitForReadyRead(0);
}

void SerialPort::awaitBytes(int timeoutMs)
{
    m_port->waitForReadyRead(timeoutMs);
}

// waitForReadyRead(0) has already read everything the descriptor had.
qint64 SerialPort::notYetTakenIn()
{
    return 0;
}

// Pushes the byte out now: the modem paces itself on what it receives, and
// the event loop may not run before the next byte.
bool SerialPort::pushOut()
{
    if (m_port->bytesToWrite() > 0)
        m_port->waitForBytesWritten(WriteBoundMs);
    return m_port->bytesToWrite() == 0;
}

#endif

void SerialPort::setError(int code, const QString &text)
{
    m_lastError = code;
    if (!text.isEmpty())
        m_lastErrorText = text;
    else if (code == 0)
        m_lastErrorText = QStringLiteral("OK");
    else if (code == ErrPortNotOpen)
        m_lastErrorText = QStringLiteral("Port not open");
    else if (code == ErrTimeout)
        m_lastErrorText = QStringLiteral("Timeout during operation");
    else
        m_lastErrorText = SystemErrorText(code);
}

// Qt reports a vanished device in more than one way, and which error it
// gives depends on what it found in errno (a read that returns 0 leaves an
// older number there): a resource error, a read or write error, or another.
// So every error is taken as a hint to look at the line ourselves. A line
// that hung up stays readable for ever, so Qt's read notifier would fire
// without pause; the port is shut down as soon as we are back outside Qt's
// own code.
void SerialPort::onPortError(int error)
{
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError ||
        error == QSerialPort::NotOpenError)
        return;
    const bool open = m_port && m_port->isOpen();
    const bool resource = error == QSerialPort::ResourceError;
    if (!open || DeviceHungUp(qintptr(m_port->handle())) ||
        (resource && ResourceErrorMeansGone(qintptr(m_port->handle())))) {
        m_lost = true;
    } else if (resource) {
        // Nothing was there to read after all (another program took the
        // bytes): Qt has stopped watching the line, and setting the buffer
        // size starts it again.
        m_port->clearError();
        m_port->setReadBufferSize(m_port->readBufferSize());
    }
    if (m_lost && !m_shutdownQueued && m_port) {
        m_shutdownQueued = true;
        QSerialPort *port = m_port.get();
        QMetaObject::invokeMethod(
            port, [this] { shutDownLost(); }, Qt::QueuedConnection);
    }
}

// True (and the port shut down) when the device has gone away: as Qt told
// us, or as the line itself shows now, whether or not Qt has noticed.
bool SerialPort::checkLost()
{
    if (!m_lost && m_port && m_port->isOpen() && DeviceHungUp(qintptr(m_port->handle())))
        m_lost = true;
    if (!m_lost)
        return false;
    shutDownLost();
    return true;
}

// The bytes that arrived before the hang-up are a reply the program may
// already have counted; they stay held, and closing would throw away the
// ones still in Qt's buffer.
void SerialPort::shutDownLost()
{
    if (m_port && m_port->isOpen()) {
        m_held.append(m_port->readAll());
        m_port->close();
    }
}
