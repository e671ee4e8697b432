/*
 * Each function has one body for Windows and one for other systems, and Q_OS_WIN picks between
 * them when compiling. A function added to one branch needs its twin in the other, or that
 * system's build fails to link.
 */
#include "station/storeplatform.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

namespace cli
{

#ifdef Q_OS_WIN

QString DefaultStoreDriverName()
{
    return QStringLiteral("odbc");
}

QString DefaultOdbcDriver()
{
    return QStringLiteral("PostgreSQL Unicode(x64)");
}

QString UserPasswordFile()
{
    return qEnvironmentVariable("APPDATA") + QStringLiteral("/postgresql/pgpass.conf");
}

bool PasswordFileIsPrivate(const QString &)
{
    return true;
}

QString UserServiceFile()
{
    return qEnvironmentVariable("APPDATA") + QStringLiteral("/postgresql/.pg_service.conf");
}

QString SystemServiceFolder()
{
    return {};
}

#else

QString DefaultStoreDriverName()
{
    return QStringLiteral("psql");
}

QString DefaultOdbcDriver()
{
    return QStringLiteral("PostgreSQL Unicode");
}

QString UserPasswordFile()
{
    return QDir::homePath() + QStringLiteral("/.pgpass");
}

bool PasswordFileIsPrivate(const QString &path)
{
    // One of these four bits is enough to refuse the file: mode 0600 passes, 0640 does not.
    return !(QFile::permissions(path) &
             (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

QString UserServiceFile()
{
    return QDir::homePath() + QStringLiteral("/.pg_service.conf");
}

QString SystemServiceFolder()
{
    return QStringLiteral("/etc/postgresql-common");
}

#endif

} // namespace cli
