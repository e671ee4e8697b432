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
#include "station/labeldesk.h"
#include "station/slotstate.h"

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
    // An attachment whose unit has no label when its write ends is finished
    // as failed ("sem etiqueta"), whatever its modem got.
    bool requireLabel = false;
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
    // gets its finished line, "aborted", and is told by abortedSaid(); the
    // shift's counts are read from it.
    QString openTrail();
    // The outcomes of the shift's attachments: those of the trail's
    // finished lines after its last shift line (all of them when it has
    // none), as read when it was opened, and each attachment since (one
    // whose line could not be kept as the bench's error).
    const OutcomeCounts &shiftCounts() const { return m_shift; }
    // A new shift begins: its line is kept, and the counts start again from
    // zero (shiftCountsChanged()). Why it could not be kept, or an empty
    // string; the counts go on then.
    QString newShift();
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

    // A line typed or scanned at the bench: a unit's label, or a
    // correction ("2=ABC123"), which goes to an attachment by the rule of
    // station/labeldesk.h. Where it went, or why it was refused, is said
    // through said(); a label that changes is told by labelled().
    void giveLabel(const QString &line);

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
    // The shift's counts changed: an attachment ended, or a new shift began.
    void shiftCountsChanged(const cli::OutcomeCounts &counts);
    // The label of the attachment on port changed; number is the
    // attachment's as a correction names it, label empty where it has none
    // any more.
    void labelled(const QString &port, int number, const QString &label);
    // A slot's state changed: a modem put in, its job's phase or step, its
    // verdict, its taking out.
    void slotChanged(const cli::SlotState &state);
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
        // The attachment's number, as the labels know it.
        int number = 0;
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
    // Reads the store once opened: its attachments begun and never ended get
    // their finished line, and the shift's counts are taken.
    void readTrail();
    void onProvisioned(const QString &identity, const JobOutcome &outcome);
    void record(const QString &identity, const Port &port, const JobOutcome &outcome);
    // What the attachment's lines say of its start.
    AuditStart startOf(const Port &port) const;
    // Tells what the store said of a line: a note, or why it was not kept.
    void keep(const AuditStore::Kept &kept);
    // Says the port's slot is now of kind, at step of steps.
    void tellSlot(const QString &identity, const Port &port, SlotState::Kind kind,
                  const QString &reason = {}, int step = 0, int steps = 0, bool verdict = false);
    // Emits finished() once stopping and no job runs.
    void finishIfIdle();
    // One of the writes the stop waits for has ended.
    void writeEnded(const QString &identity);
    // What a line about attachment number says of it: "/dev/ttyUSB0 (nº 2"
    QString attachmentWords(int number) const;
    // Says where a label went, tells it by labelled(), and keeps a label
    // line for an attachment whose finished line is written already.
    void sayLabel(int number, const QString &words);
    void keepLabel(int number);

    WatchSetup m_setup;
    QTimer m_scanTimer;
    std::map<QString, Port> m_ports;
    std::unique_ptr<AuditStore> m_store;
    // The devices the jobs have open: one conversation per device.
    std::shared_ptr<class PortClaims> m_claims;
    AuditCounts m_counts;
    OutcomeCounts m_shift;
    bool m_noneFailed = true;
    bool m_anyStoppedBeforeWrite = false;
    bool m_stopping = false;
    bool m_stoppingNow = false;
    int m_signal = 0;
    // The ports whose write runs to its end after stop().
    QSet<QString> m_writesLeft;
    LabelDesk m_labels;
    // Each attachment's port and id by its number, also once it is gone.
    struct Numbered {
        QString port;
        QString attachment;
    };
    QHash<int, Numbered> m_numbered;
};

} // namespace cli
