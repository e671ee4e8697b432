/*
 * Resolves the port and the links to canonical paths and returns the first link that ends at the
 * same device.
 */
#include "link/portslot.h"

#ifdef Q_OS_LINUX
#include <QDir>
#include <QFileInfo>
#endif

QString PhysicalSlot(const QString &port, const QString &directory)
{
#ifdef Q_OS_LINUX
    // Empty when port does not exist; unchecked, it would equal the empty path of a dangling link.
    const QString device = QFileInfo(port).canonicalFilePath();
    if (device.isEmpty())
        return {};
    // The first link by name, where two lead to one device.
    const QFileInfoList links = QDir(directory).entryInfoList(
        QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &link : links)
        if (link.isSymLink() && link.canonicalFilePath() == device)
            return link.absoluteFilePath();
    return {};
#else
    Q_UNUSED(port);
    Q_UNUSED(directory);
    return {};
#endif
}
