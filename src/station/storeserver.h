#pragma once

// The PostgreSQL server that many benches' records go to: one connection
// to it, made and used on one thread, which sees that the server's tables
// are of the form this version knows (made on first use, brought up from
// an older form), stores rows keyed by each record's id (a row already
// there is left as it is, so that a forward cut short and sent again keeps
// each record once), and reads them back.
//
// The server's tables, version 1:
//   corvella_schema_version (version, applied): one row per form applied;
//   corvella_records: one row per trail line (id, attachment, kind,
//     station, operator, label, outcome, result, exit_code, port, slot,
//     started, ended, at, record as jsonb, received);
//   corvella_attachments: a view, one row per attachment, its started and
//     finished lines joined, its label from its newest label line.

#include "station/storeaddress.h"
#include "station/storerow.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace cli
{

// The form of the server's tables this version knows.
inline constexpr int kServerSchema = 1;

class StoreServer
{
public:
    explicit StoreServer(StoreAddress address);
    ~StoreServer();
    StoreServer(const StoreServer &) = delete;
    StoreServer &operator=(const StoreServer &) = delete;

    enum class State {
        Ready,
        // Not reached, or refused us (a wrong password, TLS refused).
        Unreachable,
        // Its tables are of a newer form than this version knows: nothing
        // is stored there.
        Newer,
    };
    struct Reached {
        State state = State::Unreachable;
        // In words, for the operator; never with a password.
        QString words;
        // The form the server's tables are in (0 for none yet).
        int schema = 0;
    };
    // Connects (when not connected) and sees to the tables: made, or
    // brought up to this version's form, unless mayCreate is false (a
    // reader makes nothing).
    Reached reach(bool mayCreate = true);
    bool isConnected() const;
    void close();

    // Stores the rows in one transaction; each id once, whatever was there.
    // The words why not (the connection is closed then), or empty.
    QString store(const QList<StoreRow> &rows);

    // Every line's record, of every kind, as JSON text: by the attachment's
    // start (a label or a shift line by its moment), an attachment's
    // started line before its finished line; the words why not, or empty.
    QString readLines(const std::function<void(const QByteArray &record)> &take);
    // How many rows the server holds, and of how many stations; -1 where
    // it could not say.
    struct Held {
        qint64 records = -1;
        qint64 stations = -1;
    };
    Held held();

    const StoreAddress &address() const { return m_address; }

private:
    QString connectNow();
    // The server's or the driver's words, made Portuguese where they are
    // known and kept clear of the password.
    QString words(const QString &what, const class QSqlError &error) const;
    QString clean(QString text) const;

    StoreAddress m_address;
    // The address as given, for the operator.
    QString m_shown;
    QString m_name;
    QSqlDatabase m_db;
    // Known to be clean of: the password that reached the driver.
    QString m_secret;
};

} // namespace cli
