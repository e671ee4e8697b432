#pragma once

// The provisioning bench: ports looked at every second; each modem that
// appears is provisioned once, on a thread of its own, unless it already
// holds the profile, and its attachment is written to the audit trail; the
// port is taken again only once that modem is gone. A port that answered
// nothing is left alone until it goes and comes back. What it has to say
// goes out through its signals; the front end puts it where the operator
// reads it.

#include "provisioning/portjob.h"
#include "station/auditstore.h"
#include "station/audittrail.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>

class QThread;

namespace cli
{

struct WatchSetup {
    QStringList patterns;
    GivenSettings given;
    QString profileName;
    QString profileSha256;
    QString auditPath;
    int timeoutMs = 10000;
    // What every record says of the bench: the program's version, the
    // station's id, and who works at it (unset when nobody said).
    QString version;
    QString station;
    std::optional<QString> operatorName;
};

class Watcher : public QObject
{
    Q_OBJECT
public:
    // Each attachment's record goes to store.
    Watcher(WatchSetup setup, std::unique_ptr<AuditStore> store);
    ~Watcher() override;

    // Opens the store, before the first modem: why it cannot be, or empty.
    // Each attachment it holds begun and never ended (a power cut, a kill)
    // gets its finished line, "aborted", and is told by abortedSaid().
    QString openTrail();
    void start();
    // The shift ends (signalNumber: what asked it to end, SIGINT, SIGTERM,
    // ...): no new modem is taken, neither one that appears from now on nor
    // one whose write has not begun (its job ends before its next command,
    // with nothing written); every write under way runs to its end with its
    // read-back, and its attachment is recorded as usual. Says so at once
    // through stopSaid(), and again as each of those writes ends; emits
    // finished() once no job is left.
    void stop(int signalNumber);
    // Stops at once, whether stop() came first or not: every write under way
    // stops before its next command, the modem is read back and its
    // attachment recorded with what it holds; finished() follows once no job
    // is left.
    void stopNow(int signalNumber);

    // The attachments so far, as the totals count them.
    const AuditCounts &counts() const { return m_counts; }
    // Every attachment ended in success ("ok" or "already_held") or was
    // stopped before anything was written, and its line reached the trail.
    bool noneFailed() const { return m_noneFailed; }
    // The bench's exit code: PartialWrite when any attachment failed, else
    // the code of the signal it was stopped with when that stop left a
    // modem unwritten, else Success.
    int exitCode() const;

signals:
    // A line for the operator's output: a modem gone, a port set aside. Made
    // safe for a terminal already.
    void said(const QString &line);
    // A modem's verdict, a line like said()'s: the modem may be taken out
    // now.
    void verdictSaid(const QString &line);
    // Something that went wrong beside the modems, or that the operator
    // should know (the trail's file replaced under the bench): a diagnostic.
    void warned(const QString &text);
    // The stop under way, a line like said()'s: asked, or one of the writes
    // it waits for ended with more to come. writesLeft: the writes still
    // going to their end, which stopNow() would stop.
    void stopSaid(const QString &line, int writesLeft);
    // An attachment of an earlier run found begun and never ended when the
    // trail was opened, a line like said()'s: "interrompido: …".
    void abortedSaid(const QString &line);
    void finished();

private:
    // Working: provisioning the modem; Attached: its line written, the job
    // watching that it is still there; Aside: no modem answered, or the
    // entry is no port (a file, a terminal in use), or no thread could be
    // had for it: left alone until it goes.
    enum class State { Working, Attached, Aside };
    struct Port {
        QString name;
        State state = State::Working;
        // Shared by the attachment's started and finished lines.
        QString attachment;
        QDateTime started;
        QElapsedTimer clock;
        // Where the port sits and the adapter behind it, as the system
        // described them when the modem appeared.
        QString slot;
        std::optional<AuditAdapter> adapter;
        std::unique_ptr<PortJob> job;
        std::unique_ptr<QThread> thread;
    };

    void scan();
    void take(const QString &identity, const QString &name);
    // Leaves the entry alone until it goes, saying why.
    void setAside(const QString &identity, const QString &name, const QString &why);
    int jobsRunning() const;
    // Runs the port's job on its own thread: provisioning, then watching the
    // modem until it is gone.
    void runJob(const QString &identity, Port &port);
    void onJobDone(const QString &identity);
    // The modem is recognised: its start is kept, then the job goes on.
    void onRecognised(const QString &identity);
    // The store's attachments begun and never ended get their finished line.
    void closeUnfinished();
    void onProvisioned(const QString &identity, const JobOutcome &outcome);
    void record(const Port &port, const JobOutcome &outcome);
    // What the attachment's lines say of its start.
    AuditStart startOf(const Port &port) const;
    // Tells what the store said of a line: a note, or why it was not kept.
    void keep(const AuditStore::Kept &kept);
    // Emits finished() once stopping and no job runs.
    void finishIfIdle();
    // One of the writes the stop waits for has ended.
    void writeEnded(const QString &identity);

    WatchSetup m_setup;
    QTimer m_scanTimer;
    std::map<QString, Port> m_ports;
    std::unique_ptr<AuditStore> m_store;
    // The devices the jobs have open: one conversation per device.
    std::shared_ptr<class PortClaims> m_claims;
    AuditCounts m_counts;
    bool m_noneFailed = true;
    bool m_anyStoppedBeforeWrite = false;
    bool m_stopping = false;
    bool m_stoppingNow = false;
    int m_signal = 0;
    // The ports whose write runs to its end after stop().
    QSet<QString> m_writesLeft;
};

} // namespace cli
