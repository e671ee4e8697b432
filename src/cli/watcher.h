#pragma once

// The provisioning bench: ports looked at every second; each modem that
// appears is provisioned once, on a thread of its own, unless it already
// holds the profile, and its attachment is written to the audit trail; the
// port is taken again only once that modem is gone. A port that answered
// nothing is left alone until it goes and comes back.

#include "cli/audittrail.h"
#include "cli/portjob.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <map>
#include <memory>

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
};

class Watcher : public QObject
{
    Q_OBJECT
public:
    explicit Watcher(WatchSetup setup);
    ~Watcher() override;

    void start();
    // Takes no new modem, lets the jobs under way finish their commands, and
    // emits finished() once none is left.
    void stop(int signalNumber);

    // The attachments recorded so far, as the trail holds them.
    const AuditTrail &trail() const { return m_trail; }
    // Every attachment ended in success ("ok" or "already_held"), and its
    // line reached the trail.
    bool allSucceeded() const { return m_allSucceeded; }

signals:
    void finished();

private:
    // Working: provisioning the modem; Attached: its line written, the job
    // watching that it is still there; NotAModem: nothing answered, left
    // alone until the port goes.
    enum class State { Working, Attached, NotAModem };
    struct Port {
        QString name;
        State state = State::Working;
        QDateTime started;
        std::unique_ptr<PortJob> job;
        std::unique_ptr<QThread> thread;
    };

    void scan();
    void take(const QString &identity, const QString &name);
    // Runs the port's job on its own thread: provisioning, then watching the
    // modem until it is gone.
    void runJob(const QString &identity, Port &port);
    void onJobDone(const QString &identity);
    void onProvisioned(const QString &identity, const JobOutcome &outcome);
    void record(const Port &port, const JobOutcome &outcome);
    void say(const QString &line);
    // Emits finished() once stopping and no job runs.
    void finishIfIdle();

    WatchSetup m_setup;
    QTimer m_scanTimer;
    std::map<QString, Port> m_ports;
    AuditTrail m_trail;
    bool m_allSucceeded = true;
    bool m_stopping = false;
    int m_signal = 0;
};

} // namespace cli
