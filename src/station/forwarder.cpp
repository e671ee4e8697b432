#include "station/forwarder.h"

#include "station/storerow.h"
#include "station/storeserver.h"

#include <QFile>
#include <QThread>

namespace cli
{

namespace
{

// A batch: this many lines at most, in one transaction.
constexpr int kBatchLines = 200;
constexpr qint64 kForwardLineLimit = 4 * 1024 * 1024;
// The pause before the next try grows from the first to the last.
constexpr int kFirstPauseMs = 1000;
constexpr int kLastPauseMs = 15000;
// New lines are looked for this often besides the nudges.
constexpr int kPollMs = 5000;
// At the shift's end, at most this many batches go before the bench ends;
// the rest waits in the trail for the next start.
constexpr int kFinalBatches = 10;
// During a long send, the count of waiting records is told this often.
constexpr int kTellEveryMs = 1000;

} // namespace

Forwarder::Forwarder(QString trailPath, StoreAddress address)
    : m_trailPath(std::move(trailPath)), m_address(std::move(address)), m_retry(this), m_poll(this)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &Forwarder::pass);
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &Forwarder::nudge);
}

Forwarder::~Forwarder() = default;

void Forwarder::begin()
{
    m_position = ReadForwardPosition(m_trailPath);
    if (!PositionHolds(m_trailPath, m_position)) {
        if (m_position.offset > 0)
            emit warned(QStringLiteral("o registro ") + m_trailPath +
                        QStringLiteral(" não é mais o que foi enviado ao servidor (foi trocado ou "
                                       "reescrito): vai todo de novo, e o servidor guarda cada "
                                       "registro uma vez"));
        m_position = {};
    }
    m_poll.start();
    tellWaiting();
    pass();
}

void Forwarder::nudge()
{
    tellWaiting();
    // While the server is out of reach, the pause runs its course.
    if (m_retry.isActive() || m_newer || m_passQueued)
        return;
    m_passQueued = true;
    QMetaObject::invokeMethod(this, &Forwarder::pass, Qt::QueuedConnection);
}

void Forwarder::finish()
{
    m_finishing = true;
    m_finalBatches = kFinalBatches;
    m_poll.stop();
    // A last pass for the records of the shift's end, when the server is
    // there; none waits on one out of reach.
    if (!m_retry.isActive() && !m_newer && m_server && m_server->isConnected())
        pass();
    m_retry.stop();
    m_server.reset();
    m_ended = true;
    emit ended();
}

void Forwarder::say(const QString &words, bool reachable)
{
    if (words == m_said)
        return;
    m_said = words;
    emit stateSaid(words, reachable);
}

void Forwarder::tellWaiting()
{
    const Backlog backlog = m_tally.at(m_trailPath, m_position);
    if (backlog.records == m_lastWaiting && backlog.since == m_lastSince)
        return;
    m_lastWaiting = backlog.records;
    m_lastSince = backlog.since;
    emit waiting(backlog.records, backlog.since);
}

void Forwarder::fail(const QString &words)
{
    if (m_server)
        m_server->close();
    m_pauseMs = m_pauseMs == 0 ? kFirstPauseMs : qMin(m_pauseMs * 2, kLastPauseMs);
    say(words + QStringLiteral("; a bancada segue com o registro local e tenta de novo"), false);
    tellWaiting();
    if (!m_finishing)
        m_retry.start(m_pauseMs);
}

