#pragma once

// What the fleet's store finds different on Linux and on Windows: the
// driver it reaches the server through by default, the name the
// PostgreSQL ODBC driver is registered under, and where libpq's password
// and service files are when no variable names them. Everything else
// about the store is the same on both.

#include <QString>

namespace cli
{

// The driver a server is reached through when none is chosen: "psql"
// (Qt's PostgreSQL driver) on Linux; "odbc" on Windows, whose build ships
// Qt's ODBC driver alone.
QString DefaultStoreDriverName();

// The PostgreSQL ODBC driver's name as its installer registers it: on
// Linux, Debian's odbc-postgresql registers "PostgreSQL Unicode" in
// odbcinst.ini; on Windows, the 64-bit psqlODBC registers "PostgreSQL
// Unicode(x64)".
QString DefaultOdbcDriver();

// The user's password file when PGPASSFILE names none: ~/.pgpass on
// Linux, %APPDATA%\postgresql\pgpass.conf on Windows.
QString UserPasswordFile();
// Whether libpq would read the password file at path: on Linux, not one
// that the group or others may read or write; on Windows, any.
bool PasswordFileIsPrivate(const QString &path);

// The user's service file when PGSERVICEFILE names none:
// ~/.pg_service.conf on Linux, %APPDATA%\postgresql\.pg_service.conf on
// Windows.
QString UserServiceFile();
// The folder of the machine's pg_service.conf when PGSYSCONFDIR names
// none: Debian's /etc/postgresql-common; on Windows, none (empty).
QString SystemServiceFolder();

} // namespace cli
