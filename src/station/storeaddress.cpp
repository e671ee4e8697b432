/*
 * Turns a server address, from the command line or the settings file, into a checked StoreAddress,
 * and that into the connection text of either driver. ChooseStore merges both sources, picks the
 * driver and hands the text to ParseStoreAddress; PsqlConnectOptions or OdbcConnectionString then
 * writes the result out. The psql form leaves service and password files to libpq, while the ODBC
 * form looks them up here through ServiceEntry and PasswordFor. Files and environment are read
 * anew on each call, so nothing is cached between them.
 */
#include "station/storeaddress.h"

#include "station/storeplatform.h"
#include "text/modemtext.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

namespace cli
{

namespace
{

// PostgreSQL's usual port, taken when a URL names none, and again for the password lookup and the
// ODBC string when the port is unset.
constexpr int kDefaultPort = 5432;

// The libpq keywords an address may carry after "?"; anything else is
// refused, so that a typo is no silent default.
const QStringList &KnownOptions()
{
    // Built on the first call and shared afterwards. Besides checking addresses, the list decides
    // which keywords OdbcConnectionString copies from a service entry, so a keyword added here
    // takes effect in both places.
    static const QStringList known = {
        QStringLiteral("sslmode"),
        QStringLiteral("sslrootcert"),
        QStringLiteral("sslcert"),
        QStringLiteral("sslkey"),
        QStringLiteral("sslcrl"),
        QStringLiteral("connect_timeout"),
        QStringLiteral("application_name"),
        QStringLiteral("target_session_attrs"),
        QStringLiteral("keepalives"),
        QStringLiteral("keepalives_idle"),
        QStringLiteral("keepalives_interval"),
        QStringLiteral("keepalives_count"),
        QStringLiteral("tcp_user_timeout"),
    };
    return known;
}

const QStringList &SslModes()
{
    // The values libpq defines for sslmode, from no encryption to a full check of the server's
    // certificate and host name. The comparison is exact, so "Require" is refused.
    static const QStringList modes = {
        QStringLiteral("disable"), QStringLiteral("allow"),     QStringLiteral("prefer"),
        QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full"),
    };
    return modes;
}

const QString kNoPassword = QStringLiteral(
    "a senha não vai no endereço do servidor: ponha-a no arquivo de senhas do PostgreSQL "
    "(~/.pgpass, ou o arquivo de PGPASSFILE) ou no arquivo de serviço (service=NOME)");

// A value as libpq's keyword=value form takes it: in single quotes, with
// backslashes and quotes escaped.
QString Quoted(const QString &value)
{
    QString quoted = value;
    // Backslashes go first: done after the quotes, this step would double the backslashes that the
    // quote step adds. The value it's becomes 'it\'s'.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// A value as an ODBC connection string takes it: in braces, a closing brace
// doubled.
QString Braced(const QString &value)
{
    // The PostgreSQL ODBC driver takes braces as part of a plain value:
    // only a value that needs them gets them.
    if (!value.contains(QRegularExpression(QStringLiteral("[;{}=\\s]"))))
        return value;
    // Inside braces a single closing brace would end the value early, hence the doubling: a}b
    // becomes {a}}b}.
    QString braced = value;
    braced.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + braced + QLatin1Char('}');
}

// One field of a password file's line, its backslash escapes undone; the
// line's rest after the field's colon.
QStringList PasswordFields(const QString &line)
{
    // Splits at the first four colons that are not escaped, so the fifth field, the password,
    // keeps its own: h:5432:b:u:x:y gives h, 5432, b, u and x:y. A line with fewer colons gives
    // fewer than five fields, which PasswordFor skips.
    QStringList fields;
    QString field;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // The character after a backslash is taken as it stands, so an escaped colon does not end
        // a field. A backslash at the very end of the line has nothing to escape and is kept.
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            field += line.at(++i);
        } else if (c == QLatin1Char(':') && fields.size() < 4) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

QString PasswordFilePath()
{
    // PGPASSFILE replaces the user's usual file rather than adding to it. Whether the file exists
    // is left to the caller.
    const QString given = qEnvironmentVariable("PGPASSFILE");
    if (!given.isEmpty())
        return given;
    return UserPasswordFile();
}

// The file's [name] section as pairs; unset when it has none.
std::optional<QList<std::pair<QString, QString>>> SectionOf(const QString &path,
                                                            const QString &name)
{
    // A file that cannot be opened gives the same answer as one without the section, so
    // ServiceEntry goes on to its next file.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // Stays unset until the header is met. A section that is there but empty thus gives an empty
    // list, which ServiceEntry takes as found.
    std::optional<QList<std::pair<QString, QString>>> entry;
    bool inside = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // The next header ends the wanted section, so a second section of the same name
            // further down is not read.
            if (inside)
                break;
            inside = line.mid(1, line.size() - 2).trimmed() == name;
            if (inside)
                entry.emplace();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Lines outside the section, without an equals sign or with nothing before it are passed
        // over. The split is at the first equals sign, so a value may hold more of them.
        if (inside && equals > 0)
            entry->append({line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
    }
    return entry;
}

QString ValueIn(const QList<std::pair<QString, QString>> &pairs, const QString &key)
{
    // The first pair with the key wins. A missing key and an empty value both come back empty, and
    // callers treat the two alike.
    for (const auto &[name, value] : pairs)
        if (name == key)
            return value;
    return {};
}

} // namespace

QString StoreAddress::option(const QString &key) const
{
    return ValueIn(options, key);
}

QString StoreAddress::shown() const
{
    QString text;
    if (!service.isEmpty()) {
        text = QStringLiteral("service=") + service;
    } else {
        text = QStringLiteral("postgresql://") + (user.isEmpty() ? QString() : user + '@') + host +
               (port > 0 ? QLatin1Char(':') + QString::number(port) : QString()) +
               QLatin1Char('/') + database;
    }
    QStringList query;
    for (const auto &[key, value] : options)
        query << key + QLatin1Char('=') + value;
    if (!query.isEmpty())
        text += (service.isEmpty() ? QStringLiteral("?") : QStringLiteral(" ")) +
                query.join(service.isEmpty() ? QLatin1Char('&') : QLatin1Char(' '));
    if (driver == StoreDriver::Odbc)
        text += QStringLiteral(" (ODBC)");
    return text;
}

std::optional<StoreDriver> StoreDriverNamed(const QString &name)
{
    // Names are matched exactly, in lower case; "psql" and "postgresql" mean the same driver.
    if (name == u"psql" || name == u"postgresql")
        return StoreDriver::Psql;
    if (name == u"odbc")
        return StoreDriver::Odbc;
    return std::nullopt;
}

ReadStoreAddress ParseStoreAddress(const QString &text, StoreDriver driver)
{
    // Both forms gather their options into one list first, so that the checks further down hold
    // for either. On failure the address is unset and the error says why; on success the error is
    // empty.
    StoreAddress address;
    address.driver = driver;
    const QString given = text.trimmed();
    QList<std::pair<QString, QString>> options;
    if (given.startsWith(QLatin1String("service="))) {
        // service=NAME, optionally followed by keyword=value pairs.
        const QStringList words = given.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The text starts with "service=", so there is a first word. Blanks part the words, which
        // means a value in this form cannot contain one: "service=bench sslmode=require" gives the
        // service bench and one option.
        address.service = words.first().mid(int(qstrlen("service=")));
        if (address.service.isEmpty())
            return {std::nullopt, QStringLiteral("service= precisa do nome de um serviço")};
        for (const QString &word : words.mid(1)) {
            // The first equals sign parts name and value, so a=b=c gives a and b=c. A word without
            // one, or starting with one, is refused.
            const qsizetype equals = word.indexOf(QLatin1Char('='));
            if (equals <= 0)
                return {std::nullopt, QStringLiteral("depois de service=NOME vêm só pares "
                                                     "nome=valor, como sslmode=verify-full")};
            options.append({word.left(equals), word.mid(equals + 1)});
        }
    } else if (given.startsWith(QLatin1String("postgresql://")) ||
               given.startsWith(QLatin1String("postgres://"))) {
        const QUrl url(given, QUrl::StrictMode);
        // Anything after the user's name in the user part is a password,
        // even an empty one.
        const qsizetype at = given.indexOf(QLatin1Char('@'));
        const qsizetype hostStart = given.indexOf(QLatin1String("://")) + 3;
        const QString userPart = at > 0 ? given.mid(hostStart, at - hostStart) : QString();
        if (userPart.contains(QLatin1Char(':')) || !url.password().isEmpty())
            return {std::nullopt, kNoPassword};
        // A comma would list several hosts, which libpq allows, but StoreAddress is filled with
        // one host and one port here.
        if (!url.isValid() || url.host().contains(QLatin1Char(',')))
            return {std::nullopt,
                    QStringLiteral("o endereço do servidor não se lê; escreva-o como "
                                   "postgresql://usuario@servidor:5432/base?sslmode=verify-full, "
                                   "ou service=NOME")};
        address.host = url.host();
        address.port = url.port(kDefaultPort);
        address.user = url.userName();
        // Drops the slash that begins the path: "/base" gives "base". Without a path the name
        // stays empty, and the ODBC form later falls back to the user's name.
        address.database = url.path().mid(1);
        if (address.database.contains(QLatin1Char('/')))
            return {std::nullopt, QStringLiteral("o endereço do servidor nomeia uma base só, "
                                                 "depois da porta: .../base")};
        // Percent escapes are undone here, so application_name=a%20b gives "a b"; later checks see
        // the decoded value.
        const QUrlQuery query(url);
        for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
            options.append({key, value});
    } else {
        return {std::nullopt, QStringLiteral("o endereço do servidor começa com postgresql:// ou "
                                             "service=")};
    }
    for (const auto &[key, value] : options) {
        // Tested before the list of known keywords, so that the message tells where a password
        // belongs instead of calling the keyword unknown.
        if (key == u"password")
            return {std::nullopt, kNoPassword};
        if (!KnownOptions().contains(key))
            return {std::nullopt, QStringLiteral("o endereço do servidor não conhece \"") + key +
                                      QStringLiteral("\"; conhece: ") +
                                      KnownOptions().join(QStringLiteral(", "))};
        // Qt's driver parts its keywords by semicolons.
        if (value.contains(QLatin1Char(';')))
            return {std::nullopt, key + QStringLiteral(" não pode ter ponto e vírgula")};
        if (key == u"sslmode" && !SslModes().contains(value))
            return {std::nullopt, QStringLiteral("sslmode aceita ") +
                                      SslModes().join(QStringLiteral(", ")) +
                                      QStringLiteral("; veio \"") + value + QLatin1Char('"')};
    }
    // PsqlConnectOptions joins these parts with semicolons as well, and Quoted leaves a semicolon
    // as it is, so one inside a name would split it.
    for (const QString *part : {&address.host, &address.user, &address.database, &address.service})
        if (part->contains(QLatin1Char(';')))
            return {std::nullopt,
                    QStringLiteral("o endereço do servidor não pode ter ponto e vírgula")};
    // TLS when the server offers it, as libpq does by default; said out, so
    // that the ODBC driver does the same. A service says its own.
    if (address.service.isEmpty() && ValueIn(options, QStringLiteral("sslmode")).isEmpty())
        options.append({QStringLiteral("sslmode"), QStringLiteral("prefer")});
    address.options = options;
    return {address, {}};
}

QString StoreSettingsPath()
{
    // The user's own configuration folder, usually ~/.config on Linux. Just the path is built;
    // neither folder nor file is created.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/corvella/store.conf");
}

StoreSettings ReadStoreSettings(const QString &path)
{
    StoreSettings settings;
    QFile file(path);
    // Having no settings file is normal and gives empty settings without an error. A file that
    // exists but cannot be opened is an error.
    if (!file.exists())
        return settings;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        settings.error = file.errorString();
        return settings;
    }
    qint64 number = 0;
    while (!file.atEnd()) {
        // Blank lines and remarks count too, so the number in a message is the one an editor
        // shows.
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line without an equals sign, or with nothing before it, gets an empty key and so ends
        // in the last branch as an error. When a known key comes twice, the later value stands.
        const QString key = equals > 0 ? line.left(equals).trimmed() : QString();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == u"store")
            settings.address = value;
        else if (key == u"driver")
            settings.driver = value;
        else if (key == u"odbc_driver")
            settings.odbcDriver = value;
        else if (key == u"password")
            settings.error = QStringLiteral("linha %1: a senha não fica aqui; ponha-a no arquivo "
                                            "de senhas do PostgreSQL (~/.pgpass)")
                                 .arg(number);
        else
            settings.error =
                QStringLiteral("linha %1: conhece store=, driver= e odbc_driver=").arg(number);
        // Reading stops at the first bad line. Settings from the lines before it stay filled in,
        // so a caller must look at error before using them.
        if (!settings.error.isEmpty())
            return settings;
    }
    return settings;
}

std::optional<QString> PasswordFor(const StoreAddress &address)
{
    const QString path = PasswordFilePath();
    // libpq passes over a file that the group or others may read.
    if (!PasswordFileIsPrivate(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // The file is matched against what a connection would really use: an address with just the
    // user u looks for localhost, 5432, u and u, since the database defaults to the user's name.
    const QString host = address.host.isEmpty() ? QStringLiteral("localhost") : address.host;
    const QString port = QString::number(address.port > 0 ? address.port : kDefaultPort);
    const QString database = address.database.isEmpty() ? address.user : address.database;
    const QStringList wanted = {host, port, database, address.user};
    while (!file.atEnd()) {
        // Takes off just the new line, as blanks at the end may belong to the password.
        const QString line = QString::fromUtf8(file.readLine()).remove(QLatin1Char('\n'));
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = PasswordFields(line);
        if (fields.size() != 5)
            continue;
        bool matches = true;
        // A field matches when it is equal or a lone asterisk. The first line that matches all
        // four decides, so a line of asterisks placed above a more exact one hides it.
        for (int i = 0; i < 4 && matches; ++i)
            matches = fields.at(i) == u"*" || fields.at(i) == wanted.at(i);
        if (matches)
            return fields.at(4);
    }
    return std::nullopt;
}

std::optional<QList<std::pair<QString, QString>>> ServiceEntry(const QString &name)
{
    // The user's file comes first, then the system's. The first file with the section gives the
    // whole entry; the two are not merged. PGSERVICEFILE and PGSYSCONFDIR each replace the usual
    // place, and an empty system folder leaves that file out.
    QStringList files;
    const QString own = qEnvironmentVariable("PGSERVICEFILE");
    files << (own.isEmpty() ? UserServiceFile() : own);
    const QString given = qEnvironmentVariable("PGSYSCONFDIR");
    const QString system = given.isEmpty() ? SystemServiceFolder() : given;
    if (!system.isEmpty())
        files << system + QStringLiteral("/pg_service.conf");
    for (const QString &path : files)
        if (auto entry = SectionOf(path, name))
            return entry;
    return std::nullopt;
}

OdbcConnection OdbcConnectionString(const StoreAddress &address)
{
    // Works on a copy that is filled in steps: the service's entry, then the defaults, then the
    // password. The order matters, because the password lookup compares the final host, port,
    // database and user.
    StoreAddress filled = address;
    QString password;
    if (!address.service.isEmpty()) {
        const auto entry = ServiceEntry(address.service);
        if (!entry)
            return {{},
                    QStringLiteral("nenhum arquivo de serviço do PostgreSQL tem o serviço ") +
                        address.service,
                    {}};
        filled.host = ValueIn(*entry, QStringLiteral("host"));
        // A port that is missing or not a number becomes 0 and is replaced by the default below.
        filled.port = ValueIn(*entry, QStringLiteral("port")).toInt();
        filled.database = ValueIn(*entry, QStringLiteral("dbname"));
        filled.user = ValueIn(*entry, QStringLiteral("user"));
        password = ValueIn(*entry, QStringLiteral("password"));
        // The address's own keywords win over the service's.
        for (const auto &[key, value] : *entry)
            if (KnownOptions().contains(key) && address.option(key).isEmpty())
                filled.options.append({key, value});
    }
    // Comes after the service's keywords are copied, so a service's own sslmode is kept and
    // "prefer" fills in just when neither names one.
    if (filled.option(QStringLiteral("sslmode")).isEmpty())
        filled.options.append({QStringLiteral("sslmode"), QStringLiteral("prefer")});
    if (filled.host.isEmpty())
        filled.host = QStringLiteral("localhost");
    if (filled.port <= 0)
        filled.port = kDefaultPort;
    if (filled.database.isEmpty())
        filled.database = filled.user;
    // A password in the service entry wins; the password file is looked at when the entry has
    // none. If both give nothing, Pwd is left out of the string.
    if (password.isEmpty())
        password = PasswordFor(filled).value_or(QString());
    QStringList parts = {
        QStringLiteral("Driver=") + Braced(address.odbcDriver),
        QStringLiteral("Server=") + Braced(filled.host),
        QStringLiteral("Port=") + QString::number(filled.port),
        QStringLiteral("Database=") + Braced(filled.database),
        QStringLiteral("Uid=") + Braced(filled.user),
        QStringLiteral("SSLmode=") + filled.option(QStringLiteral("sslmode")),
    };
    if (!password.isEmpty())
        parts << QStringLiteral("Pwd=") + Braced(password);
    // The other keywords go to libpq underneath the driver.
    QStringList libpq;
    // Each value is quoted for libpq, then the joined list is braced for ODBC: connect_timeout 5
    // becomes pqopt={connect_timeout='5'}. sslmode is passed over because it already has its own
    // SSLmode part.
    for (const auto &[key, value] : filled.options)
        if (key != u"sslmode")
            libpq << key + QLatin1Char('=') + Quoted(value);
    if (!libpq.isEmpty())
        parts << QStringLiteral("pqopt=") + Braced(libpq.join(QLatin1Char(' ')));
    // The password is also returned beside the string that contains it, so the caller need not
    // search for it there.
    return {parts.join(QLatin1Char(';')) + QLatin1Char(';'), {}, password};
}

QString PsqlConnectOptions(const StoreAddress &address)
{
    // Empty parts are left out, so libpq's own defaults or the service's values apply to them.
    // Host h, base b and user u with the defaults give
    // host='h';port=5432;dbname='b';user='u';sslmode='prefer'.
    QStringList parts;
    if (!address.service.isEmpty())
        parts << QStringLiteral("service=") + Quoted(address.service);
    if (!address.host.isEmpty())
        parts << QStringLiteral("host=") + Quoted(address.host);
    if (address.port > 0)
        parts << QStringLiteral("port=") + QString::number(address.port);
    if (!address.database.isEmpty())
        parts << QStringLiteral("dbname=") + Quoted(address.database);
    if (!address.user.isEmpty())
        parts << QStringLiteral("user=") + Quoted(address.user);
    for (const auto &[key, value] : address.options)
        parts << key + QLatin1Char('=') + Quoted(value);
    return parts.join(QLatin1Char(';'));
}

StoreChoice ChooseStore(const std::optional<QString> &given, const std::optional<QString> &driver,
                        bool bySettings)
{
    // Ends in one of three ways: an address, a complaint, or neither, which means that no server
    // was asked for.
    StoreChoice choice;
    const QString settingsPath = StoreSettingsPath();
    const StoreSettings settings = ReadStoreSettings(settingsPath);
    // A bad settings file also stops an address given directly, since the driver names may still
    // come from that file. When no server is asked for, its error is passed over.
    if (!settings.error.isEmpty() && (bySettings || given)) {
        choice.complaint = QStringLiteral("o arquivo de configuração do servidor ") +
                           TerminalSafe(settingsPath) + QStringLiteral(": ") + settings.error;
        return choice;
    }
    if (given && given->trimmed().isEmpty()) {
        choice.complaint = QStringLiteral("--store precisa do endereço do servidor");
        return choice;
    }
    // A given address wins over the file's, and the file's counts just when bySettings is set.
    const QString text = given ? *given : bySettings ? settings.address : QString();
    if (text.isEmpty()) {
        // A driver without an address would have no effect, so it is refused instead of being
        // dropped silently.
        if (driver)
            choice.complaint =
                QStringLiteral("--store-driver precisa de --store, ou de store= em ") +
                TerminalSafe(settingsPath);
        return choice;
    }
    // The driver given directly comes first, then the file's, then the platform's default.
    const QString driverName = driver                       ? *driver
                               : !settings.driver.isEmpty() ? settings.driver
                                                            : DefaultStoreDriverName();
    const std::optional<StoreDriver> named = StoreDriverNamed(driverName);
    if (!named) {
        choice.complaint = QStringLiteral("--store-driver aceita psql ou odbc; veio \"") +
                           TerminalSafe(driverName) + QLatin1Char('"');
        return choice;
    }
    ReadStoreAddress read = ParseStoreAddress(text, *named);
    if (!read.address) {
        // The message starts with the source of the address, so the operator knows whether to
        // correct the command line or the file.
        choice.complaint = (given ? QStringLiteral("--store: ")
                                  : TerminalSafe(settingsPath) + QStringLiteral(": ")) +
                           read.error;
        return choice;
    }
    // Set after parsing, as an address text has no keyword for it; without the setting,
    // StoreAddress keeps its own default.
    if (!settings.odbcDriver.isEmpty())
        read.address->odbcDriver = settings.odbcDriver;
    choice.address = read.address;
    return choice;
}

} // namespace cli
