/*
 * Keeps a bench's records in PostgreSQL tables through Qt's SQL module and reads them back. reach
 * comes first: it opens the connection through connectNow, checks the version of the tables and,
 * where allowed, brings them up to date under a lock. store, readLines and held need that
 * connection and do not open one themselves. A failed statement in reach or store rolls back and
 * closes, so that the next reach starts on a new connection. Server errors become Portuguese text
 * in words, which has clean mask the password.
 */
#include "station/storeserver.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <QVariant>

namespace cli
{

namespace
{

// How long a connection may take to be made, and a statement to run, so
// that a server gone quiet holds up only the forward, and not for long.
constexpr int kConnectSeconds = 5;
constexpr int kStatementMs = 30000;
// A network that goes silent under an open connection (a cable pulled, a
// switch down) is noticed by the connection itself within about 10 s:
// probes on an idle connection, and a limit on how long what was sent may
// go unacknowledged. Without them the system's own limits hold a batch
// (and the bench's end, which lets its last batch finish) for minutes.
const QList<std::pair<QString, QString>> &ConnectionDefaults()
{
    // The keepalive times are in seconds, tcp_user_timeout in milliseconds. An idle connection is
    // probed after 5 s, then every 2 s, and given up after 3 lost probes: about 5 + 3 × 2 = 11 s.
    static const QList<std::pair<QString, QString>> defaults = {
        {QStringLiteral("connect_timeout"), QString::number(kConnectSeconds)},
        {QStringLiteral("keepalives"), QStringLiteral("1")},
        {QStringLiteral("keepalives_idle"), QStringLiteral("5")},
        {QStringLiteral("keepalives_interval"), QStringLiteral("2")},
        {QStringLiteral("keepalives_count"), QStringLiteral("3")},
        {QStringLiteral("tcp_user_timeout"), QStringLiteral("10000")},
    };
    return defaults;
}
// Taken by whoever makes or brings up the tables, so that benches that
// start together do it once.
constexpr qint64 kSchemaLock = 0x436f7276656c6c61; // "Corvella"

// What each form adds to the one before, from nothing to version 1.
const QList<QStringList> &Migrations()
{
    // The entry at index v - 1 brings the tables to version v, so the list must reach
    // kServerSchema. reach runs only the entries above the version a server has recorded: an edit
    // to an entry already run there has no effect on it, and a change to the tables takes a new
    // entry. The view has one row per attachment with a started or finished line; its LATERAL
    // joins pick the earliest started, the last ended and the newest label line.
    static const QList<QStringList> migrations = {
        // Version 1.
        {
            QStringLiteral("CREATE TABLE corvella_schema_version ("
                           "version integer PRIMARY KEY, "
                           "applied timestamptz NOT NULL DEFAULT now())"),
            QStringLiteral("CREATE TABLE corvella_records ("
                           "id text PRIMARY KEY, attachment text NOT NULL, kind text NOT NULL, "
                           "station text, operator text, label text, outcome text, result text, "
                           "exit_code integer, port text, slot text, started timestamptz, "
                           "ended timestamptz, at timestamptz, record jsonb NOT NULL, "
                           "received timestamptz NOT NULL DEFAULT now())"),
            QStringLiteral("CREATE INDEX corvella_records_attachment "
                           "ON corvella_records (attachment, kind)"),
            QStringLiteral("CREATE INDEX corvella_records_station ON corvella_records (station)"),
            QStringLiteral("CREATE INDEX corvella_records_started ON corvella_records (started)"),
            QStringLiteral("CREATE VIEW corvella_attachments AS "
                           "SELECT a.attachment, "
                           "coalesce(f.station, s.station) AS station, "
                           "coalesce(f.operator, s.operator) AS operator, "
                           // The newest label line's, even none (a label
                           // taken away by a correction); without one, the
                           // finished line's, else the started line's.
                           "CASE WHEN l.id IS NOT NULL THEN l.label "
                           "ELSE coalesce(f.label, s.label) END AS label, "
                           "f.outcome, f.result, f.exit_code, "
                           "coalesce(f.port, s.port) AS port, coalesce(f.slot, s.slot) AS slot, "
                           "coalesce(s.started, f.started) AS started, f.ended, "
                           "s.record AS started_record, f.record AS finished_record "
                           "FROM (SELECT DISTINCT attachment FROM corvella_records "
                           "WHERE kind IN ('started', 'finished')) a "
                           "LEFT JOIN LATERAL (SELECT * FROM corvella_records r "
                           "WHERE r.attachment = a.attachment AND r.kind = 'started' "
                           "ORDER BY r.started LIMIT 1) s ON true "
                           "LEFT JOIN LATERAL (SELECT * FROM corvella_records r "
                           "WHERE r.attachment = a.attachment AND r.kind = 'finished' "
                           "ORDER BY r.ended DESC NULLS LAST LIMIT 1) f ON true "
                           "LEFT JOIN LATERAL (SELECT id, label FROM corvella_records r "
                           "WHERE r.attachment = a.attachment AND r.kind = 'label' "
                           "ORDER BY r.at DESC NULLS LAST, r.received DESC LIMIT 1) l ON true"),
        },
    };
    return migrations;
}

// These fifteen columns stand in the order of the placeholders in kInsertRow and of the bindValue
// calls in store; the three must change together. received is left out so that the server fills in
// its own time.
const char kInsertHead[] =
    "INSERT INTO corvella_records (id, attachment, kind, station, operator, label, outcome, "
    "result, exit_code, port, slot, started, ended, at, record) VALUES ";
const char kInsertRow[] = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, CAST(? AS timestamptz), "
                          "CAST(? AS timestamptz), CAST(? AS timestamptz), CAST(? AS jsonb))";

QVariant NullableText(const QString &text)
{
    // An empty text would fail the cast to timestamptz, and in the view it would keep coalesce
    // from falling back to the started line's station. A NULL does neither.
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// A driver's text, its lines joined and trimmed.
QString FlatText(const QString &text)
{
    return text.simplified();
}

} // namespace

// Qt registers connections by name, so the UUID keeps two objects from sharing one. m_shown is
// built from m_address, which must be declared before it, and ahead of the defaults, which
// therefore stay out of messages. An address with connect_timeout=20 keeps its 20 and gains only
// the settings it lacks.
StoreServer::StoreServer(StoreAddress address)
    : m_address(std::move(address)), m_shown(m_address.shown()),
      m_name(QStringLiteral("corvella-store-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // What the address says itself wins.
    for (const auto &[key, value] : ConnectionDefaults())
        if (m_address.option(key).isEmpty())
            m_address.options.append({key, value});
}

StoreServer::~StoreServer()
{
    close();
    // removeDatabase expects no QSqlDatabase to hold the connection any more, so the member is
    // emptied first. The name is not registered if connectNow never got as far as addDatabase.
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

bool StoreServer::isConnected() const
{
    return m_db.isValid() && m_db.isOpen();
}

void StoreServer::close()
{
    if (m_db.isValid())
        m_db.close();
}

QString StoreServer::clean(QString text) const
{
    // With an empty search text, replace would insert *** around every character.
    if (!m_secret.isEmpty())
        text.replace(m_secret, QStringLiteral("***"));
    return text;
}

QString StoreServer::words(const QString &what, const QSqlError &error) const
{
    const QString said =
        FlatText(error.databaseText().isEmpty() ? error.text() : error.databaseText());
    QString why;
    // The first match wins, so narrower causes stand before the general ones: "could not connect
    // to server: SSL error: certificate verify failed" is told as a certificate problem, not as a
    // server that does not answer.
    if (said.contains(QLatin1String("password authentication failed")) ||
        said.contains(QLatin1String("no password supplied")) ||
        said.contains(QLatin1String("authentication failed")))
        why = QStringLiteral("o servidor recusou o usuário ou a senha (a senha vem do arquivo de "
                             "senhas do PostgreSQL, ~/.pgpass, ou do arquivo de serviço)");
    else if (said.contains(QLatin1String("does not support SSL")) ||
             said.contains(QLatin1String("SSL is not enabled")) ||
             said.contains(QLatin1String("SSL was required")))
        why = QStringLiteral("o servidor não oferece TLS, e o endereço o exige (sslmode)");
    else if (said.contains(QLatin1String("certificate")) ||
             said.contains(QLatin1String("root certificate")))
        why = QStringLiteral("o certificado do servidor não foi aceito (sslmode=verify-full "
                             "confere o certificado e o nome do servidor; sslrootcert diz em "
                             "quem confiar)");
    else if (said.contains(QLatin1String("Connection refused")) ||
             said.contains(QLatin1String("could not connect")) ||
             said.contains(QLatin1String("timeout expired")) ||
             said.contains(QLatin1String("Could not connect")))
        why = QStringLiteral("o servidor não atende");
    else if (said.contains(QLatin1String("terminating connection")) ||
             said.contains(QLatin1String("server closed the connection")) ||
             said.contains(QLatin1String("no connection to the server")))
        why = QStringLiteral("o servidor fechou a conexão");
    else if (said.contains(QLatin1String("permission denied")))
        why = QStringLiteral("o usuário não tem permissão para isso no servidor");
    const QString original = said.isEmpty() ? QString() : QStringLiteral(" [") + said + ']';
    // The whole text is masked, since the driver's words in the brackets may quote the password.
    return clean(what + QStringLiteral(": ") +
                 (why.isEmpty() ? QStringLiteral("erro do servidor") : why) + original);
}

QString StoreServer::connectNow()
{
    if (m_db.isValid() && m_db.isOpen())
        return {};
    const bool odbc = m_address.driver == StoreDriver::Odbc;
    const QString driverName = odbc ? QStringLiteral("QODBC") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driverName))
        return QStringLiteral("este computador não tem o driver ") + driverName +
               QStringLiteral(" do Qt (no Debian, o pacote ") +
               (odbc ? QStringLiteral("libqt6sql6-odbc") : QStringLiteral("libqt6sql6-psql")) +
               QLatin1Char(')');
    // Added once and reused after a close: adding the same name again would replace the connection
    // that m_db still holds.
    if (!m_db.isValid())
        m_db = QSqlDatabase::addDatabase(driverName, m_name);
    if (odbc) {
        const OdbcConnection connection = OdbcConnectionString(m_address);
        if (!connection.error.isEmpty())
            return connection.error;
        m_secret = connection.password;
        m_db.setDatabaseName(connection.text);
    } else {
        // The password found here goes only into m_secret, for clean to mask; libpq reads its own
        // from the service or password file.
        if (!m_address.service.isEmpty()) {
            if (const auto entry = ServiceEntry(m_address.service))
                for (const auto &[key, value] : *entry)
                    if (key == u"password")
                        m_secret = value;
        } else {
            m_secret = PasswordFor(m_address).value_or(QString());
        }
        m_db.setConnectOptions(PsqlConnectOptions(m_address));
    }
    if (!m_db.open()) {
        const QString why =
            words(QStringLiteral("sem contato com o servidor ") + m_shown, m_db.lastError());
        m_db.close();
        return why;
    }
    QSqlQuery settings(m_db);
    // This is a session setting, so each new connection needs it again. A connection that does not
    // take it is closed rather than used without the limit.
    if (!settings.exec(QStringLiteral("SET statement_timeout = %1").arg(kStatementMs))) {
        const QString why = words(QStringLiteral("o servidor ") + m_shown, settings.lastError());
        m_db.close();
        return why;
    }
    return {};
}

// Ready does not by itself mean that the tables are there: without mayCreate, a schema below
// kServerSchema comes back as Ready too, and the caller has to look at reached.schema. When
// connectNow fails, the state stays the one Reached starts with.
StoreServer::Reached StoreServer::reach(bool mayCreate)
{
    Reached reached;
    if (const QString why = connectNow(); !why.isEmpty()) {
        reached.words = why;
        return reached;
    }
    const auto failed = [&](const QSqlError &error) {
        reached.state = State::Unreachable;
        reached.words = words(QStringLiteral("o servidor ") + m_shown +
                                  QStringLiteral(" não deixou ver ou preparar as tabelas"),
                              error);
        m_db.rollback();
        close();
        return reached;
    };
    // PostgreSQL creates tables and views inside the transaction too, so a migration that fails
    // halfway leaves nothing behind.
    if (!m_db.transaction())
        return failed(m_db.lastError());
    QSqlQuery query(m_db);
    // The lock must come before the version is read. Otherwise two benches could both find no
    // tables and both create them, and the second would fail; now the second waits and then sees
    // what the first committed. Commit or rollback frees the lock.
    if (mayCreate &&
        !query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLock)))
        return failed(query.lastError());
    // to_regclass gives NULL for a missing table, where selecting from it would be an error that
    // aborts the transaction.
    if (!query.exec(QStringLiteral("SELECT to_regclass('corvella_schema_version') IS NOT NULL")) ||
        !query.next())
        return failed(query.lastError());
    if (query.value(0).toBool()) {
        if (!query.exec(QStringLiteral("SELECT coalesce(max(version), 0) FROM "
                                       "corvella_schema_version")) ||
            !query.next())
            return failed(query.lastError());
        reached.schema = query.value(0).toInt();
    }
    if (reached.schema > kServerSchema) {
        // The rollback frees the lock, but the connection stays open. store checks only for a
        // connection, so the caller must heed the state before sending rows.
        m_db.rollback();
        reached.state = State::Newer;
        reached.words = QStringLiteral("o servidor ") + m_shown +
                        QStringLiteral(" guarda os registros na versão %1 das tabelas, mais nova "
                                       "que a que esta versão do corvella-cli conhece (%2): "
                                       "nada é enviado a ele; atualize o corvella-cli")
                            .arg(reached.schema)
                            .arg(kServerSchema);
        return reached;
    }
    if (reached.schema < kServerSchema && !mayCreate) {
        m_db.rollback();
        reached.state = State::Ready;
        reached.words = QStringLiteral("o servidor ") + m_shown +
                        QStringLiteral(" ainda não tem as tabelas dos registros");
        return reached;
    }
    // With kServerSchema at 1, a server at 0 gets the entry at index 0 and a row for version 1. On
    // an up-to-date server the loop does not run, and the commit just ends the transaction.
    for (int version = reached.schema + 1; version <= kServerSchema; ++version) {
        for (const QString &statement : Migrations().at(version - 1))
            if (!query.exec(statement))
                return failed(query.lastError());
        if (!query.exec(QStringLiteral("INSERT INTO corvella_schema_version (version) VALUES (%1)")
                            .arg(version)))
            return failed(query.lastError());
    }
    if (!m_db.commit())
        return failed(m_db.lastError());
    reached.schema = kServerSchema;
    reached.state = State::Ready;
    reached.words = QStringLiteral("servidor ") + m_shown + QStringLiteral(" alcançado");
    return reached;
}

