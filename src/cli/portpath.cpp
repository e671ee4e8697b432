#include "cli/portpath.h"

#include <QDir>

namespace cli
{

QString ResolvePort(const QString &port)
{
#ifdef Q_OS_WIN
    // Windows port names such as COM3 are no paths.
    return port;
#else
    return QDir::isRelativePath(port) ? QDir::current().absoluteFilePath(port) : port;
#endif
}

} // namespace cli
