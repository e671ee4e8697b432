#include "provisioning/portlisting.h"

#include "link/systemports.h"
#include "rules/portnames.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace cli
{

namespace
{

QString HexId(bool known, quint16 id)
{
    return known ? QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')) : QString();
}

// What the system says of a port: its name as the tool opens it and the
// adapter's identity, where there is one.
ListedPort Described(const QSerialPortInfo &info)
{
    ListedPort port;
#ifdef Q_OS_WIN
    // Windows gives the device's namespace path (\\.\COM3) as its
    // location; the port is COM3 to a technician and to every program,
    // and the tool opens it by that name too.
    port.device = info.portName();
#else
    port.device = info.systemLocation();
#endif
    port.vendorId = HexId(info.hasVendorIdentifier(), info.vendorIdentifier());
    port.productId = HexId(info.hasProductIdentifier(), info.productIdentifier());
    port.description = info.description();
    port.manufacturer = info.manufacturer();
    port.serialNumber = info.serialNumber();
    return port;
}

} // namespace

QString ResolvePort(const QString &port)
{
#ifdef Q_OS_WIN
    // Windows port names such as COM3 are no paths.
    return port;
#else
    return QDir::isRelativePath(port) ? QDir::current().absoluteFilePath(port) : port;
#endif
}

QMap<QString, QString> StablePaths(const QString &directory)
{
    QMap<QString, QString> paths;
    const QDir dir(directory);
    const QFileInfoList links =
        dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &link : links) {
        if (!link.isSymLink())
            continue;
        const QString device = link.canonicalFilePath();
        if (!device.isEmpty() && !paths.contains(device))
            paths.insert(device, link.absoluteFilePath());
    }
    return paths;
}

std::optional<ListedPort> UsbAdapterOf(const QString &port)
{
#ifdef Q_OS_WIN
    const QSerialPortInfo info(port);
#else
    const QString canonical = QFileInfo(port).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    const QSerialPortInfo info(canonical);
#endif
    if (info.isNull() || !info.hasVendorIdentifier())
        return std::nullopt;
    return Described(info);
}

QList<ListedPort> ListPorts()
{
    const QMap<QString, QString> stable = StablePaths();
    const QStringList consoles = SystemConsoleNames();
    QList<ListedPort> ports;
    QStringList adapters;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        // Nothing is ever to be written to the system's console.
        if (consoles.contains(info.portName(), Qt::CaseInsensitive))
            continue;
        ListedPort port = Described(info);
        const QString canonical = QFileInfo(port.device).canonicalFilePath();
        port.stablePath = stable.value(canonical.isEmpty() ? port.device : canonical);
        if (info.hasVendorIdentifier())
            adapters << port.device;
        ports << port;
    }
    // In the order the window offers them: the adapters first.
    QStringList devices;
    for (const ListedPort &port : std::as_const(ports))
        devices << port.device;
    QList<ListedPort> ordered;
    for (const QString &device : OrderPortNames(devices, adapters))
        for (const ListedPort &port : std::as_const(ports))
            if (port.device == device) {
                ordered << port;
                break;
            }
    return ordered;
}

} // namespace cli
