// The serial port object against the simulated modem on a pseudo-terminal:
// opening by the different name forms, exclusive access, the error numbers
// and texts of failed opens, the receive time-out, the held bytes and a
// device that vanishes under an open port.

#include "link/platformerrors.h"
#include "link/serialport.h"
#include "modemsimulator.h"
#include "otherreader.h"
#include "portio.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

constexpr int Generous = 5000;

// The forms under which a test names the simulator's port.
enum class NameForm { DevicePath, BareName, Link };

QString NameFor(const ModemSimulator &sim, const QString &devicePath, NameForm form)
{
    switch (form) {
    case NameForm::DevicePath:
        return devicePath;
    case NameForm::BareName:
        return devicePath.mid(QStringLiteral("/dev/").size());
    case NameForm::Link:
        return sim.portName();
    }
    return {};
}

void SendLine(SerialPort &port, const QByteArray &command)
{
    SendBytes(port, command + '\r');
}

} // namespace

Q_DECLARE_METATYPE(NameForm)
Q_DECLARE_METATYPE(OpenFailure::Kind)

class TestSerialPort : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensTheSimulatorPort_data();
    void opensTheSimulatorPort();
    void missingDevice_data();
    void missingDevice();
    void secondOpenerFindsThePortInUse_data();
    void secondOpenerFindsThePortInUse();
    void emptyName();
    void classifiesOpenFailures_data();
    void classifiesOpenFailures();
    void deniedAccessIsNotInUse();
    void closeIsAlwaysSafe();
    void closedPortFailsAtOnce();
    void receiveTimesOut();
    void heldBytesAreCountedAlone();
    void vanishedDeviceIsNoticedWhileReading();
    void vanishedDeviceIsNoticedByTheEventLoop();
    void bytesBeforeAHangUpStayReadable_data();
    void bytesBeforeAHangUpStayReadable();
    void bytesTakenByAnotherReaderAreNoHangUp();
    void hangUpIsSeenOnTheLineItself();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ModemSimulator> m_sim;
    QString m_device; // the pseudo-terminal's own path
};

void TestSerialPort::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_sim = std::make_unique<ModemSimulator>(m_dir->filePath(QStringLiteral("ttyModem")));
    QVERIFY(m_sim->start());
    m_device = QFileInfo(m_sim->portName()).canonicalFilePath();
    QVERIFY(m_device.startsWith(QLatin1String("/dev/")));
}

void TestSerialPort::cleanup()
{
    m_sim.reset();
    m_dir.reset();
}

void TestSerialPort::opensTheSimulatorPort_data()
{
    QTest::addColumn<NameForm>("form");
    QTest::newRow("device path") << NameForm::DevicePath;
    QTest::newRow("bare name") << NameForm::BareName;
    QTest::newRow("symbolic link") << NameForm::Link;
}

void TestSerialPort::opensTheSimulatorPort()
{
    QFETCH(NameForm, form);
    SerialPort port;
    port.open(NameFor(*m_sim, m_device, form));
    QCOMPARE(port.lastError(), 0);
    QCOMPARE(port.lastErrorText(), QStringLiteral("OK"));
    QVERIFY(port.isOpen());
    QVERIFY(!port.deviceLost());

    port.applyLine(ModemLine);
    QCOMPARE(port.lastError(), 0);

    // Bytes go both ways unaltered.
    SendLine(port, "AT+DNS?");
    QVERIFY(m_sim->waitForCommand("AT+DNS?", Generous));
    const QByteArray expected = "OK\r\n+DNS: 0\r\n";
    QCOMPARE(ReceiveBytes(port, expected.size()), expected);

    port.close();
    QCOMPARE(port.lastError(), 0);
    QVERIFY(!port.isOpen());
}

void TestSerialPort::missingDevice_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("bare name") << QStringLiteral("ttyCorvellaNowhere");
    QTest::newRow("full path") << QStringLiteral("/dev/ttyCorvellaNowhere");
    QTest::newRow("dangling link") << QStringLiteral("dangling");
}

void TestSerialPort::missingDevice()
{
    QFETCH(QString, name);
    if (name == QLatin1String("dangling")) {
        name = m_dir->filePath(QStringLiteral("dangling"));
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("gone")), name));
    }
    SerialPort port;
    port.open(name);
    QCOMPARE(port.lastError(), ENOENT);
    QVERIFY(IsPortMissingError(port.lastError()));
    QVERIFY(!IsPortInUseError(port.lastError()));
    QCOMPARE(port.lastErrorText(), QStringLiteral("No such file or directory"));
    QVERIFY(!port.isOpen());
}

