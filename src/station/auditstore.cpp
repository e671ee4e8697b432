#include "station/auditstore.h"

namespace cli
{

AuditCounts AuditStore::readBack(const std::function<void(const AuditEntry &)> &take)
{
    AuditCounts counts;
    const AuditCounts read = readLines([&](const AuditEntry &entry) {
        if (entry.kind != AuditKind::Finished)
            return;
        counts.count(entry);
        take(entry);
    });
    counts.tornLast = read.tornLast;
    counts.damaged = read.damaged;
    counts.damagedLines = read.damagedLines;
    return counts;
}

} // namespace cli
