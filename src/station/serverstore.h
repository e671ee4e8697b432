#pragma once

// The records of many benches as their server keeps them, read back as a
// trail file is: every line of every kind (started, finished, label,
// shift), by its time, whichever station sent it, so that an attachment a
// restart found unfinished reads as aborted as it does in the file.
// Appending stores the line straight on the server (the bench itself keeps
// its trail and forwards it instead: ForwardedStore).

#include "station/auditstore.h"
#include "station/storeaddress.h"

#include <memory>

namespace cli
{

class StoreServer;

class ServerStore : public AuditStore
{
public:
    explicit ServerStore(StoreAddress address);
    ~ServerStore() override;

    QString open() override;
    Kept append(const AuditRecord &record) override;
    Kept appendStarted(const AuditStart &start) override;
    Kept appendShift(const AuditShift &shift) override;
    Kept appendLabel(const AuditLabel &label) override;
    QString openToRead() override;
    AuditCounts readLines(const std::function<void(const AuditEntry &)> &take) override;

    // What the last read met on the way, in words; empty for nothing.
    QString readError() const { return m_readError; }

private:
    // One line (its new line included) stored on the server.
    Kept appendLine(QByteArray line);

    std::unique_ptr<StoreServer> m_server;
    // The server has no tables yet: nothing to read.
    bool m_empty = false;
    QString m_readError;
};

} // namespace cli
