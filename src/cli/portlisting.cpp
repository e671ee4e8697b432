/*
 * Joins the ports Qt enumerates with the links found in a directory, using the canonical device
 * path as the common key. The link map is read once, before the ports, so an adapter plugged in
 * between can be listed without its stable path.
 */
#include "cli/portlisting.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace cli
{

namespace
{

QString HexId(bool known, quint16 id)
{
    // Zero-padded, lowercase: 0x403 gives "0403". The flag, not a zero id, marks an unknown one.
    return known ? QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')) : QString();
}

} // namespace

QMap<QString, QString> StablePaths(const QString &directory)
{
    QMap<QString, QString> paths;
    const QDir dir(directory);
    // System is needed because links to device nodes are not regular files; a missing directory
    // gives an empty list, hence an empty map.
    const QFileInfoList links =
        dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &link : links) {
        if (!link.isSymLink())
            continue;
        const QString device = link.canonicalFilePath();
        // The canonical path is empty for a dangling link, which is skipped.
        if (!device.isEmpty() && !paths.contains(device))
            paths.insert(device, link.absoluteFilePath());
    }
    return paths;
}

QList<ListedPort> ListPorts()
{
    const QMap<QString, QString> stable = StablePaths();
    QList<ListedPort> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        ListedPort port;
#ifdef Q_OS_WIN
        // Windows gives the device's namespace path (\\.\COM3) as its
        // location; the port is COM3 to a technician and to every program,
        // and the tool opens it by that name too.
        port.device = info.portName();
#else
        port.device = info.systemLocation();
#endif
        const QString canonical = QFileInfo(port.device).canonicalFilePath();
        // A name that does not resolve to a file is looked up as it stands; without a match,
        // value() gives an empty string.
        port.stablePath = stable.value(canonical.isEmpty() ? port.device : canonical);
        port.vendorId = HexId(info.hasVendorIdentifier(), info.vendorIdentifier());
        port.productId = HexId(info.hasProductIdentifier(), info.productIdentifier());
        port.description = info.description();
        port.manufacturer = info.manufacturer();
        port.serialNumber = info.serialNumber();
        ports << port;
    }
    return ports;
}

} // namespace cli
