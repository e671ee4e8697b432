#pragma once

// The station's own trail: one JSON line per record, appended whole and
// synced to a file on this machine (TrailFile), and read back a line at a
// time, so that a trail of any size takes little memory.

#include "station/auditstore.h"
#include "station/trailfile.h"

#include <QFile>
#include <QLockFile>

namespace cli
{

class JsonLinesStore : public AuditStore
{
public:
    explicit JsonLinesStore(const QString &path);

    // Opens the file for appending and takes the lock beside it (the
    // trail's name with ".lock"), held until the store is gone.
    QString open() override;
    Kept append(const AuditRecord &record) override;
    Kept appendStarted(const AuditStart &start) override;
    Kept appendShift(const AuditShift &shift) override;
    Kept appendLabel(const AuditLabel &label) override;

    QString openToRead() override;
    AuditCounts readLines(const std::function<void(const AuditEntry &)> &take) override;

private:
    QString m_path;
    TrailFile m_file;
    QLockFile m_lock;
    QFile m_reading;
};

// Where the bench keeps its trail when it is given no other place: the
// user's data folder for the program, so that a bench's trail outlives the
// folder it was started from.
QString DefaultTrailPath();

} // namespace cli
