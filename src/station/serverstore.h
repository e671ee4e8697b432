#pragma once

// The records of many benches as their server keeps them, read back as a
// trail file is: every attachment's finished line, by its start, whichever
// station sent it. Appending stores the record's line straight on the
// server (the bench itself keeps its trail and forwards it instead:
// ForwardedStore).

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
    QString openToRead() override;
    AuditCounts readBack(const std::function<void(const AuditEntry &)> &take) override;

    // What the last read met on the way, in words; empty for nothing.
    QString readError() const { return m_readError; }

private:
    std::unique_ptr<StoreServer> m_server;
    // The server has no tables yet: nothing to read.
    bool m_empty = false;
    QString m_readError;
};

} // namespace cli
