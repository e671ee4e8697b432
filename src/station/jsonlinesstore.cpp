#include "station/jsonlinesstore.h"

#include "text/modemtext.h"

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

JsonLinesStore::JsonLinesStore(const QString &path)
    : m_path(path), m_lock(path + QStringLiteral(".lock"))
{
    // Held as long as the bench runs, hours on end: never taken for stale
    // by its age, only when the process that holds it is gone.
    m_lock.setStaleLockTime(0);
}

QString JsonLinesStore::open()
{
    // The file is looked at first, so that nothing is made beside what can
    // hold no trail (a device, a folder).
    if (const QString error = m_file.open(m_path); !error.isEmpty())
        return error;
    if (m_lock.tryLock(0))
        return {};
    const QString shown = EscapeControls(m_path);
    const QString lock = EscapeControls(m_path + QStringLiteral(".lock"));
    if (m_lock.error() != QLockFile::LockFailedError)
        return QStringLiteral("não foi possível criar a trava ") + lock +
               QStringLiteral(" do registro ") + shown;
    qint64 pid = 0;
    QString host;
    QString program;
    QString holder;
    if (m_lock.getLockInfo(&pid, &host, &program))
        holder = QStringLiteral(" (") + EscapeControls(program.isEmpty() ? QStringLiteral("?") : program) +
                 QStringLiteral(", PID ") + QString::number(pid) + QStringLiteral(", em ") +
                 EscapeControls(host) + QStringLiteral(")");
    return QStringLiteral("o registro ") + shown +
           QStringLiteral(" já está em uso por outra bancada") + holder +
           QStringLiteral("; duas bancadas não gravam no mesmo registro: dê outro com --audit, "
                          "ou, se nenhuma outra bancada o usa, apague ") +
           lock;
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

AuditStore::Kept JsonLinesStore::appendShift(const AuditShift &shift)
{
    const TrailFile::Appended appended = m_file.append(AuditLine(shift));
    return {appended.error, appended.note};
}

AuditStore::Kept JsonLinesStore::appendLabel(const AuditLabel &label)
{
    const TrailFile::Appended appended = m_file.append(AuditLine(label));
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