// One INSERT in one transaction keeps the whole batch or none of it. An empty return means that
// every row's id is on the server, whether added now or there before.
QString StoreServer::store(const QList<StoreRow> &rows)
{
    if (rows.isEmpty())
        return {};
    if (!isConnected())
        return QStringLiteral("sem conexão com o servidor");
    QString statement = QString::fromLatin1(kInsertHead);
    for (qsizetype i = 0; i < rows.size(); ++i)
        statement += (i == 0 ? QString() : QStringLiteral(", ")) + QString::fromLatin1(kInsertRow);
    // This makes it possible to send a batch again after a failure. Of the ids A, B, A with B
    // already stored, one A is added, and the stored B is left as it was.
    statement += QStringLiteral(" ON CONFLICT (id) DO NOTHING");
    const auto failed = [&](const QSqlError &error) {
        const QString why = words(QStringLiteral("o servidor ") + m_shown +
                                      QStringLiteral(" não guardou os registros"),
                                  error);
        m_db.rollback();
        close();
        return why;
    };
    if (!m_db.transaction())
        return failed(m_db.lastError());
    QSqlQuery query(m_db);
    if (!query.prepare(statement))
        return failed(query.lastError());
    // The index runs on across rows: the first row binds 0 to 14 (eight texts, the exit code at 8,
    // five texts, the record at 14), the second 15 to 29.
    int index = 0;
    for (const StoreRow &row : rows) {
        for (const QString *text : {&row.id, &row.attachment, &row.kind, &row.station,
                                    &row.operatorName, &row.label, &row.outcome, &row.result})
            query.bindValue(index++, NullableText(*text));
        query.bindValue(index++, row.exitCode ? QVariant(*row.exitCode)
                                              : QVariant(QMetaType::fromType<int>()));
        for (const QString *text : {&row.port, &row.slot, &row.started, &row.ended, &row.at})
            query.bindValue(index++, NullableText(*text));
        query.bindValue(index++, QString::fromUtf8(row.record));
    }
    if (!query.exec())
        return failed(query.lastError());
    if (!m_db.commit())
        return failed(m_db.lastError());
    return {};
}

