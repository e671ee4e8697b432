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

// A label as a line about it shows it: escaped, and cut where it is longer
// than a label may be.
QString ShownLabel(const QString &label)
{
    const QString shown = EscapeControls(label.left(kLabelMaxLength));
    return label.size() > kLabelMaxLength ? shown + QStringLiteral("…") : shown;
}

// "3ª tentativa" from the second attempt on; empty for the first.
QString AttemptWords(int attempt)
{
    return attempt >= 2 ? QString::number(attempt) + QStringLiteral("ª tentativa") : QString();
}

QString ResultLine(const QString &port, const JobOutcome &outcome, const AuditRecord &record)
{
    QString line;
    if (record.result == QLatin1String(kNoLabelResult))
        line = port + QStringLiteral(": falhou: sem etiqueta (") +
               (outcome.alreadyHeld ? QStringLiteral("o modem já estava com o perfil")
                                    : QStringLiteral("o modem ficou gravado e conferido")) +
               QStringLiteral("; leia a etiqueta e ligue-o de novo)");
    else
        line = ResultLine(port, outcome);
    if (record.label) {
        line += QStringLiteral("; etiqueta ") + ShownLabel(*record.label);
        if (const QString attempt = AttemptWords(record.attempt.value_or(0)); !attempt.isEmpty())
            line += QStringLiteral(", ") + attempt;
    }
    return line;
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
            // A job still under way (a window closed with the station
            // running) lives on its thread: it is deleted there, as the
            // thread ends, never from here.
            if (port.job)
                port.job.release()->deleteLater();
            port.thread->quit();
            port.thread->wait();
        }
    }
}

QString Watcher::openTrail()
{
    if (const QString error = m_store->open(); !error.isEmpty())
        return error;
    readTrail();
    return {};
}

QString Watcher::newShift()
{
    AuditShift shift;
    shift.at = QDateTime::currentDateTimeUtc();
    shift.station = m_setup.station;
    shift.operatorName = m_setup.operatorName;
    const AuditStore::Kept kept = m_store->appendShift(shift);
    if (!kept.note.isEmpty())
        emit warned(kept.note);
    if (!kept.error.isEmpty())
        return kept.error;
    m_shift = {};
    emit shiftCountsChanged(m_shift);
    return {};
}