void TestSerialPort::secondOpenerFindsThePortInUse_data()
{
    QTest::addColumn<NameForm>("first");
    QTest::addColumn<NameForm>("second");
    QTest::newRow("path, then path") << NameForm::DevicePath << NameForm::DevicePath;
    QTest::newRow("link, then link") << NameForm::Link << NameForm::Link;
    QTest::newRow("link, then path") << NameForm::Link << NameForm::DevicePath;
    QTest::newRow("path, then link") << NameForm::DevicePath << NameForm::Link;
    QTest::newRow("bare name, then path") << NameForm::BareName << NameForm::DevicePath;
}

void TestSerialPort::secondOpenerFindsThePortInUse()
{
    QFETCH(NameForm, first);
    QFETCH(NameForm, second);
    SerialPort holder;
    holder.open(NameFor(*m_sim, m_device, first));
    QCOMPARE(holder.lastError(), 0);

    SerialPort other;
    other.open(NameFor(*m_sim, m_device, second));
    QCOMPARE(other.lastError(), EBUSY);
    QVERIFY(IsPortInUseError(other.lastError()));
    QVERIFY(!IsPortMissingError(other.lastError()));
    QCOMPARE(other.lastErrorText(), QStringLiteral("Device or resource busy"));
    QVERIFY(!other.isOpen());
    // The refused opener left the holder's port alone.
    QVERIFY(holder.isOpen());

    holder.close();
    other.open(NameFor(*m_sim, m_device, second));
    QCOMPARE(other.lastError(), 0);
    QVERIFY(other.isOpen());
}

void TestSerialPort::emptyName()
{
    SerialPort port;
    port.open(QString());
    QCOMPARE(port.lastError(), ENOENT);
    QCOMPARE(port.lastErrorText(), QStringLiteral("No such file or directory"));
    QVERIFY(!port.isOpen());

    // No device was named, so no port is missing.
    const OpenFailure failure =
        ClassifyOpenFailure(QString(), QSerialPort::DeviceNotFoundError, QString());
    QCOMPARE(failure.kind, OpenFailure::Kind::Other);
    QCOMPARE(failure.code, ENOENT);
}

void TestSerialPort::classifiesOpenFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<QString>("qtText");
    QTest::addColumn<OpenFailure::Kind>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    const QString missing = QStringLiteral("No such file or directory");
    QTest::newRow("not found") << "ttyCorvellaNowhere" << QSerialPort::DeviceNotFoundError
                               << missing << OpenFailure::Kind::Missing << 2 << missing;
    QTest::newRow("refused, path gone") << "/dev/ttyCorvellaNowhere" << QSerialPort::PermissionError
                                        << "Permission error while locking the device"
                                        << OpenFailure::Kind::Missing << 2 << missing;
    QTest::newRow("refused, accessible device")
        << "null" << QSerialPort::PermissionError << "Permission error while locking the device"
        << OpenFailure::Kind::InUse << 16 << "Device or resource busy";
    QTest::newRow("directory") << "/dev/" << QSerialPort::ResourceError << "Is a directory"
                               << OpenFailure::Kind::Other << 21 << "Is a directory";
    QTest::newRow("not a terminal")
        << "/dev/null" << QSerialPort::UnsupportedOperationError << "Inappropriate ioctl for device"
        << OpenFailure::Kind::Other << 25 << "Inappropriate ioctl for device";
    QTest::newRow("unknown failure on a device")
        << "/dev/null" << QSerialPort::UnknownError << "Something odd" << OpenFailure::Kind::Other
        << 5 << "Input/output error";
}

void TestSerialPort::classifiesOpenFailures()
{
    QFETCH(QString, name);
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(QString, qtText);
    QFETCH(OpenFailure::Kind, kind);
    QFETCH(int, code);
    QFETCH(QString, text);

    const OpenFailure failure = ClassifyOpenFailure(name, error, qtText);
    QCOMPARE(failure.kind, kind);
    QCOMPARE(failure.code, code);
    QCOMPARE(failure.text, text);
}

