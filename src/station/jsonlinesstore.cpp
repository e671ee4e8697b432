#include "station/jsonlinesstore.h"

namespace cli
{

QString JsonLinesStore::open()
{
    return m_file.open(m_path);
}

AuditStore::Kept JsonLinesStore::append(const AuditRecord &record)
{
    const TrailFile::Appended appended = m_file.append(AuditLine(record));
    return {appended.error, appended.note};
}

} // namespace cli