void Watcher::readTrail()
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
    m_shift = {};
    // The attempts per label so far, for this bench's to follow on.
    TrailAttempts attempts;
    m_store->readLines([&](const AuditEntry &entry) {
        if (entry.kind == AuditKind::Shift) {
            m_shift = {};
        } else if (entry.kind == AuditKind::Finished) {
            m_shift.count(entry.outcome);
            attempts.finished(entry.attachment, entry.label);
        } else if (entry.kind == AuditKind::Label) {
            attempts.relabelled(entry.attachment, entry.label);
        }
        if (entry.attachment.isEmpty())
            return;
        if (entry.kind == AuditKind::Started) {
            open.insert(entry.attachment, started.size());
            started.push_back(entry);
        } else if (entry.kind == AuditKind::Finished) {
            open.remove(entry.attachment);
        }
    });
    QHash<QString, int> perLabel = attempts.perLabel();
    QList<size_t> unfinished = open.values();
    std::sort(unfinished.begin(), unfinished.end());
    for (const size_t index : std::as_const(unfinished)) {
        const AuditEntry &entry = started.at(index);
        AuditRecord aborted = AbortedRecord(StartOf(entry));
        if (aborted.label)
            aborted.attempt = ++perLabel[*aborted.label];
        const AuditStore::Kept kept = m_store->append(aborted);
        emit abortedSaid(AbortedLine(entry));
        keep(kept);
        if (kept.error.isEmpty())
            m_shift.count(AttachmentOutcome::Aborted);
    }
    for (auto it = perLabel.cbegin(); it != perLabel.cend(); ++it)
        m_labels.countEarlier(it.key(), it.value());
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
    tellSlot(identity, port, SlotState::Kind::Waiting);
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
        tellSlot(identity, port, SlotState::Kind::BenchError, port.job->outcome().error);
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
    connect(port.job.get(), &PortJob::phaseStepped, this,
            [this, identity](JobPhase phase, int step, int steps) {
                const auto it = m_ports.find(identity);
                const std::optional<SlotState::Kind> kind = SlotKindOf(phase);
                if (it != m_ports.end() && it->second.state == State::Working && kind)
                    tellSlot(identity, it->second, *kind, {}, step, steps);
            });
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
        // A shift's end lets the modems go, but leaves them in place.
        if (!m_stopping) {
            emit said(TerminalSafe(port.name) + QStringLiteral(": modem retirado"));
            tellSlot(identity, port, SlotState::Kind::Removed);
        }
        m_labels.leave(port.number);
        m_ports.erase(it);
    } else if (FoundNoModem(outcome)) {
        port.state = State::Aside;
        emit said(TerminalSafe(port.name) + QStringLiteral(": ") + NoModemReason(outcome) +
                  QStringLiteral("; a porta fica de lado até reaparecer"));
        tellSlot(identity, port, SlotState::Kind::Waiting, NoModemReason(outcome));
    } else {
        // Ended without watching the modem: interrupted on the way, or its
        // write ended as the bench closes.
        record(identity, port, outcome);
        m_labels.leave(port.number);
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
    Port &port = it->second;
    // A recognised modem is an attachment the labels know: the oldest label
    // waiting goes to it.
    const LabelDesk::Attached attached = m_labels.attach();
    port.number = attached.number;
    m_numbered.insert(port.number, {port.name, port.attachment});
    if (attached.label)
        sayLabel(port.number, QStringLiteral("etiqueta ") + ShownLabel(*attached.label) +
                                  QStringLiteral(" → ") + attachmentWords(port.number) +
                                  QStringLiteral(", esperava o próximo modem; para corrigir: ") +
                                  QString::number(port.number) + QStringLiteral("=ETIQUETA)"));
    // A start that could not be kept is told; the modem is provisioned all
    // the same, as one whose finished line cannot be kept is, and its end
    // decides how it counts.
    AuditStart start = startOf(port);
    start.label = m_labels.label(port.number);
    keep(m_store->appendStarted(start));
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
    record(identity, it->second, outcome);
    it->second.state = State::Attached;
    writeEnded(identity);
}

void Watcher::tellSlot(const QString &identity, const Port &port, SlotState::Kind kind,
                       const QString &reason, int step, int steps, bool verdict)
{
    SlotState state;
    state.identity = identity;
    state.port = port.name;
    state.slot = port.slot;
    state.kind = kind;
    state.step = step;
    state.steps = steps;
    state.reason = reason;
    state.label = m_labels.label(port.number);
    state.elapsedMs = port.clock.isValid() ? port.clock.elapsed() : 0;
    state.verdict = verdict;
    emit slotChanged(state);
}

void Watcher::record(const QString &identity, const Port &port, const JobOutcome &outcome)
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
    record.label = m_labels.label(port.number);
    // The unit's label is what ties the record to it: where one is
    // required, a write without it is no success, whatever the modem holds.
    if (m_setup.requireLabel && !record.label &&
        (record.result == u"ok" || record.result == u"already_held")) {
        record.result = QLatin1String(kNoLabelResult);
        record.error = QStringLiteral("sem etiqueta");
    }
    if (const int attempt = m_labels.finish(port.number); attempt > 0)
        record.attempt = attempt;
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
    if ((outcome.exitCode != Success && !IsInterrupted(outcome.exitCode)) || !failure.isEmpty() ||
        record.result == QLatin1String(kNoLabelResult))
        m_noneFailed = false;
    if (IsInterrupted(outcome.exitCode))
        m_anyStoppedBeforeWrite = true;
    // An attachment whose line is not in the trail is no success.
    m_counts.count(record, failure.isEmpty());
    m_shift.count(failure.isEmpty() ? record.outcome : AttachmentOutcome::Error);
    emit shiftCountsChanged(m_shift);

    const SlotState::Kind verdict = VerdictKind(record.outcome, failure.isEmpty());
    tellSlot(identity, port, verdict,
             verdict == SlotState::Kind::Passed ? QString()
             : failure.isEmpty()               ? record.error
                                               : QStringLiteral("registro não gravado: ") + failure,
             0, 0, true);
    emit verdictSaid(TerminalSafe(ResultLine(port.name, outcome, record)));
    if (!failure.isEmpty())
        emit warned(QStringLiteral("não foi possível gravar o registro ") +
                    TerminalSafe(m_setup.auditPath) + QStringLiteral(": ") + failure);
}

