#include "station/jsonlinesstore.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace cli
{

namespace
{

// A line longer than this is no record the bench wrote (its longest values
// are cut at a few hundred characters): it is counted as damaged, and read
// past without being held.
constexpr qint64 kLineLimit = 4 * 1024 * 1024;

} // namespace

QString JsonLinesStore::open()
{
    return m_file.open(m_path);
}

AuditStore::Kept JsonLinesStore::append(const AuditRecord &record)
{
    const TrailFile::Appended appended = m_file.append(AuditLine(record));
    return {appended.error, appended.note};
}

AuditStore::Kept JsonLinesStore::appendStarted(const AuditStart &start)
{
    const TrailFile::Appended appended = m_file.append(AuditLine(start));
    return {appended.error, appended.note};
}

QString JsonLinesStore::openToRead()
{
    m_reading.setFileName(m_path);
    if (QFileInfo(m_path).isDir() || !m_reading.open(QIODevice::ReadOnly))
        return QFileInfo::exists(m_path) ? m_reading.errorString()
                                         : QStringLiteral("o arquivo não existe");
    // A pipe or a device could be read only once, and a report reads twice.
    if (m_reading.isSequential())
        return QStringLiteral("não é um arquivo comum");
    return {};
}

AuditCounts JsonLinesStore::readLines(const std::function<void(const AuditEntry &)> &take)
{
    AuditCounts counts;
    m_reading.seek(0);
    qint64 number = 0;
    QByteArray line;
    while (!m_reading.atEnd()) {
        ++number;
        line = m_reading.readLine(kLineLimit);
        bool tooLong = false;
        // A line cut at the limit: the rest of it is read past.
        while (!line.endsWith('\n') && !m_reading.atEnd() && line.size() >= kLineLimit - 1) {
            tooLong = true;
            line = m_reading.readLine(kLineLimit);
        }
        if (!line.endsWith('\n')) {
            counts.tornLast = !line.trimmed().isEmpty();
            break;
        }
        if (tooLong) {
            counts.countDamaged(number);
            continue;
        }
        if (line.trimmed().isEmpty())
            continue;
        if (const std::optional<AuditEntry> entry = AuditEntryOf(line)) {
            take(*entry);
        } else {
            counts.countDamaged(number);
        }
    }
    return counts;
}

QString DefaultTrailPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/auditoria.jsonl");
}

} // namespace cli
