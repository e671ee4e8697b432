#pragma once

// One modem's part of a command: open its port, wait until the modem
// answers the presence poll with its banner, then read, write and verify,
// or reset; on a bench, then watch the modem until it is gone. It owns a modem session and an
// in-memory form, both made on the thread the job was moved to, so that several jobs run side by
// side, each on its own thread with its own event loop.

#include "provisioning/exitcodes.h"
#include "profile/profile.h"
#include "session/modemsession.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class MemoryForm;
class QTimer;

namespace cli
{

enum class Task { Read, Write, Reset };

struct JobRequest {
    Task task = Task::Read;
    // The device's path, relative names resolved against the working
    // directory.
    QString port;
    // The port as the user typed it, for messages.
    QString typed;
    // For a write: the values to send, as given. A setting left out keeps
    // the value the modem has, read from it before the send.
    GivenSettings given;
    // How long the modem may take to answer the presence poll.
    int timeoutMs = 10000;
    // A write reads the modem first and sends commands only for the
    // settings whose value differs. With this set, a modem that already
    // holds every value ends as already held, with no report (a bench that
    // sees the same modem again); and a first read that cannot be had whole
    // fails the job, as one does where settings left out need the modem's
    // values. Otherwise, with every value given, such a read gives way to
    // sending every setting.
    bool skipWhenHeld = false;
    // For a write on a bench: once the verdict is in (told by provisioned()),
    // the job keeps the port and polls the modem until it is gone, its line
    // hung up or its name leading to another device, or no answer for this
    // long; done() follows then. Holding the port from the modem's
    // recognition on is what tells one modem from the next put in at once
    // under the same name. 0: the job ends with its verdict.
    int watchUntilGoneMs = 0;
    // The devices every job of the run has open, so that no two talk to one
    // device; none for a job on its own.
    std::shared_ptr<class PortClaims> claims;
    // The job talks only to the device its port's name led to when it
    // started (a bench, whose next modem under the name is another job's).
    bool pinnedToDevice = false;
    // A bench keeps each attachment's start before the modem is asked for
    // or sent a setting: once the modem is recognised the job says so
    // (modemRecognised()) and goes on only at goAhead(). A command on its
    // own and the window do not wait.
    bool awaitsGoAhead = false;
};

// What became of one setting of a write whose first command went out.
struct SettingReport {
    // AlreadyHeld: no command was due, the modem's first read showed the
    // value already there.
    enum class Sent { NotSent, Acknowledged, Refused, NoAnswer, AlreadyHeld };
    Setting setting = Setting::Dns;
    // The value written, in the modem's form.
    QString profile;
    // The whole value read back; unset when it could not be read.
    std::optional<QString> modem;
    Sent sent = Sent::NotSent;

    bool holdsProfile() const { return modem && *modem == profile; }
    // Some or all of the setting's command reached the port.
    bool commandWentOut() const { return sent != Sent::NotSent && sent != Sent::AlreadyHeld; }
};

struct JobOutcome {
    int exitCode = Unexpected;
    // Empty on success.
    QString error;
    // What the user can try; may be empty.
    QString hint;
    // One line per refused value or per setting the modem did not take.
    QStringList details;
    // A read: the modem's settings. A write: the settings sent.
    WireSettings settings;
    // A write whose first command went out: per setting, what was sent and
    // what the modem holds now. Empty otherwise.
    QList<SettingReport> report;
    // A partial write: the code of what stopped it (a refusal, silence, an
    // interruption, ...); 0 otherwise.
    int causeCode = 0;
    // What the job was doing when the program was asked to end ("enviando
    // 3/7"); empty when it was not interrupted or had ended already.
    QString stoppedDuring;
    qint64 durationMs = 0;
    // A write that found the modem holding its values already: nothing was
    // sent.
    bool alreadyHeld = false;
    // A write: what the modem held before it, once read; unset otherwise.
    std::optional<WireSettings> before;
    // The modem answered the presence poll with its banner.
    bool recognised = false;
};

// The phases of a job, in the order a write goes through them: the port
// opened, the modem awaited, its settings read, the commands sent, the
// settings read back; a read's and a reset's own; and, on a bench, the
// modem watched until it is gone.
enum class JobPhase {
    Opening,
    Waiting,
    ReadingCurrent,
    Sending,
    ReadingBack,
    Reading,
    Resetting,
    Watching
};

// How many ports a run or a bench works at once, each on its thread; the
// others wait their turn.
constexpr size_t PortsAtOnce = 64;

// An outcome that failed with exitCode, error and hint.
JobOutcome Failure(int exitCode, const QString &error, const QString &hint = {});
// A modem's reply as it can be shown on one line.
QString ShownReply(const QString &reply);

class PortJob : public QObject
{
    Q_OBJECT
public:
    explicit PortJob(JobRequest request);
    ~PortJob() override;

