#include "provisioning/brltty.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace cli
{

bool BrlttyMayHaveTakenIt(bool brlttyInstalled, std::optional<qint64> appearedMs, qint64 goneMs,
                          bool anythingHeard)
{
    if (!brlttyInstalled || !appearedMs || anythingHeard)
        return false;
    // The node's time is the file system's, a little coarser than the clock.
    const qint64 age = goneMs - *appearedMs;
    return age > -1000 && age <= kBrlttyGrabMs;
}

#ifdef Q_OS_WIN

bool BrlttyInstalled()
{
    return false;
}

std::optional<qint64> DeviceAppearedMs(const QString &path)
{
    Q_UNUSED(path);
    return std::nullopt;
}

#else

bool BrlttyInstalled()
{
    // Debian's package puts the daemon in /usr/bin (/bin on a split /usr) and
    // the rules that claim the adapters in udev's folder.
    for (const char *path :
         {"/usr/bin/brltty", "/bin/brltty", "/usr/sbin/brltty",
          "/usr/lib/udev/rules.d/85-brltty.rules", "/lib/udev/rules.d/85-brltty.rules",
          "/etc/udev/rules.d/85-brltty.rules"})
        if (QFileInfo::exists(QString::fromLatin1(path)))
            return true;
    return false;
}

std::optional<qint64> DeviceAppearedMs(const QString &path)
{
    struct stat info;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return qint64(info.st_ctim.tv_sec) * 1000 + info.st_ctim.tv_nsec / 1000000;
}

#endif

} // namespace cli
