#pragma once

// Sends a bench's trail to its server, in the trail's order, on a thread of
// its own: the trail stays the bench's durable record (each line is on the
// disk before the forwarder ever sees it), and the bench never waits on the
// server. How far it got is kept beside the trail (ForwardPosition), so
// that a bench started again goes on from there; the trail is never
// changed. A server that cannot be reached is tried again after a pause
// that grows up to a bound; one whose tables are newer than this version
// knows gets nothing, and the records wait in the trail.
//
// ForwardedStore is the watcher's store for that: the JSON-lines trail, and
// behind it the forwarder.

#include "station/forwardposition.h"
#include "station/jsonlinesstore.h"
#include "station/storeaddress.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>

class QThread;

namespace cli
{

class StoreServer;

class Forwarder : public QObject
{
    Q_OBJECT
public:
    Forwarder(QString trailPath, StoreAddress address);
    ~Forwarder() override;

    // Each on the forwarder's own thread (a queued call).
    // Takes up the kept position and sends what waits.
    void begin();
    // The trail has new lines.
    void nudge();
    // Sends what waits when the server is there, then closes the
    // connection; ended() follows.
    void finish();

signals:
    // The records not sent yet, and the time of the oldest of them
    // (invalid for none); emitted when either changes.
    void waiting(qint64 records, const QDateTime &since);
    // The server's state in words, when it changes: reached, out of reach
    // and why, of a newer form. reachable: the records are going to it.
    void stateSaid(const QString &words, bool reachable);
    // Something about the trail or the position the operator should know.
    void warned(const QString &words);
    void ended();

private:
    // One batch, then the next through the event loop, until none waits.
    void pass();
    // Out of reach: the connection closed, the next try after the pause.
    void fail(const QString &words);
    void say(const QString &words, bool reachable);
    void tellWaiting();

    QString m_trailPath;
    StoreAddress m_address;
    std::unique_ptr<StoreServer> m_server;
    ForwardPosition m_position;
    QTimer m_retry;
    QTimer m_poll;
    int m_pauseMs = 0;
    bool m_newer = false;
    bool m_passQueued = false;
    bool m_finishing = false;
    bool m_ended = false;
    // The batches the shift's end still sends.
    int m_finalBatches = 0;
    // When the count of waiting records was last told during a long send.
    QElapsedTimer m_sinceTold;
    QString m_said;
    BacklogTally m_tally;
    qint64 m_lastWaiting = -1;
    QDateTime m_lastSince;
};

class ForwardedStore : public AuditStore
{
public:
    ForwardedStore(const QString &trailPath, StoreAddress address);
    ~ForwardedStore() override;

    // The trail opened, then the forwarder started on its thread.
    QString open() override;
    // Each kind kept in the trail, durably, then the forwarder nudged.
    Kept append(const AuditRecord &record) override;
    Kept appendStarted(const AuditStart &start) override;
    Kept appendShift(const AuditShift &shift) override;
    Kept appendLabel(const AuditLabel &label) override;
    QString openToRead() override;
    // From the local trail, which holds every line whether sent or not.
    AuditCounts readLines(const std::function<void(const AuditEntry &)> &take) override;

    // For the front end's connections to its signals, before open().
    Forwarder *forwarder() const { return m_forwarder.get(); }

private:
    // What the trail kept, the forwarder told of new lines.
    Kept handedOn(const Kept &kept);

    JsonLinesStore m_trail;
    std::unique_ptr<Forwarder> m_forwarder;
    std::unique_ptr<QThread> m_thread;
};

} // namespace cli
