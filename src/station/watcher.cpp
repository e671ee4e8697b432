#include "station/watcher.h"

#include "link/portslot.h"
#include "provisioning/exitcodes.h"
#include "provisioning/portlisting.h"
#include "provisioning/portclaims.h"
#include "provisioning/settingreport.h"
#include "provisioning/terminalguard.h"
#include "station/auditfilter.h"
#include "station/portpatterns.h"
#include "text/duration.h"
#include "text/modemtext.h"

#include <QHash>
#include <QSet>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <vector>

namespace cli
{

namespace
{

// How often the ports are looked at again.
constexpr int kScanIntervalMs = 1000;
// How long an attached modem may leave its polls unanswered before it
// counts as gone: several polls, so that one slow reply is no unplugging.
constexpr int kGoneAfterSilenceMs = 5000;

// A job that found no modem to talk to: the port is no modem, or not one
// that answers, or another program holds it; nothing was sent but polls.
bool FoundNoModem(const JobOutcome &outcome)
{
    return !outcome.recognised && !IsInterrupted(outcome.exitCode);
}

// Why the port found no modem: silence, or what kept the tool from it (a
// port in use says so, and is no silent modem).
QString NoModemReason(const JobOutcome &outcome)
{
    if (outcome.exitCode == NoAnswer)
        return QStringLiteral("nenhum modem respondeu (") + outcome.error + QStringLiteral(")");
    return outcome.error;
}

// What the modem holds after the job, where it is known whole.
std::optional<WireSettings> HeldAfter(const JobOutcome &outcome)
{
    if (outcome.exitCode == Success)
        return outcome.settings;
    if (outcome.report.isEmpty())
        return outcome.before;
    WireSettings held;
    for (const SettingReport &line : outcome.report) {
        if (!line.modem)
            return std::nullopt;
        held.insert(line.setting, *line.modem);
    }
    return held;
}

// A started line read back, as the start of its aborted finished line.
AuditStart StartOf(const AuditEntry &entry)
{
    AuditStart start;
    start.attachment = entry.attachment;
    // A time as the bench writes it; one edited into no time stays none.
    start.started = AuditEntryTime(entry.started).value_or(QDateTime());
    start.port = entry.port;
    start.host = entry.host;
    start.station = entry.station.value_or(QString());
    start.operatorName = entry.operatorName;
    start.version = entry.version;
    start.slot = entry.slot;
    const AuditAdapter &adapter = entry.adapter;
    if (!adapter.vendorId.isEmpty() || !adapter.productId.isEmpty() ||
        !adapter.serialNumber.isEmpty() || !adapter.manufacturer.isEmpty() ||
        !adapter.description.isEmpty())
        start.adapter = adapter;
    start.profileName = entry.profileName;
    start.profileSha256 = entry.profileSha256;
    start.label = entry.label;
    return start;
}

// "interrompido: /dev/ttyUSB0 (etiqueta A-17) começou às 14:02:11 e não
// terminou (…)": the slot where there is one, else the port; the start in
// local time, with its day when it was not today.
QString AbortedLine(const AuditEntry &entry)
{
    QString line = QStringLiteral("interrompido: ") +
                   TerminalSafe(entry.slot.isEmpty() ? entry.port : entry.slot);
    if (entry.label)
        line += QStringLiteral(" (etiqueta ") + TerminalSafe(*entry.label) + QStringLiteral(")");
    if (const std::optional<QDateTime> started = AuditEntryTime(entry.started)) {
        const QDateTime local = started->toLocalTime();
        line += QStringLiteral(" começou ");
        if (local.date() != QDate::currentDate())
            line += QStringLiteral("em ") + local.toString(QStringLiteral("yyyy-MM-dd")) +
                    QStringLiteral(" ");
        line += QStringLiteral("às ") + local.toString(QStringLiteral("HH:mm:ss"));
    } else {
        line += QStringLiteral(" começou (em hora ilegível: ") + TerminalSafe(entry.started) +
                QStringLiteral(")");
    }
    return line + QStringLiteral(" e não terminou (queda de energia ou falha); o modem pode estar "
                                 "gravado em parte");
}

QString ResultLine(const QString &port, const JobOutcome &outcome)
{
    if (outcome.alreadyHeld)
        return port + QStringLiteral(": já estava com o perfil, nada gravado (") +
               Duration(outcome.durationMs) + QStringLiteral(")");
    if (outcome.exitCode == Success)
        return port + QStringLiteral(": gravado e conferido (") + Duration(outcome.durationMs) +
               QStringLiteral(")");
    return port + QStringLiteral(": falhou (") + QString::number(outcome.exitCode) +
           QStringLiteral("): ") + outcome.error;
}

} // namespace

Watcher::Watcher(WatchSetup setup, std::unique_ptr<AuditStore> store)
    : m_setup(std::move(setup)), m_store(std::move(store)), m_claims(std::make_shared<PortClaims>())
{
    m_scanTimer.setInterval(kScanIntervalMs);
    connect(&m_scanTimer, &QTimer::timeout, this, &Watcher::scan);
}

Watcher::~Watcher()
{
    for (auto &[identity, port] : m_ports) {
        if (port.thread) {
            port.thread->quit();
            port.thread->wait();
        }
    }
}

QString Watcher::openTrail()
{
    if (const QString error = m_store->open(); !error.isEmpty())
        return error;
    closeUnfinished();
    return {};
}

void Watcher::closeUnfinished()
{
    if (const QString why = m_store->openToRead(); !why.isEmpty()) {
        emit warned(QStringLiteral("não foi possível ler o registro ") +
                    TerminalSafe(m_setup.auditPath) + QStringLiteral(": ") + why);
        return;
    }
    // The started lines in the store's order, each until its finished line
    // is found.
    std::vector<AuditEntry> started;
    QHash<QString, size_t> open;
    m_store->readLines([&](const AuditEntry &entry) {
        if (entry.attachment.isEmpty())
            return;
        if (entry.kind == AuditKind::Started) {
            open.insert(entry.attachment, started.size());
            started.push_back(entry);
        } else if (entry.kind == AuditKind::Finished) {
            open.remove(entry.attachment);
        }
    });
    QList<size_t> unfinished = open.values();
    std::sort(unfinished.begin(), unfinished.end());
    for (const size_t index : std::as_const(unfinished)) {
        const AuditEntry &entry = started.at(index);
        const AuditStore::Kept kept = m_store->append(AbortedRecord(StartOf(entry)));
        emit abortedSaid(AbortedLine(entry));
        keep(kept);
    }
}

void Watcher::start()
{
    scan();
    m_scanTimer.start();
}

void Watcher::stop(int signalNumber)
{
    if (m_stopping)
        return;
    m_stopping = true;
    m_signal = signalNumber;
    m_scanTimer.stop();
    for (auto &[identity, port] : m_ports) {
        if (!port.job)
            continue;
        // An attached modem's job only watches it: it ends.
        if (port.state == State::Working && port.job->windDown(signalNumber))
            m_writesLeft.insert(identity);
        else if (port.state != State::Working)
            port.job->interrupt(signalNumber);
    }
    const qsizetype left = m_writesLeft.size();
    // Stopped at once, the writes do not go to their end: stopNow() says so.
    if (m_stoppingNow) {
        finishIfIdle();
        return;
    }
    QString line = QStringLiteral("parando: nenhum modem novo; ");
    if (left == 0)
        line += QStringLiteral("nenhuma gravação em andamento");
    else if (left == 1)
        line += QStringLiteral("1 gravação em andamento vai até o fim");
    else
        line += QString::number(left) + QStringLiteral(" gravações em andamento vão até o fim");
    emit stopSaid(line, int(left));
    finishIfIdle();
}

void Watcher::stopNow(int signalNumber)
{
    if (m_stoppingNow)
        return;
    m_stoppingNow = true;
    stop(signalNumber);
    if (m_writesLeft.isEmpty())
        return;
    emit said(QStringLiteral("parando já: ") +
              (m_writesLeft.size() == 1 ? QStringLiteral("a gravação em andamento para")
                                        : QStringLiteral("as gravações em andamento param")) +
              QStringLiteral(" antes do próximo comando, e o modem é lido de volta"));
    for (const QString &identity : std::as_const(m_writesLeft))
        if (const auto it = m_ports.find(identity); it != m_ports.end() && it->second.job)
            it->second.job->interrupt(m_signal);
}

int Watcher::exitCode() const
{
    if (!m_noneFailed)
        return PartialWrite;
    // A shift ended with every modem finished is a success; the signal's
    // code says that a modem was stopped before its write, holding what it
    // held.
    return m_signal != 0 && m_anyStoppedBeforeWrite ? InterruptedBase + m_signal : Success;
}

void Watcher::writeEnded(const QString &identity)
{
    if (!m_writesLeft.remove(identity) || m_writesLeft.isEmpty() || m_stoppingNow)
        return;
    const qsizetype left = m_writesLeft.size();
    emit stopSaid(QStringLiteral("parando: ainda ") +
                      (left == 1
                           ? QStringLiteral("1 gravação em andamento")
                           : QString::number(left) + QStringLiteral(" gravações em andamento")),
                  int(left));
}

int Watcher::jobsRunning() const
{
    int running = 0;
    for (const auto &[identity, port] : m_ports)
        if (port.job)
            ++running;
    return running;
}

void Watcher::setAside(const QString &identity, const QString &name, const QString &why)
{
    Port &port = m_ports[identity];
    port.name = name;
    port.state = State::Aside;
    if (!why.isEmpty())
        emit said(TerminalSafe(why) + QStringLiteral("; a porta fica de lado até reaparecer"));
}

void Watcher::scan()
{
    const QMap<QString, QString> present = PresentPorts(m_setup.patterns);
    // A port that was no modem is tried again when it comes back. An
    // attached modem's own job tells when it is gone.
    for (auto it = m_ports.begin(); it != m_ports.end();) {
        if (it->second.state == State::Aside && !present.contains(it->first))
            it = m_ports.erase(it);
        else
            ++it;
    }
    // A name still held by a modem's job (its link now leading to another
    // device) waits until that job has seen its modem go.
    QSet<QString> held;
    for (const auto &[identity, port] : m_ports)
        held.insert(port.name);
    // A bounded number of ports is worked at once; the others are taken at
    // a later look, once a modem has gone.
    int running = jobsRunning();
    for (auto it = present.cbegin(); it != present.cend(); ++it) {
        if (m_ports.count(it.key()) != 0 || held.contains(it.value()))
            continue;
        // What can be no modem's port gets no thread: a look is enough. A
        // pattern may match many files, which are passed over in silence; a
        // terminal in use is named, since it looks like a port.
        if (!NotASerialDevice(it.value()).isEmpty()) {
            setAside(it.key(), it.value(), QString());
            continue;
        }
        if (const QString why = TerminalInUse(it.value()); !why.isEmpty()) {
            setAside(it.key(), it.value(), why);
            continue;
        }
        if (running >= int(PortsAtOnce))
            continue;
        take(it.key(), it.value());
        if (m_ports.count(it.key()) != 0 && m_ports.at(it.key()).job)
            ++running;
    }
}

void Watcher::take(const QString &identity, const QString &name)
{
    Port &port = m_ports[identity];
    port.name = name;
    port.state = State::Working;
    port.attachment = NewRecordId();
    port.started = QDateTime::currentDateTimeUtc();
    port.clock.start();
    // Looked up now, while the device is surely there: by the time its
    // record is written the modem may be gone.
    port.slot = PhysicalSlot(name);
    port.adapter.reset();
    if (const std::optional<ListedPort> adapter = UsbAdapterOf(name))
        port.adapter = AuditAdapter{adapter->vendorId, adapter->productId, adapter->serialNumber,
                                    adapter->manufacturer, adapter->description};
    runJob(identity, port);
}

void Watcher::runJob(const QString &identity, Port &port)
{
    JobRequest request;
    request.task = Task::Write;
    request.port = port.name;
    request.typed = port.name;
    request.given = m_setup.given;
    request.timeoutMs = m_setup.timeoutMs;
    request.skipWhenHeld = true;
    // Until the modem goes, the port is watched, not provisioned again.
    request.watchUntilGoneMs = kGoneAfterSilenceMs;
    request.claims = m_claims;
    request.pinnedToDevice = true;
    // The attachment's start is kept before the modem's first command.
    request.awaitsGoAhead = true;
    port.job = std::make_unique<PortJob>(request);
    port.thread = std::make_unique<QThread>();
    port.thread->start();
    if (!port.thread->isRunning()) {
        // The system would not give a thread (a process limit): this port's
        // error, told once, and the rest of the bench goes on.
        port.job->endUnstarted(Unexpected);
        const QString why = TerminalSafe(port.name) + QStringLiteral(": ") +
                            port.job->outcome().error + QStringLiteral(" (") +
                            port.job->outcome().hint + QStringLiteral(")");
        port.job.reset();
        port.thread.reset();
        setAside(identity, port.name, why);
        return;
    }
    connect(port.job.get(), &PortJob::provisioned, this,
            [this, identity](const JobOutcome &outcome) { onProvisioned(identity, outcome); });
    connect(port.job.get(), &PortJob::done, this, [this, identity] { onJobDone(identity); });
    connect(port.job.get(), &PortJob::modemRecognised, this,
            [this, identity] { onRecognised(identity); });
    port.job->moveToThread(port.thread.get());
    QMetaObject::invokeMethod(port.job.get(), &PortJob::start, Qt::QueuedConnection);
}

void Watcher::onJobDone(const QString &identity)
{
    const auto it = m_ports.find(identity);
    if (it == m_ports.end())
        return;
    Port &port = it->second;
    port.thread->quit();
    port.thread->wait();
    port.thread.reset();
    const JobOutcome outcome = port.job->outcome();
    port.job.reset();

    if (port.state == State::Attached) {
        // The modem is gone: the port is free for the next one.
        if (!m_stopping)
            emit said(TerminalSafe(port.name) + QStringLiteral(": modem retirado"));
        m_ports.erase(it);
    } else if (FoundNoModem(outcome)) {
        port.state = State::Aside;
        emit said(TerminalSafe(port.name) + QStringLiteral(": ") + NoModemReason(outcome) +
                  QStringLiteral("; a porta fica de lado até reaparecer"));
    } else {
        // Ended without watching the modem: interrupted on the way, or its
        // write ended as the bench closes.
        record(port, outcome);
        m_ports.erase(it);
        writeEnded(identity);
    }
    finishIfIdle();
}

void Watcher::onRecognised(const QString &identity)
{
    const auto it = m_ports.find(identity);
    if (it == m_ports.end() || !it->second.job)
        return;
    const Port &port = it->second;
    // A start that could not be kept is told; the modem is provisioned all
    // the same, as one whose finished line cannot be kept is, and its end
    // decides how it counts.
    keep(m_store->appendStarted(startOf(port)));
    QMetaObject::invokeMethod(port.job.get(), &PortJob::goAhead, Qt::QueuedConnection);
}

AuditStart Watcher::startOf(const Port &port) const
{
    AuditStart start;
    start.attachment = port.attachment;
    start.started = port.started;
    start.port = port.name;
    start.host = QSysInfo::machineHostName();
    start.station = m_setup.station;
    start.operatorName = m_setup.operatorName;
    start.version = m_setup.version;
    start.slot = port.slot;
    start.adapter = port.adapter;
    start.profileName = m_setup.profileName;
    start.profileSha256 = m_setup.profileSha256;
    return start;
}

void Watcher::keep(const AuditStore::Kept &kept)
{
    if (!kept.note.isEmpty())
        emit warned(kept.note);
    if (!kept.error.isEmpty())
        emit warned(QStringLiteral("não foi possível gravar o registro ") +
                    TerminalSafe(m_setup.auditPath) + QStringLiteral(": ") + kept.error);
}

void Watcher::onProvisioned(const QString &identity, const JobOutcome &outcome)
{
    const auto it = m_ports.find(identity);
    if (it == m_ports.end())
        return;
    record(it->second, outcome);
    it->second.state = State::Attached;
    writeEnded(identity);
}

void Watcher::record(const Port &port, const JobOutcome &outcome)
{
    AuditRecord record = FinishedRecord(startOf(port));
    record.ended = QDateTime::currentDateTimeUtc();
    // The wall clock may be stepped meanwhile; the length comes from a
    // clock that only goes forward.
    record.durationMs = port.clock.elapsed();
    record.before = outcome.before;
    record.after = HeldAfter(outcome);
    record.result =
        outcome.alreadyHeld ? QStringLiteral("already_held") : ResultName(outcome.exitCode);
    record.exitCode = outcome.exitCode;
    record.error = outcome.error;
    // A port unavailable once its modem was recognised went away under the
    // bench; before, the bench could not open it.
    const OutcomeCause cause =
        outcome.exitCode != PortUnavailable ? OutcomeCause::Unknown
        : outcome.recognised               ? OutcomeCause::PortLost
                                           : OutcomeCause::PortNotOpened;
    record.outcome = OutcomeOf(record.result, record.exitCode, cause);
    // As provision's JSON line has it: whenever a command of the write went
    // out, the verdict alone (a refusal, a port gone) cannot say what the
    // modem was left with.
    if (!outcome.report.isEmpty())
        record.settings = ReportJson(outcome.report);

    const AuditStore::Kept kept = m_store->append(record);
    const QString &failure = kept.error;
    if (!kept.note.isEmpty())
        emit warned(kept.note);
    // A modem stopped before its write holds what it held: the bench's
    // interruption, no failure.
    if ((outcome.exitCode != Success && !IsInterrupted(outcome.exitCode)) || !failure.isEmpty())
        m_noneFailed = false;
    if (IsInterrupted(outcome.exitCode))
        m_anyStoppedBeforeWrite = true;
    // An attachment whose line is not in the trail is no success.
    m_counts.count(record, failure.isEmpty());

    emit verdictSaid(TerminalSafe(ResultLine(port.name, outcome)));
    if (!failure.isEmpty())
        emit warned(QStringLiteral("não foi possível gravar o registro ") +
                    TerminalSafe(m_setup.auditPath) + QStringLiteral(": ") + failure);
}

void Watcher::finishIfIdle()
{
    if (!m_stopping)
        return;
    for (const auto &[identity, port] : m_ports)
        if (port.job)
            return;
    emit finished();
}

} // namespace cli