QString StoreServer::readLines(const std::function<void(const QByteArray &)> &take)
{
    if (!isConnected())
        return QStringLiteral("sem conexão com o servidor");
    QSqlQuery query(m_db);
    // Rows are read once and in order, so the driver need not cache the whole table.
    query.setForwardOnly(true);
    // When started and finished lines share a start time and station, the started one comes first;
    // id settles what is still equal, so the order is repeatable. The text is jsonb's own
    // rendering, so spacing and key order may differ from the line sent.
    if (!query.exec(QStringLiteral("SELECT record::text FROM corvella_records "
                                   "ORDER BY coalesce(started, at) NULLS LAST, station, "
                                   "CASE kind WHEN 'started' THEN 0 WHEN 'finished' THEN 1 "
                                   "WHEN 'label' THEN 2 ELSE 3 END, id")))
        return words(QStringLiteral("o servidor ") + m_shown +
                         QStringLiteral(" não deixou ler os registros"),
                     query.lastError());
    while (query.next())
        take(query.value(0).toString().toUtf8());
    // next returns false both at the end and on an error, and only lastError tells them apart. By
    // then take has already had the earlier lines, so a caller that gets words back holds a
    // partial read.
    if (query.lastError().isValid())
        return words(QStringLiteral("a leitura do servidor ") + m_shown +
                         QStringLiteral(" parou no meio"),
                     query.lastError());
    return {};
}

StoreServer::Held StoreServer::held()
{
    Held held;
    if (!isConnected())
        return held;
    QSqlQuery query(m_db);
    if (query.exec(QStringLiteral("SELECT count(*), count(DISTINCT station) FROM "
                                  "corvella_records")) &&
        query.next()) {
        // count(DISTINCT station) skips NULL, so a record without a station adds to records but
        // not to stations. If the query fails, held returns its starting values and no error.
        held.records = query.value(0).toLongLong();
        held.stations = query.value(1).toLongLong();
    }
    return held;
}

} // namespace cli