void Forwarder::pass()
{
    m_passQueued = false;
    if (m_newer || m_ended)
        return;
    if (!m_server)
        m_server = std::make_unique<StoreServer>(m_address);
    if (!m_server->isConnected()) {
        const StoreServer::Reached reached = m_server->reach();
        if (reached.state == StoreServer::State::Newer) {
            m_newer = true;
            m_server->close();
            say(reached.words + QStringLiteral("; a bancada segue com o registro local"), false);
            return;
        }
        if (reached.state != StoreServer::State::Ready)
            return fail(reached.words);
    }

    QFile file(m_trailPath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("o registro ") + m_trailPath + QStringLiteral(" não se lê: ") +
                    file.errorString());
    if (!PositionHolds(m_trailPath, m_position)) {
        emit warned(QStringLiteral("o registro ") + m_trailPath +
                    QStringLiteral(" foi trocado ou reescrito: vai todo de novo ao servidor, que "
                                   "guarda cada registro uma vez"));
        m_position = {};
    }
    file.seek(m_position.offset);
    QList<StoreRow> rows;
    ForwardPosition reached = m_position;
    int lines = 0;
    while (lines < kBatchLines && !file.atEnd()) {
        const qint64 start = file.pos();
        // Read whole (readLine with a limit would make a buffer of the
        // limit's size for every line).
        QByteArray line = file.readLine();
        // A line still being written: the next pass takes it.
        if (!line.endsWith('\n'))
            break;
        line.chop(1);
        ++lines;
        const std::optional<StoreRow> row = StoreRowOf(line);
        reached = {file.pos(), start, row ? row->id : DerivedLineId(line)};
        // A line past the limit is no record the bench wrote: passed over,
        // like damage.
        if (row && line.size() < kForwardLineLimit)
            rows << *row;
    }
    if (lines == 0) {
        m_pauseMs = 0;
        say(QStringLiteral("servidor ") + m_address.shown() +
                QStringLiteral(" em dia: todos os registros enviados"),
            true);
        tellWaiting();
        return;
    }
    if (const QString why = m_server->store(rows); !why.isEmpty())
        return fail(why);
    m_position = reached;
    m_pauseMs = 0;
    if (const QString why = WriteForwardPosition(m_trailPath, m_position); !why.isEmpty())
        emit warned(QStringLiteral("não foi possível guardar até onde o registro foi enviado (") +
                    ForwardPositionPath(m_trailPath) + QStringLiteral("): ") + why +
                    QStringLiteral("; numa volta da bancada, o que já foi vai de novo"));
    if (!m_sinceTold.isValid() || m_sinceTold.elapsed() >= kTellEveryMs) {
        tellWaiting();
        m_sinceTold.start();
    }
    if (m_finishing) {
        if (--m_finalBatches > 0)
            pass();
        return;
    }
    m_passQueued = true;
    QMetaObject::invokeMethod(this, &Forwarder::pass, Qt::QueuedConnection);
}

ForwardedStore::ForwardedStore(const QString &trailPath, StoreAddress address)
    : m_trail(trailPath), m_forwarder(std::make_unique<Forwarder>(trailPath, std::move(address)))
{
}

ForwardedStore::~ForwardedStore()
{
    if (m_thread && m_thread->isRunning()) {
        QObject::connect(m_forwarder.get(), &Forwarder::ended, m_thread.get(), &QThread::quit,
                         Qt::DirectConnection);
        QMetaObject::invokeMethod(m_forwarder.get(), &Forwarder::finish, Qt::QueuedConnection);
        m_thread->wait();
    }
}

QString ForwardedStore::open()
{
    if (QString why = m_trail.open(); !why.isEmpty())
        return why;
    m_thread = std::make_unique<QThread>();
    m_forwarder->moveToThread(m_thread.get());
    m_thread->start();
    // No thread to be had: the trail alone, as without a server.
    if (!m_thread->isRunning())
        return {};
    QMetaObject::invokeMethod(m_forwarder.get(), &Forwarder::begin, Qt::QueuedConnection);
    return {};
}

AuditStore::Kept ForwardedStore::handedOn(const Kept &kept)
{
    if (m_thread && m_thread->isRunning())
        QMetaObject::invokeMethod(m_forwarder.get(), &Forwarder::nudge, Qt::QueuedConnection);
    return kept;
}

AuditStore::Kept ForwardedStore::append(const AuditRecord &record)
{
    return handedOn(m_trail.append(record));
}

AuditStore::Kept ForwardedStore::appendStarted(const AuditStart &start)
{
    return handedOn(m_trail.appendStarted(start));
}

AuditStore::Kept ForwardedStore::appendShift(const AuditShift &shift)
{
    return handedOn(m_trail.appendShift(shift));
}

AuditStore::Kept ForwardedStore::appendLabel(const AuditLabel &label)
{
    return handedOn(m_trail.appendLabel(label));
}

QString ForwardedStore::openToRead()
{
    return m_trail.openToRead();
}

AuditCounts ForwardedStore::readLines(const std::function<void(const AuditEntry &)> &take)
{
    return m_trail.readLines(take);
}

} // namespace cli
