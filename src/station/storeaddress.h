#pragma once

// Where a bench's records go beside its own trail: a PostgreSQL server,
// named by an address as libpq knows them (postgresql://user@host:port/base
// with sslmode and its kin after "?", or service=NAME for an entry of the
// libpq service file), reached through Qt's PostgreSQL driver or through
// ODBC with the PostgreSQL ODBC driver. A password never stands in the
// address: libpq reads it from the password file (~/.pgpass, PGPASSFILE) or
// from the service file, and for ODBC, which reads neither, the store reads
// them itself. Nothing here ever puts a password into a text meant to be
// shown.

#include "station/storeplatform.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace cli
{

enum class StoreDriver { Psql, Odbc };

struct StoreAddress {
    StoreDriver driver = StoreDriver::Psql;
    // service=NAME: everything else comes from the service file.
    QString service;
    QString host;
    int port = 0;
    QString database;
    QString user;
    // libpq's own keywords (sslmode, sslrootcert, connect_timeout, ...), in
    // the order given; sslmode is always among them, but for a service,
    // which may say its own.
    QList<std::pair<QString, QString>> options;
    // The ODBC driver's name as its installer registers it (odbcinst.ini
    // on Linux): by default DefaultOdbcDriver(), which differs by system.
    QString odbcDriver = DefaultOdbcDriver();

    QString option(const QString &key) const;
    // The address for a person: no password can be in it.
    QString shown() const;
};

// The address read from text (--store, or the settings file), with its
// driver; or the words why it cannot be used (a password in it, a keyword
// the store does not know). The words never repeat the text itself.
struct ReadStoreAddress {
    std::optional<StoreAddress> address;
    QString error;
};
ReadStoreAddress ParseStoreAddress(const QString &text, StoreDriver driver);
// "psql", "odbc"; unset for any other name.
std::optional<StoreDriver> StoreDriverNamed(const QString &name);

// The settings file that may name the bench's server when --store does not:
// store.conf in the user's configuration folder, under corvella/.
QString StoreSettingsPath();
// What the settings file says: its address (empty when it names none), its
// driver's name and the ODBC driver's name, or the words why it cannot be
// read.
struct StoreSettings {
    QString address;
    QString driver;
    QString odbcDriver;
    QString error;
};
StoreSettings ReadStoreSettings(const QString &path);

// The server a front end's records go to or come from: given (the text of
// --store, where it was given) with driver (--store-driver's), or else,
// where bySettings, the settings file; unset address where none is named,
// or the words why what was named cannot be used.
struct StoreChoice {
    std::optional<StoreAddress> address;
    QString complaint;
};
StoreChoice ChooseStore(const std::optional<QString> &given, const std::optional<QString> &driver,
                        bool bySettings);

// The password file's entry for the address's host, port, database and
// user, as libpq would pick it (the first line that matches, * for any);
// unset for none. The file is PGPASSFILE, or .pgpass in the home folder
// (%APPDATA%\postgresql\pgpass.conf on Windows); on Unix one that others
// may read is passed over, as libpq does.
std::optional<QString> PasswordFor(const StoreAddress &address);
// The service file's entry for name, as key and value pairs (PGSERVICEFILE
// or ~/.pg_service.conf first, then pg_service.conf in PGSYSCONFDIR);
// unset when no file names it.
std::optional<QList<std::pair<QString, QString>>> ServiceEntry(const QString &name);

// The connection string of the PostgreSQL ODBC driver for the address, its
// service's entry filled in, with the password from the service or the
// password file; the words why it cannot be made otherwise. The string is
// for the driver only: never shown.
struct OdbcConnection {
    QString text;
    QString error;
    // The password put in it, so that a driver's words can be kept clear
    // of it.
    QString password;
};
OdbcConnection OdbcConnectionString(const StoreAddress &address);
// The keywords of Qt's PostgreSQL driver for the address (host, port,
// dbname, user, service and the options), each value quoted for libpq.
QString PsqlConnectOptions(const StoreAddress &address);

} // namespace cli
