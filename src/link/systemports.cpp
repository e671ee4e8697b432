// The one place that asks the operating system which serial ports exist.

#include "link/systemports.h"
#include "rules/characters.h"
#include "rules/portnames.h"

#include <algorithm>

#include <QSerialPortInfo>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <vector>
#else
#include <QFile>
#endif

namespace
{

// One entry of a comma text: quoted when it holds a blank, a control
// character, a comma or a double quote, with inner quotes doubled.
QString commaTextEntry(const QString &name)
{
    const bool needsQuotes = std::any_of(name.cbegin(), name.cend(), [](QChar c) {
        return chars::IsBlankOrControl(c) || c == u',' || c == u'"';
    });
    if (!needsQuotes)
        return name;
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString joinCommaText(const QStringList &names)
{
    QStringList entries;
    entries.reserve(names.size());
    for (const QString &name : names)
        entries.append(commaTextEntry(name));
    return entries.join(u',');
}

#ifdef Q_OS_WIN

// The data of every value under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, in the
// order the registry enumerates them. The value names there ("\Device\Serial0")
// hold backslashes, which QSettings takes for key separators, so the key is
// read with the registry functions themselves.
QStringList registryPortNames()
{
    QStringList names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return names;

    DWORD valueCount = 0;
    DWORD maxNameChars = 0;
    DWORD maxDataBytes = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &valueCount,
                         &maxNameChars, &maxDataBytes, nullptr, nullptr) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return names;
    }

    std::vector<wchar_t> valueName(maxNameChars + 1);
    std::vector<BYTE> data(maxDataBytes + sizeof(wchar_t));
    for (DWORD index = 0; index < valueCount; ++index) {
        DWORD nameChars = DWORD(valueName.size());
        DWORD dataBytes = DWORD(data.size());
        DWORD type = 0;
        const LONG status = RegEnumValueW(key, index, valueName.data(), &nameChars, nullptr, &type,
                                          data.data(), &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        // A value that is not text names no port.
        if (status != ERROR_SUCCESS || type != REG_SZ)
            continue;
        QString name = QString::fromWCharArray(reinterpret_cast<const wchar_t *>(data.data()),
                                               int(dataBytes / sizeof(wchar_t)));
        // The stored text usually carries its terminating zero.
        while (name.endsWith(QChar(u'\0')))
            name.chop(1);
        names.append(name);
    }
    RegCloseKey(key);
    return names;
}

#else

QStringList portNames(const QList<QSerialPortInfo> &ports)
{
    QStringList names;
    for (const QSerialPortInfo &port : ports)
        names.append(port.portName());
    return names;
}

#endif

// The ports Qt reports a vendor id for: USB serial adapters.
QStringList adapterNames(const QList<QSerialPortInfo> &ports)
{
    QStringList names;
    for (const QSerialPortInfo &port : ports)
        if (port.hasVendorIdentifier())
            names.append(port.portName());
    return names;
}

} // namespace

QString PlatformPortListing()
{
#ifdef Q_OS_WIN
    return joinCommaText(registryPortNames());
#else
    return joinCommaText(portNames(QSerialPortInfo::availablePorts()));
#endif
}

QStringList SystemConsoleNames()
{
#ifdef Q_OS_WIN
    return {};
#else
    // "tty0 ttyS0": the consoles the kernel writes to, the last the main one.
    QFile active(QStringLiteral("/sys/class/tty/console/active"));
    if (!active.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(active.readAll()).simplified().split(u' ', Qt::SkipEmptyParts);
#endif
}

QStringList UsbAdapterNames()
{
    return adapterNames(QSerialPortInfo::availablePorts());
}

QStringList SystemSerialPorts()
{
#ifdef Q_OS_WIN
    return ListSerialPorts(PlatformPortListing(), UsbAdapterNames(), SystemConsoleNames());
#else
    // One look at the system's ports gives both their names and which are
    // adapters.
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    return ListSerialPorts(joinCommaText(portNames(ports)), adapterNames(ports),
                           SystemConsoleNames());
#endif
}
