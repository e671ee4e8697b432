#pragma once

// The station's own trail: one JSON line per record, appended whole and
// synced to a file on this machine (TrailFile).

#include "station/auditstore.h"
#include "station/trailfile.h"

namespace cli
{

class JsonLinesStore : public AuditStore
{
public:
    explicit JsonLinesStore(const QString &path) : m_path(path) {}

    QString open() override;
    Kept append(const AuditRecord &record) override;

private:
    QString m_path;
    TrailFile m_file;
};

} // namespace cli
