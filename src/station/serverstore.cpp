/*
 * Keeps audit records straight on a database server and reads them back. Each append turns its
 * record into an audit line with AuditLine and passes it to appendLine, which connects when needed
 * and stores a single row. Reading goes in two steps: openToRead notes whether the server has a
 * schema, then readLines relies on that note, so openToRead comes first.
 */
#include "station/serverstore.h"

#include "station/storerow.h"
#include "station/storeserver.h"

namespace cli
{

ServerStore::ServerStore(StoreAddress address)
    : m_server(std::make_unique<StoreServer>(std::move(address)))
{
}

ServerStore::~ServerStore() = default;

QString ServerStore::open()
{
    const StoreServer::Reached reached = m_server->reach();
    return reached.state == StoreServer::State::Ready ? QString() : reached.words;
}

AuditStore::Kept ServerStore::appendLine(QByteArray line)
{
    // Drops the last byte whatever it is, so the line must come with its new line.
    line.chop(1);
    const std::optional<StoreRow> row = StoreRowOf(line);
    // A failed connection returns its words in the answer, and the line is not stored.
    if (!m_server->isConnected())
        if (const QString why = open(); !why.isEmpty())
            return {why, {}};
    return {m_server->store({*row}), {}};
}

AuditStore::Kept ServerStore::append(const AuditRecord &record)
{
    return appendLine(AuditLine(record));
}

AuditStore::Kept ServerStore::appendStarted(const AuditStart &start)
{
    return appendLine(AuditLine(start));
}

AuditStore::Kept ServerStore::appendShift(const AuditShift &shift)
{
    return appendLine(AuditLine(shift));
}

AuditStore::Kept ServerStore::appendLabel(const AuditLabel &label)
{
    return appendLine(AuditLine(label));
}

QString ServerStore::openToRead()
{
    const StoreServer::Reached reached = m_server->reach(false);
    if (reached.state != StoreServer::State::Ready)
        return reached.words;
    m_empty = reached.schema == 0;
    return {};
}

AuditCounts ServerStore::readLines(const std::function<void(const AuditEntry &)> &take)
{
    AuditCounts counts;
    m_readError.clear();
    if (m_empty)
        return counts;
    qint64 number = 0;
    m_readError = m_server->readLines([&](const QByteArray &record) {
        // Counts damaged records too, so the number is the record's place in the server's order,
        // from 1.
        ++number;
        if (const std::optional<AuditEntry> entry = AuditEntryOf(record)) {
            take(*entry);
        } else {
            counts.countDamaged(number);
        }
    });
    return counts;
}

} // namespace cli