// A device we may not read or write is not "in use": only the log line
// reports it. The file grants no one anything, so its owner is refused too;
// root may open anything, so as root the check runs as an ordinary user.
void TestSerialPort::deniedAccessIsNotInUse()
{
    const QString path = m_dir->filePath(QStringLiteral("ttyLocked"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    // The ordinary user must be able to reach the file itself.
    QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                             QFileDevice::ExeOther);

    auto classify = [&path] {
        const OpenFailure failure = ClassifyOpenFailure(path, QSerialPort::PermissionError,
                                                        QStringLiteral("Permission denied"));
        return failure.kind == OpenFailure::Kind::Other && failure.code == EACCES &&
               failure.text == QLatin1String("Permission denied");
    };

    if (::geteuid() != 0) {
        QVERIFY(classify());
        return;
    }
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("no unprivileged user to run the check as");
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(2);
        ::_exit(classify() ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

void TestSerialPort::closeIsAlwaysSafe()
{
    SerialPort never;
    never.close();
    QCOMPARE(never.lastError(), 0);
    QCOMPARE(never.lastErrorText(), QStringLiteral("OK"));
    QVERIFY(!never.isOpen());

    SerialPort failed;
    failed.open(QStringLiteral("ttyCorvellaNowhere"));
    QVERIFY(failed.lastError() != 0);
    failed.close();
    QCOMPARE(failed.lastError(), 0);

    SerialPort twice;
    twice.open(m_sim->portName());
    QCOMPARE(twice.lastError(), 0);
    twice.close();
    twice.close();
    QCOMPARE(twice.lastError(), 0);
    QVERIFY(!twice.isOpen());
}

void TestSerialPort::closedPortFailsAtOnce()
{
    SerialPort port;
    // A long time-out: a closed port must not wait for it.
    QCOMPARE(port.recvByte(600000), quint8(0));
    QCOMPARE(port.lastError(), SerialPort::ErrPortNotOpen);
    QCOMPARE(port.waitingData(), 0);

    port.sendByte('A');
    QCOMPARE(port.lastError(), SerialPort::ErrPortNotOpen);

    port.applyLine(ModemLine);
    QCOMPARE(port.lastError(), SerialPort::ErrPortNotOpen);

    port.open(m_sim->portName());
    QCOMPARE(port.lastError(), 0);
    port.close();
    port.sendByte('A');
    port.sendByte('\r');
    QCOMPARE(port.lastError(), SerialPort::ErrPortNotOpen);
    QCOMPARE(port.recvByte(600000), quint8(0));
    QCOMPARE(port.lastError(), SerialPort::ErrPortNotOpen);
    QVERIFY(!m_sim->waitForCommand("A", 300));
}

void TestSerialPort::receiveTimesOut()
{
    SerialPort port;
    port.open(m_sim->portName());
    QCOMPARE(port.lastError(), 0);

    QCOMPARE(port.recvByte(100), quint8(0));
    QCOMPARE(port.lastError(), SerialPort::ErrTimeout);
    QVERIFY(!port.lastErrorText().isEmpty());
    QVERIFY(port.isOpen());

    // A byte that arrives later clears the error again.
    m_sim->sendUnsolicited("Z");
    QCOMPARE(port.recvByte(Generous), quint8('Z'));
    QCOMPARE(port.lastError(), 0);
    QCOMPARE(port.lastErrorText(), QStringLiteral("OK"));
}

void TestSerialPort::heldBytesAreCountedAlone()
{
    SerialPort port;
    port.open(m_sim->portName());
    QCOMPARE(port.lastError(), 0);

    m_sim->sendUnsolicited("AB");
    QTRY_COMPARE_WITH_TIMEOUT(port.waitingData(), 2, Generous);
    // The first receive takes in both bytes and hands out one.
    QCOMPARE(port.recvByte(100), quint8('A'));

    m_sim->sendUnsolicited("CDE");
    // Give the line time to deliver them to the driver's queue.
    QTest::qWait(300);
    QCOMPARE(port.waitingData(), 1);
    QCOMPARE(port.recvByte(100), quint8('B'));
    // Nothing held any more: the driver's queue counts again.
    QCOMPARE(port.waitingData(), 3);
    QCOMPARE(ReceiveBytes(port, 3), QByteArray("CDE"));
    QCOMPARE(port.waitingData(), 0);

    // Closing drops what was held.
    m_sim->sendUnsolicited("FG");
    QTRY_COMPARE_WITH_TIMEOUT(port.waitingData(), 2, Generous);
    QCOMPARE(port.recvByte(100), quint8('F'));
    port.close();
    QCOMPARE(port.waitingData(), 0);
}

void TestSerialPort::vanishedDeviceIsNoticedWhileReading()
{
    SerialPort port;
    port.open(m_sim->portName());
    QCOMPARE(port.lastError(), 0);

    m_sim->stop();
    // Only plain calls here, no event loop: the receive itself must notice.
    QCOMPARE(port.recvByte(100), quint8(0));
    QVERIFY(port.lastError() != 0);
    QVERIFY(port.deviceLost());
    QVERIFY(!port.isOpen());
    QCOMPARE(port.waitingData(), 0);
    port.sendByte('A');
    QCOMPARE(port.lastError(), SerialPort::ErrPortNotOpen);

    // The simulator comes back under the same name and opens again.
    QVERIFY(m_sim->start());
    port.close();
    port.open(m_sim->portName());
    QCOMPARE(port.lastError(), 0);
    QVERIFY(!port.deviceLost());
    SendLine(port, "AT+OC?");
    QVERIFY(m_sim->waitForCommand("AT+OC?", Generous));
}

void TestSerialPort::vanishedDeviceIsNoticedByTheEventLoop()
{
    SerialPort port;
    port.open(m_sim->portName());
    QCOMPARE(port.lastError(), 0);

    m_sim->stop();
    // A hung-up line stays readable for ever; the port must shut itself down
    // instead of keeping the event loop busy.
    QTRY_VERIFY_WITH_TIMEOUT(port.deviceLost(), Generous);
    QTRY_VERIFY_WITH_TIMEOUT(!port.isOpen(), Generous);
    QCOMPARE(port.waitingData(), 0);
    port.close();
    QCOMPARE(port.lastError(), 0);
}

// Bytes that had arrived when the device hung up may be a reply the program
// has already counted: they are handed out as usual, and only then does the
// port report that it is no longer open.
void TestSerialPort::bytesBeforeAHangUpStayReadable_data()
{
    QTest::addColumn<bool>("byEventLoop"); // who notices the hang-up
    QTest::newRow("noticed by the event loop") << true;
    QTest::newRow("noticed by the receive") << false;
}

void TestSerialPort::bytesBeforeAHangUpStayReadable()
{
    QFETCH(bool, byEventLoop);
    SerialPort port;
    port.open(m_sim->portName());
    QCOMPARE(port.lastError(), 0);

    m_sim->sendUnsolicited("AB");
    QTRY_COMPARE_WITH_TIMEOUT(port.waitingData(), 2, Generous);
    m_sim->stop();
    if (byEventLoop) {
        QTRY_VERIFY_WITH_TIMEOUT(!port.isOpen(), Generous);
        QVERIFY(port.deviceLost());
        QCOMPARE(port.waitingData(), 2);
    }

    QCOMPARE(port.recvByte(100), quint8('A'));
    QCOMPARE(port.lastError(), 0);
    QVERIFY(port.deviceLost());
    QCOMPARE(port.waitingData(), 1);
    QCOMPARE(port.recvByte(100), quint8('B'));
    QCOMPARE(port.lastError(), 0);
    QCOMPARE(port.recvByte(100), quint8(0));
    QCOMPARE(port.lastError(), SerialPort::ErrPortNotOpen);
    QCOMPARE(port.waitingData(), 0);

    // Closing drops whatever was still held.
    m_sim->start();
    port.open(m_sim->portName());
    m_sim->sendUnsolicited("CD");
    QTRY_COMPARE_WITH_TIMEOUT(port.waitingData(), 2, Generous);
    m_sim->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!port.isOpen(), Generous);
    port.close();
    QCOMPARE(port.waitingData(), 0);
}

// Another program reading the same device may take the bytes between the
// moment the system says there are some and the moment they are read; the
// read then finds nothing. That is no hang-up: the port stays open and goes
// on receiving.
void TestSerialPort::bytesTakenByAnotherReaderAreNoHangUp()
{
    // The other reader opens first: once the port is ours, the system lets
    // no one else open it (only root passes).
    auto other = std::make_unique<OtherReader>(m_device);
    QVERIFY(other->isOpen());
    SerialPort port;
    port.open(m_sim->portName());
    QCOMPARE(port.lastError(), 0);
    // Many small bursts, each a fresh race between the two readers.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500 && !port.deviceLost()) {
        m_sim->sendUnsolicited("OK\r\n");
        QTest::qWait(2);
        while (port.waitingData() > 0)
            port.recvByte(0);
    }
    other.reset();

    QVERIFY(!port.deviceLost());
    QVERIFY(port.isOpen());
    while (port.waitingData() > 0)
        port.recvByte(0);
    m_sim->sendUnsolicited("AB");
    QCOMPARE(ReceiveBytes(port, 2), QByteArray("AB"));
}

// The line's own state tells of a hang-up, with no help from Qt: a line
// whose peer closed is gone; a live line with nothing to read is not.
void TestSerialPort::hangUpIsSeenOnTheLineItself()
{
    const int fd = ::open(QFile::encodeName(m_sim->portName()).constData(),
                          O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QVERIFY(!DeviceHungUp(fd));
    m_sim->stop();
    QVERIFY(DeviceHungUp(fd));
    ::close(fd);
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
