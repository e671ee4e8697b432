#pragma once

// One modem's part of a command: open its port, wait until the modem
// answers the presence poll with its banner, then read, write and verify,
// or reset. It owns a modem session and an in-memory form, both made on the
// thread the job was moved to, so that several jobs run side by side, each
// on its own thread with its own event loop.

#include "cli/exitcodes.h"
#include "cli/profile.h"
#include "session/modemsession.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class MemoryForm;
class QTimer;

namespace cli
{

enum class Task { Read, Write, Reset };

struct JobRequest {
    Task task = Task::Read;
    QString port;
    // For a write: the values to send, as given. A setting left out keeps
    // the value the modem has, read from it before the send.
    GivenSettings given;
    // How long the modem may take to answer the presence poll.
    int timeoutMs = 10000;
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
    qint64 durationMs = 0;
};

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

signals:
    // What the job is doing: a phase, and within it step of steps (steps is
    // 0 for a phase without steps).
    void progress(const QString &phase, int step, int steps);
    void done();

private:
    enum class Phase { Opening, Waiting, ReadingCurrent, Sending, ReadingBack, Reading, Resetting };

    // Every call into the session goes through here, so that the job never
    // ends while the session is still inside one of its waits.
    void callSession(const std::function<void()> &call);
    void enterPhase(Phase phase);
    void onFinished(ModemSession::Operation op, bool success);
    void onRecognised();
    void onDeadline();
    void onLogLine(const QString &line);

    void beginTask();
    void afterRead();
    void send(const WireSettings &settings);
    void read(Phase phase);
    JobOutcome comparison() const;

    JobOutcome openFailure() const;
    JobOutcome sequenceFailure() const;
    void finish(JobOutcome outcome);
    void end();

    JobRequest m_request;
    JobOutcome m_outcome;
    QThread *m_home = nullptr;
    QElapsedTimer m_clock;

    std::unique_ptr<MemoryForm> m_form;
    std::unique_ptr<ModemSession> m_session;
    std::unique_ptr<QTimer> m_pollTimer;
    std::unique_ptr<QTimer> m_deadline;

    Phase m_phase = Phase::Opening;
    int m_step = 0;
    int m_depth = 0;
    bool m_ending = false;
    bool m_ended = false;
    // The values logged by the read under way.
    WireSettings m_read;
    WireSettings m_sent;
};

} // namespace cli