    const JobRequest &request() const { return m_request; }
    // Complete once done() was emitted; the job then lives on the thread
    // that made it again.
    const JobOutcome &outcome() const { return m_outcome; }

    // Runs the job on the thread the job lives on now.
    Q_INVOKABLE void start();
    // The job ends without being started, its port untouched: exitCode is
    // an interruption's (128 plus the signal's number), or Unexpected when
    // no thread could be had for it.
    void endUnstarted(int exitCode);

    // The program was asked to end (signalNumber: SIGINT, SIGTERM, ...).
    // Safe from any thread. The job never cuts a command: it finishes the
    // one being written, sends no further setting, reads the modem back
    // when a setting was written and reports; before any write it ends at
    // once.
    void interrupt(int signalNumber);
    // A bench that closes (signalNumber: what asked it to). Safe from any
    // thread. A write under way (its first command about to go out, or out)
    // runs to its end with its read-back and verdict, and true is returned;
    // the job then ends with that verdict instead of watching the modem.
    // Otherwise the job ends before its next command, as interrupt() has it,
    // a read of the modem's current values included, and never begins its
    // write: false. interrupt() may follow, to stop the write under way too.
    bool windDown(int signalNumber);
    // With awaitsGoAhead: the station has kept the attachment's start, and
    // the job may read and write the modem. Called on the job's thread (a
    // queued call); once the job has ended, or before modemRecognised(), it
    // does nothing.
    Q_INVOKABLE void goAhead();

    // The program was asked to end a second time. Safe from any thread. The
    // job stops where it is, a command possibly half-sent, and ends at once
    // with what it knows: a write whose command went out is reported as
    // such, the values it could not read back as unknown.
    void hurry();

signals:
    // What the job is doing: a phase, and within it step of steps (steps is
    // 0 for a phase without steps).
    void progress(const QString &phase, int step, int steps);
    // With awaitsGoAhead: the modem answered with its banner, and the job
    // waits for goAhead() before its first command.
    void modemRecognised();
    // The same, the phase as a value rather than words: for a front end that
    // shows it its own way.
    void phaseStepped(cli::JobPhase phase, int step, int steps);
    // A write with watchUntilGoneMs: its verdict, the job going on to watch
    // the modem.
    void provisioned(const cli::JobOutcome &outcome);
    void done();

private:
    using Phase = JobPhase;

    void enterPhase(Phase phase);
    bool reading() const;
    void onSettingRead(Setting setting, const QString &reply);
    void onSettingWritten(Setting setting, const QString &reply);
    // The modem answered setting's command with reply, but did not take it.
    JobOutcome refusal(Setting setting, const QString &reply) const;
    // One more setting read or written.
    void stepDone();
    void onFinished(const Outcome &outcome);
    void onRecognised();
    void onDeadline();
    // While watching, on every tick: a port that hung up or closed under the
    // session, or whose name now leads to another device, means the modem
    // went, even if another comes back at once.
    void checkStillThere();
    // After a write's verdict, on a bench: told, then watched until gone.
    bool watchesAfter(const JobOutcome &outcome) const;
    void watchUntilGone(JobOutcome verdict);
    void onInterrupted();
    void onHurried();
    // The outcome of a job stopped where it is.
    JobOutcome cutShort();
    void onSendEnded(const Outcome &outcome);

