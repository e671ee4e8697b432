/*
 * Keeps how far a trail has been sent in a JSON file beside it, and counts the records that still
 * wait. A kept position counts only while PositionHolds() finds the same last line at the same
 * bytes; otherwise the backlog is the whole trail. BacklogTally carries its counted range from one
 * call to the next, BacklogOf() uses a fresh one for a single count, and ScanLines() does the
 * reading for both. BacklogWords() turns the result into the operator's sentence.
 */
#include "station/forwardposition.h"

#include "station/storerow.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace cli
{

namespace
{

// The rename itself on the disk: the folder synced.
void SyncFolder(const QString &path)
{
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is passed over: the rename is already done, and only its
    // surviving a power cut is at stake.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

} // namespace

QString ForwardPositionPath(const QString &trailPath)
{
    return trailPath + QStringLiteral(".envio.json");
}

ForwardPosition ReadForwardPosition(const QString &trailPath)
{
    QFile file(ForwardPositionPath(trailPath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Broken JSON gives an empty object, so the fields come out as 0 and empty: nothing sent yet.
    const QJsonObject object = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    ForwardPosition position;
    position.offset = qint64(object.value(QLatin1String("offset")).toDouble());
    position.lastStart = qint64(object.value(QLatin1String("last_start")).toDouble());
    position.lastId = object.value(QLatin1String("last_id")).toString();
    // PositionHolds() reads offset - lastStart bytes from lastStart, so both must be non-negative
    // and in this order.
    if (position.offset < 0 || position.lastStart < 0 || position.lastStart > position.offset)
        return {};
    return position;
}

QString WriteForwardPosition(const QString &trailPath, const ForwardPosition &position)
{
    QSaveFile file(ForwardPositionPath(trailPath));
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QJsonObject object = {
        {QStringLiteral("offset"), double(position.offset)},
        {QStringLiteral("last_start"), double(position.lastStart)},
        {QStringLiteral("last_id"), position.lastId},
    };
    // QSaveFile remembers a failed write and makes commit() fail, which leaves the previous
    // position in place.
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    // commit() syncs the new file before its rename.
    if (!file.commit())
        return file.errorString();
    SyncFolder(ForwardPositionPath(trailPath));
    return {};
}

bool PositionHolds(const QString &trailPath, const ForwardPosition &position)
{
    // Nothing sent yet agrees with any trail, even one that does not exist.
    if (position.offset == 0)
        return true;
    QFile file(trailPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() < position.offset ||
        !file.seek(position.lastStart))
        return false;
    // With lastStart 200 and offset 300, these are the 100 bytes of the last line sent, newline
    // included.
    QByteArray line = file.read(position.offset - position.lastStart);
    if (!line.endsWith('\n'))
        return false;
    line.chop(1);
    const QString id = LineIdOf(line);
    return (id.isEmpty() ? DerivedLineId(line) : id) == position.lastId;
}

namespace
{

// The whole lines from `from` up to `until` (the end when negative): how
// many are records (a record is an object: counted without reading each
// through), the first one's time, and the last line with its end.
struct Span {
    qint64 records = 0;
    QDateTime since;
    qint64 end = 0;
    // Kept with its newline, so that its size leads back from end to the line's start.
    QByteArray lastLine;
};

Span ScanLines(QFile &file, qint64 from, qint64 until, bool firstOnly = false)
{
    Span span;
    span.end = from;
    if (!file.seek(from))
        return span;
    while (!file.atEnd() && (until < 0 || file.pos() < until)) {
        QByteArray line = file.readLine();
        // A line without its newline is still being written: end stays before it, and the next
        // count reads it from its start.
        if (!line.endsWith('\n'))
            break;
        span.end = file.pos();
        span.lastLine = line;
        if (!line.startsWith('{'))
            continue;
        // Only the first record is parsed, for its time; later ones are just counted.
        if (++span.records > 1)
            continue;
        line.chop(1);
        if (const std::optional<StoreRow> row = StoreRowOf(line))
            span.since = QDateTime::fromString(row->when(), Qt::ISODateWithMs);
        if (firstOnly)
            break;
    }
    return span;
}

} // namespace

Backlog BacklogOf(const QString &trailPath, const ForwardPosition &position)
{
    return BacklogTally().at(trailPath, position);
}

Backlog BacklogTally::at(const QString &trailPath, const ForwardPosition &position)
{
    QFile file(trailPath);
    if (!file.open(QIODevice::ReadOnly)) {
        // Forces a fresh count once the trail opens again. A trail that does not exist is no
        // error: nothing waits.
        m_from = -1;
        Backlog backlog;
        if (file.exists())
            backlog.error = file.errorString();
        return backlog;
    }
    const bool rewritten = !PositionHolds(trailPath, position);
    const qint64 from = rewritten ? 0 : position.offset;
    const bool same = m_from >= 0 && file.size() >= m_to &&
                      (m_lastLine.isEmpty() || (file.seek(m_to - m_lastLine.size()) &&
                                                file.read(m_lastLine.size()) == m_lastLine));
    // A position outside the counted range cannot be reached by taking records off, so counting
    // restarts there. With 100 to 500 counted, 50 and 600 restart; 300 does not.
    if (!same || from < m_from || from > m_to) {
        m_from = m_to = from;
        m_lastLine.clear();
        m_counted = {};
    } else if (from > m_from) {
        // Sent since the last count: taken off, and the oldest left read.
        m_counted.records -= ScanLines(file, m_from, from).records;
        m_from = from;
        m_counted.since = ScanLines(file, from, m_to, true).since;
    }
    const Span more = ScanLines(file, m_to, -1);
    // New lines give the oldest time only when nothing waited before them.
    if (m_counted.records == 0)
        m_counted.since = more.since;
    m_counted.records += more.records;
    // m_to and m_lastLine move together and only past whole lines, since the next call looks for
    // that line just before m_to.
    if (!more.lastLine.isEmpty()) {
        m_to = more.end;
        m_lastLine = more.lastLine;
    }
    m_counted.rewritten = rewritten;
    return m_counted;
}

QString BacklogWords(const Backlog &backlog, const QDateTime &now)
{
    if (backlog.records == 0)
        return QStringLiteral("nenhum registro aguardando o servidor");
    QString words = backlog.records == 1
                        ? QStringLiteral("1 registro aguardando o servidor")
                        : QStringLiteral("%1 registros aguardando o servidor").arg(backlog.records);
    if (backlog.since.isValid()) {
        const QDateTime local = backlog.since.toLocalTime();
        words +=
            QStringLiteral(" desde ") + (local.date() == now.toLocalTime().date()
                                             ? local.toString(QStringLiteral("HH:mm"))
                                             : local.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    }
    return words;
}

} // namespace cli
