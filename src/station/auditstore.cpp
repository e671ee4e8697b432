#include "station/auditstore.h"

#include <QHash>

#include <map>

namespace cli
{

namespace
{

// An attachment begun and never ended, from its started line, as the reader
// shows it.
AuditEntry AbortedEntry(const AuditEntry &started)
{
    AuditEntry entry = started;
    entry.kind = AuditKind::Finished;
    entry.id.clear();
    entry.ended.clear();
    entry.durationMs.reset();
    entry.result = QStringLiteral("aborted");
    entry.exitCode.reset();
    entry.invalidExitCode = QStringLiteral("null");
    entry.error = QStringLiteral("sem fim registrado");
    entry.outcome = AttachmentOutcome::Aborted;
    entry.before.clear();
    entry.after.clear();
    return entry;
}

} // namespace

AuditCounts AuditStore::readBack(const std::function<void(const AuditEntry &)> &take)
{
    AuditCounts counts;
    // The started lines not yet ended, by attachment, and in the store's
    // order; only those are held, so that a long trail takes little memory.
    QHash<QString, qint64> open;
    std::map<qint64, AuditEntry> unfinished;
    qint64 number = 0;
    const AuditCounts read = readLines([&](const AuditEntry &entry) {
        if (entry.kind == AuditKind::Started && !entry.attachment.isEmpty()) {
            open.insert(entry.attachment, number);
            unfinished.emplace(number++, entry);
        }
        if (entry.kind != AuditKind::Finished)
            return;
        if (const auto it = open.constFind(entry.attachment);
            !entry.attachment.isEmpty() && it != open.constEnd()) {
            unfinished.erase(*it);
            open.erase(it);
        }
        counts.count(entry);
        take(entry);
    });
    for (const auto &[order, started] : unfinished) {
        const AuditEntry aborted = AbortedEntry(started);
        counts.count(aborted);
        take(aborted);
    }
    counts.tornLast = read.tornLast;
    counts.damaged = read.damaged;
    counts.damagedLines = read.damagedLines;
    return counts;
}

} // namespace cli