    void beginTask();
    void afterRead();
    // Sends the commands of only's settings; settings holds every value of
    // the write, those left out the modem has already.
    void send(const WireSettings &settings, const QList<Setting> &only);
    // After a first read that could not be had whole: whether the write
    // goes on with every command, as it does without that read.
    bool mayFallBack() const;
    void fallBack(const QString &why);
    // How many steps the phase under way takes.
    int stepCount() const;
    void read(Phase phase);
    // Lets the end of an earlier report or reply arrive and drops it, so
    // that it cannot be taken for the next command's reply; then goes on
    // with next.
    void settleThen(std::function<void()> next);
    void onSettled();
    bool anyCommandSent() const;
    QList<SettingReport> settingReport() const;
    // The outcome of a write whose first command went out, from what the
    // modem holds; readFailure: why the read-back stopped, if it did.
    JobOutcome writeVerdict(const std::optional<JobOutcome> &readFailure) const;

    // Another program's lock on the port, found before it is opened.
    std::optional<JobOutcome> heldByAnother() const;
    JobOutcome openFailure() const;
    QString currentActivity() const;
    // What to do about settings the modem's current values make invalid.
    QString refusedValueHint() const;
    // Why a sequence failed, from its outcome.
    JobOutcome sequenceFailure(const Outcome &outcome) const;
    // The hint for a port that is gone, with the advice about brltty only
    // where brltty can have taken it.
    QString goneHint(const QString &hint) const;
    JobOutcome silenceAtDeadline() const;
    JobOutcome interrupted() const;
    bool isInterrupted() const { return m_signal.load() != 0; }
    // What every outcome carries besides its verdict.
    void complete(JobOutcome &outcome) const;
    void finish(JobOutcome outcome);
    void end();

    JobRequest m_request;
    JobOutcome m_outcome;
    QThread *m_home = nullptr;
    QElapsedTimer m_clock;

    std::unique_ptr<MemoryForm> m_form;
    std::unique_ptr<ModemSession> m_session;
    std::unique_ptr<QTimer> m_deadline;

    Phase m_phase = Phase::Opening;
    int m_step = 0;
    bool m_ending = false;
    bool m_ended = false;
    // The whole values of the read under way, as far as it got.
    WireSettings m_read;
    // A reply of that read that was a refusal.
    QString m_readRefusal;
    // A reply of that read that gave no value for its setting.
    QString m_readUnknown;
    WireSettings m_sent;
    // The settings whose command the send takes, in its order.
    QList<Setting> m_toSend;
    // Why the first read gave way to sending everything, once it has.
    QString m_fellBack;
    QMap<Setting, SettingReport::Sent> m_sendState;
    // Why the send stopped before its end, once it has.
    std::optional<JobOutcome> m_sendFailure;
    // What follows the settling under way.
    std::function<void()> m_afterSettle;
    // Something came back to a presence poll, though never the banner.
    bool m_heardWhileWaiting = false;
    QString m_stoppedDuring;
    // The device the port's name led to when the job started, and when it
    // appeared.
    QString m_device;
    std::optional<qint64> m_deviceAppearedMs;
    // The modem answered the presence poll with its banner.
    bool m_recognised = false;
    // Recognised, waiting for the station's goAhead().
    bool m_awaitingGoAhead = false;
    // What the modem held before a write, once read.
    std::optional<WireSettings> m_before;
    std::atomic<int> m_signal{0};
    // Asked to end a second time: the port is let go without waiting.
    bool m_hurried = false;
    // Whether the write may begin, has begun or has ended; a bench that
    // closes shuts it before it begins. Changed from any thread.
    enum class WriteGate { Open, Begun, Ended, Shut };
    std::atomic<WriteGate> m_writeGate{WriteGate::Open};
    // The bench is closing: what asked it to, once it has.
    std::atomic<int> m_windDownSignal{0};
    // The send's setting whose step has begun, its command possibly on the
    // wire.
    std::optional<Setting> m_sending;
};

} // namespace cli

Q_DECLARE_METATYPE(cli::JobOutcome)
