#pragma once

// The serial ports the system offers, with the stable names udev gives USB
// serial devices under /dev/serial/by-id: /dev/ttyUSB0 may be another
// adapter after the next plug, the by-id name stays with its adapter.

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace cli
{

struct ListedPort {
    QString device;     // /dev/ttyUSB0
    QString stablePath; // /dev/serial/by-id/usb-..., empty when there is none
    QString vendorId;   // four hexadecimal digits, empty when not known
    QString productId;
    QString description;
    QString manufacturer;
    QString serialNumber;
};

// The device each link in directory leads to (its canonical path), mapped
// to the link's path. Where two links lead to one device, the first by name
// is kept.
QMap<QString, QString> StablePaths(const QString &directory = QStringLiteral("/dev/serial/by-id"));

// A port given as a relative path names a file under the working
// directory, as for every other command-line tool.
QString ResolvePort(const QString &port);

// The system's ports, the console left out, in the order the window offers
// them: the USB adapters first (see OrderPortNames).
QList<ListedPort> ListPorts();

// What the system says of the USB adapter behind port (a device or a link
// to one), its stable path left empty; unset when port is no USB adapter (a
// pseudo-terminal, a built-in serial port) or is not there.
std::optional<ListedPort> UsbAdapterOf(const QString &port);

} // namespace cli