void Watcher::giveLabel(const QString &line)
{
    const LabelDesk::Answer answer = m_labels.give(line);
    const QString label = ShownLabel(answer.label);
    const QString number = QString::number(answer.number);
    switch (answer.verdict) {
    case LabelDesk::Verdict::Ignored:
        return;
    case LabelDesk::Verdict::Refused:
        emit said(QStringLiteral("etiqueta recusada (\"") + label + QStringLiteral("\"): ") +
                  answer.reason +
                  (answer.number != 0 && m_numbered.contains(answer.number)
                       ? QStringLiteral(" (") + TerminalSafe(m_numbered.value(answer.number).port) +
                             QStringLiteral(")")
                       : QString()));
        return;
    case LabelDesk::Verdict::Waiting:
        emit said(QStringLiteral("etiqueta ") + label +
                  QStringLiteral(" espera o próximo modem (nenhum na bancada está sem etiqueta)"));
        return;
    case LabelDesk::Verdict::Placed: {
        // The attempt this attachment is, or will be once its line is
        // written.
        const int attempt = m_labels.attempts(answer.label) +
                            (m_labels.finished(answer.number) ? 0 : 1);
        const QString attemptWords = AttemptWords(attempt);
        sayLabel(answer.number,
                 QStringLiteral("etiqueta ") + label + QStringLiteral(" → ") +
                     attachmentWords(answer.number) +
                     QStringLiteral(", a mais antiga sem etiqueta; para corrigir: ") + number +
                     QStringLiteral("=ETIQUETA)") +
                     (attemptWords.isEmpty() ? QString() : QStringLiteral("; ") + attemptWords));
        return;
    }
    case LabelDesk::Verdict::Corrected: {
        QString words = QStringLiteral("etiqueta corrigida: ") + attachmentWords(answer.number) +
                        QStringLiteral(") agora é ") + label;
        if (answer.replaced && *answer.replaced != answer.label)
            words += QStringLiteral(" (era ") + ShownLabel(*answer.replaced) + QStringLiteral(")");
        if (answer.displaced != 0)
            words += QStringLiteral("; ") + attachmentWords(answer.displaced) +
                     QStringLiteral(") fica sem etiqueta");
        sayLabel(answer.number, words);
        if (answer.displaced != 0) {
            emit labelled(m_numbered.value(answer.displaced).port, answer.displaced, QString());
            keepLabel(answer.displaced);
        }
        return;
    }
    }
}

QString Watcher::attachmentWords(int number) const
{
    return TerminalSafe(m_numbered.value(number).port) + QStringLiteral(" (nº ") +
           QString::number(number);
}

void Watcher::sayLabel(int number, const QString &words)
{
    emit said(words);
    emit labelled(m_numbered.value(number).port, number,
                  m_labels.label(number).value_or(QString()));
    keepLabel(number);
}

void Watcher::keepLabel(int number)
{
    // Until its finished line is written, the attachment's label goes in
    // that line.
    if (!m_labels.finished(number))
        return;
    AuditLabel line;
    line.attachment = m_numbered.value(number).attachment;
    line.label = m_labels.label(number);
    line.at = QDateTime::currentDateTimeUtc();
    line.station = m_setup.station;
    line.operatorName = m_setup.operatorName;
    keep(m_store->appendLabel(line));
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
