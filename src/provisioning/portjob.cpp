#include "provisioning/portjob.h"

#include "provisioning/brltty.h"
#include "text/modemtext.h"
#include "provisioning/portclaims.h"
#include "provisioning/terminalguard.h"
#include "rules/commandset.h"
#include "rules/replyverdict.h"
#include "session/memoryform.h"

#include <QFileInfo>
#include <csignal>
#include <QThread>
#include <QTimer>

namespace cli
{

namespace
{

// Before each sequence the line must have been quiet this long: the end of
// a configuration report, or a reply that came after its transaction had
// counted it, is dropped instead of being taken for the next reply. A modem
// that keeps talking is cut off after the limit; the read-back still
// cannot be fooled by it, since it compares whole values.
constexpr int kQuietMs = 500;
constexpr int kSettleLimitMs = 3000;

// The read and the send take the settings one by one.
int StepCount()
{
    return int(AllSettings().size());
}

QString PhaseText(int phase)
{
    static const char16_t *const texts[] = {
        u"abrindo a porta",
        u"aguardando o modem",
        u"lendo os valores atuais",
        u"enviando",
        u"conferindo",
        u"lendo",
        u"restaurando a configuração de fábrica",
        u"aguardando a retirada do modem",
    };
    return QString::fromUtf16(texts[phase]);
}

} // namespace

QString ShownReply(const QString &reply)
{
    QString shown = EscapeControls(cmd::TrimControls(reply));
    if (shown.size() > 40)
        shown = shown.left(40) + QStringLiteral("...");
    return shown;
}

JobOutcome Failure(int exitCode, const QString &error, const QString &hint)
{
    JobOutcome outcome;
    outcome.exitCode = exitCode;
    outcome.error = error;
    outcome.hint = hint;
    return outcome;
}

PortJob::PortJob(JobRequest request)
    : m_request(std::move(request)), m_home(QThread::currentThread())
{
}

PortJob::~PortJob() = default;

void PortJob::start()
{
    m_clock.start();
    m_device = QFileInfo(m_request.port).canonicalFilePath();
    m_deviceAppearedMs = DeviceAppearedMs(m_device);
    m_form = std::make_unique<MemoryForm>();
    const QString port = m_request.port;
    m_session = std::make_unique<ModemSession>(*m_form, [port] { return QStringList{port}; });
    m_session->setPortFactory(
        [claims = m_request.claims, pinned = m_request.pinnedToDevice ? m_device : QString()] {
            return std::make_unique<ClaimedPort>(claims, pinned);
        });
    m_form->attach(m_session.get());

    // A value read or written is taken at once, inside the sequence: a
    // refusal must stop the send before its next command.
    connect(m_session.get(), &ModemSession::settingRead, this, &PortJob::onSettingRead,
            Qt::DirectConnection);
    connect(m_session.get(), &ModemSession::settingWritten, this, &PortJob::onSettingWritten,
            Qt::DirectConnection);
    // The session tells of an end from inside its own steps: the job, which
    // may start the next sequence or delete the session, hears of it once
    // that step has returned.
    connect(m_session.get(), &ModemSession::finished, this, &PortJob::onFinished,
            Qt::QueuedConnection);
    connect(m_session.get(), &ModemSession::recognised, this, &PortJob::onRecognised,
            Qt::QueuedConnection);
    connect(m_session.get(), &ModemSession::lateInputDiscarded, this, &PortJob::onSettled,
            Qt::QueuedConnection);
    connect(m_session.get(), &ModemSession::portFreed, this, &PortJob::end, Qt::QueuedConnection);
    connect(m_session.get(), &ModemSession::stepStarted, this,
            [this](ModemSession::Operation op, Setting setting) {
                if (op == ModemSession::Operation::Send)
                    m_sending = setting;
            });
    connect(m_session.get(), &ModemSession::modemHeard, this, [this] {
        m_heardWhileWaiting = true;
        if (m_phase == Phase::Watching && !m_ending)
            m_deadline->start();
    });

    // Before the tick, which would open the port again: a port that is gone,
    // or now leads to another device, ends the watch.
    if (m_request.watchUntilGoneMs > 0)
        connect(m_session.get(), &ModemSession::pollTickDue, this, &PortJob::checkStillThere);
    m_deadline = std::make_unique<QTimer>();
    m_deadline->setSingleShot(true);
    m_deadline->setInterval(m_request.timeoutMs);
    connect(m_deadline.get(), &QTimer::timeout, this, &PortJob::onDeadline);

    enterPhase(Phase::Opening);
    // Never opened, so its modes are never touched.
    if (const QString terminal = TerminalInUse(m_request.port); !terminal.isEmpty()) {
        finish(Failure(PortUnavailable, terminal,
                       QStringLiteral("veja as portas com \"corvella-cli ports\"; um padrão "
                                      "como '/dev/ttyUSB*' alcança só os adaptadores")));
        return;
    }
    if (std::optional<JobOutcome> held = heldByAnother()) {
        finish(*held);
        return;
    }
    m_session->show();
    m_session->start();
}

void PortJob::endUnstarted(int exitCode)
{
    if (IsInterrupted(exitCode)) {
        m_signal.store(exitCode - InterruptedBase);
        m_outcome = interrupted();
        m_outcome.stoppedDuring = QStringLiteral("aguardando a vez da porta");
        return;
    }
    m_outcome = Failure(exitCode,
                        QStringLiteral("não foi possível criar uma linha de execução para a "
                                       "porta ") +
                            m_request.typed,
                        QStringLiteral("o sistema chegou ao limite de processos ou de memória "
                                       "(ulimit -u); feche outros programas ou trabalhe menos "
                                       "portas de uma vez"));
}

void PortJob::enterPhase(Phase phase)
{
    m_phase = phase;
    m_step = 0;
    m_read.clear();
    const bool stepped = reading() || phase == Phase::Sending;
    emit progress(PhaseText(int(phase)), 0, stepped ? stepCount() : 0);
    emit phaseStepped(phase, 0, stepped ? stepCount() : 0);
}

int PortJob::stepCount() const
{
    return m_phase == Phase::Sending ? int(m_toSend.size()) : StepCount();
}

bool PortJob::reading() const
{
    return m_phase == Phase::ReadingCurrent || m_phase == Phase::ReadingBack ||
           m_phase == Phase::Reading;
}

void PortJob::onSettingRead(Setting setting, const QString &reply)
{
    if (!reading() || m_step >= StepCount())
        return;
    // The form shows the window's fixed-width piece; the whole value is in
    // the reply, and counts only under the setting's own label.
    const cmd::QueryAnswer answer = cmd::JudgeQueryReply(setting, reply);
    const QString shown = SettingCaption(setting) + QStringLiteral(" (resposta \"") +
                          ShownReply(reply) + QStringLiteral("\")");
    switch (answer.kind) {
    case cmd::QueryAnswer::Kind::Value:
        m_read.insert(setting, answer.value);
        break;
    case cmd::QueryAnswer::Kind::Refused:
        if (m_readRefusal.isEmpty())
            m_readRefusal = shown;
        break;
    case cmd::QueryAnswer::Kind::NoValue:
    case cmd::QueryAnswer::Kind::OtherLabel:
        // Nothing is known of the value: it stays unread.
        if (m_readUnknown.isEmpty())
            m_readUnknown = shown;
        break;
    }
    stepDone();
}

void PortJob::onSettingWritten(Setting setting, const QString &)
{
    if (m_phase != Phase::Sending || m_step >= stepCount())
        return;
    m_sendState.insert(setting, SettingReport::Sent::Acknowledged);
    stepDone();
}

JobOutcome PortJob::refusal(Setting setting, const QString &reply) const
{
    return Failure(Refused, QStringLiteral("o modem recusou: ") + SettingCaption(setting) +
                                QStringLiteral(" (resposta \"") + ShownReply(reply) +
                                QStringLiteral("\")"));
}

void PortJob::stepDone()
{
    ++m_step;
    emit progress(PhaseText(int(m_phase)), m_step, stepCount());
    emit phaseStepped(m_phase, m_step, stepCount());
}

void PortJob::onFinished(const Outcome &outcome)
{
    if (m_ending)
        return;
    using Operation = ModemSession::Operation;
    switch (outcome.operation) {
    case Operation::StartLink:
        if (!outcome.succeeded()) {
            finish(openFailure());
            return;
        }
        enterPhase(Phase::Waiting);
        m_session->startPolling();
        m_deadline->start();
        return;
    case Operation::Receive:
        if (outcome.result == Outcome::Result::Stopped && m_phase == Phase::ReadingCurrent) {
            finish(interrupted());
            return;
        }
        if (!outcome.succeeded()) {
            if (m_phase == Phase::ReadingBack) {
                finish(writeVerdict(sequenceFailure(outcome)));
                return;
            }
            if (m_phase == Phase::ReadingCurrent && mayFallBack()) {
                fallBack(sequenceFailure(outcome).error);
                return;
            }
            finish(sequenceFailure(outcome));
            return;
        }
        afterRead();
        return;
    case Operation::Send:
        onSendEnded(outcome);
        return;
    case Operation::Reset:
        // The reset's one command, answered with the letters "OK" but not
        // with an "OK" of its own.
        if (outcome.result == Outcome::Result::Refused && cmd::IsAcknowledged(outcome.reply)) {
            finish(Failure(Refused, QStringLiteral("o modem recusou a restauração (resposta \"") +
                                        ShownReply(outcome.reply) + QStringLiteral("\")")));
            return;
        }
        if (!outcome.succeeded()) {
            finish(sequenceFailure(outcome));
            return;
        }
        finish(Failure(Success, QString()));
        return;
    case Operation::PortChange:
    case Operation::Refresh:
    case Operation::Poll:
    case Operation::None:
        return;
    }
}

void PortJob::onSendEnded(const Outcome &outcome)
{
    if (outcome.succeeded() && !m_sendFailure) {
        settleThen([this] { read(Phase::ReadingBack); });
        return;
    }
    if (!m_sendFailure) {
        // Stopped on request: after the last acknowledged setting, before
        // the next command. Otherwise the failed step's command went out,
        // whole or in part, unless the port took not one byte of it.
        if (outcome.result == Outcome::Result::Stopped) {
            m_sendFailure = interrupted();
        } else if (outcome.result == Outcome::Result::Refused && outcome.setting &&
                   cmd::IsAcknowledged(outcome.reply)) {
            // A reply that holds the letters "OK" but did not take the
            // command ("NOK", "ERROR NOK"): the window's failure text would
            // read as if nothing came back, so the setting and the reply
            // are named.
            m_sendFailure = refusal(*outcome.setting, outcome.reply);
            m_sendState.insert(*outcome.setting, SettingReport::Sent::Refused);
        } else {
            m_sendFailure = sequenceFailure(outcome);
            if (outcome.setting && outcome.commandWentOut)
                m_sendState.insert(*outcome.setting, m_sendFailure->exitCode == Refused
                                                         ? SettingReport::Sent::Refused
                                                         : SettingReport::Sent::NoAnswer);
        }
    }
    if (!anyCommandSent()) {
        finish(*m_sendFailure);
        return;
    }
    // What the modem holds now is read back while the port is still there.
    const PortFailure port = m_session->lastPortFailure();
    if (!port.open || port.deviceLost) {
        finish(writeVerdict(sequenceFailure(outcome)));
        return;
    }
    settleThen([this] { read(Phase::ReadingBack); });
}

void PortJob::interrupt(int signalNumber)
{
    int none = 0;
    if (!m_signal.compare_exchange_strong(none, signalNumber))
        return;
    // Runs on the job's thread, between two of the session's steps.
    QMetaObject::invokeMethod(this, &PortJob::onInterrupted, Qt::QueuedConnection);
}

bool PortJob::windDown(int signalNumber)
{
    // Told before the gate is looked at, so that the job, whatever it finds,
    // knows the bench is closing.
    m_windDownSignal.store(signalNumber);
    WriteGate gate = WriteGate::Open;
    if (m_writeGate.compare_exchange_strong(gate, WriteGate::Shut) || gate != WriteGate::Begun) {
        interrupt(signalNumber);
        return false;
    }
    return true;
}

void PortJob::onInterrupted()
{
    if (m_ending || m_ended)
        return;
    m_stoppedDuring = currentActivity();
    switch (m_phase) {
    case Phase::Opening:
    case Phase::Waiting:
    case Phase::Watching:
        // Nothing was sent but polls; a poll under way is finished first.
        finish(interrupted());
        return;
    case Phase::Sending:
        m_session->requestStop();
        return;
    case Phase::ReadingCurrent:
        // A bench that closes puts no command on the wire for a modem whose
        // write has not begun: the read stops before its next query.
        if (m_windDownSignal.load() != 0)
            m_session->requestStop();
        return;
    case Phase::Reading:
    case Phase::ReadingBack:
    case Phase::Resetting:
        // A read ends by itself within seconds and a reset is one command:
        // each is left to finish and decides from there.
        return;
    }
}

void PortJob::hurry()
{
    QMetaObject::invokeMethod(this, &PortJob::onHurried, Qt::QueuedConnection);
}

void PortJob::onHurried()
{
    if (m_ended || !m_session)
        return;
    if (m_stoppedDuring.isEmpty())
        m_stoppedDuring = currentActivity();
    if (!m_ending) {
        JobOutcome outcome = cutShort();
        complete(outcome);
        m_ending = true;
        // A watched modem's outcome stays its verdict.
        if (m_phase != Phase::Watching)
            m_outcome = std::move(outcome);
    }
    m_hurried = true;
    end();
}

JobOutcome PortJob::cutShort()
{
    if (m_signal.load() == 0)
        m_signal.store(SIGINT);
    if (m_phase == Phase::Resetting)
        return Failure(PartialWrite,
                       QStringLiteral("interrompido durante a restauração (") +
                           interrupted().error +
                           QStringLiteral("); o modem pode ter sido restaurado ou não"),
                       QStringLiteral("leia o modem para saber o que ele tem"));
    if (m_phase != Phase::Sending && m_phase != Phase::ReadingBack)
        return interrupted();
    // The command of the step under way may be on the wire, whole or not.
    if (m_phase == Phase::Sending && m_sending &&
        m_sendState.value(*m_sending) == SettingReport::Sent::NotSent)
        m_sendState.insert(*m_sending, SettingReport::Sent::NoAnswer);
    if (!m_sendFailure)
        m_sendFailure = interrupted();
    if (!anyCommandSent())
        return *m_sendFailure;
    // What the read-back had reached counts; the rest is unknown.
    if (m_phase == Phase::Sending)
        m_read.clear();
    return writeVerdict(interrupted());
}

void PortJob::onRecognised()
{
    if (m_ending || m_phase != Phase::Waiting || m_recognised)
        return;
    m_recognised = true;
    // From here on the job's own sequences are the only talk on the port.
    m_session->stopPolling();
    m_deadline->stop();
    if (isInterrupted()) {
        finish(interrupted());
        return;
    }
    if (m_request.awaitsGoAhead) {
        // Still waiting, as far as an interruption goes: nothing was sent
        // but polls.
        m_awaitingGoAhead = true;
        emit modemRecognised();
        return;
    }
    settleThen([this] { beginTask(); });
}

void PortJob::goAhead()
{
    if (!m_awaitingGoAhead || m_ending)
        return;
    m_awaitingGoAhead = false;
    if (isInterrupted()) {
        finish(interrupted());
        return;
    }
    settleThen([this] { beginTask(); });
}

void PortJob::onDeadline()
{
    if (m_ending)
        return;
    if (m_phase == Phase::Watching) {
        // The modem left its polls unanswered: gone.
        finish(Failure(Success, QString()));
        return;
    }
    if (m_phase != Phase::Waiting)
        return;
    m_session->stopPolling();
    // A port that went away while we waited, and cannot be opened again, is
    // no silent modem.
    if (!m_session->state().bPortOpen && m_session->lastPortFailure().code > 0) {
        finish(openFailure());
        return;
    }
    finish(silenceAtDeadline());
}

void PortJob::checkStillThere()
{
    if (m_ending || m_phase != Phase::Watching)
        return;
    // The descriptor the modem was recognised on: once its line hung up, no
    // later device under the same name is that modem.
    const PortFailure port = m_session->lastPortFailure();
    if (m_session->state().bPortOpen && port.open && !port.deviceLost &&
        QFileInfo(m_request.port).canonicalFilePath() == m_device)
        return;
    // Called while the session announces its tick: the tick is called off,
    // and the job ends once the session's call has returned.
    m_session->stopPolling();
    QMetaObject::invokeMethod(
        this, [this] { finish(Failure(Success, QString())); }, Qt::QueuedConnection);
}

void PortJob::settleThen(std::function<void()> next)
{
    m_afterSettle = std::move(next);
    m_session->discardLateInput(kQuietMs, kSettleLimitMs);
}

void PortJob::onSettled()
{
    // A job that ended meanwhile (a deadline, an interruption) goes no further.
    std::function<void()> next = std::exchange(m_afterSettle, nullptr);
    if (next && !m_ending)
        next();
}

void PortJob::beginTask()
{
    switch (m_request.task) {
    case Task::Read:
        read(Phase::Reading);
        return;
    case Task::Reset:
        enterPhase(Phase::Resetting);
        m_session->restoreFactoryValues();
        return;
    case Task::Write: {
        const CheckedSettings checked = CheckSettings(m_request.given);
        if (isInterrupted()) {
            finish(interrupted());
            return;
        }
        // The modem is read first, so that only what differs is written.
        read(Phase::ReadingCurrent);
        return;
    }
    }
}

void PortJob::read(Phase phase)
{
    m_readRefusal.clear();
    m_readUnknown.clear();
    enterPhase(phase);
    m_session->read();
}

void PortJob::afterRead()
{
    if (m_phase == Phase::ReadingCurrent && mayFallBack() &&
        (!m_readRefusal.isEmpty() || !m_readUnknown.isEmpty())) {
        fallBack(!m_readRefusal.isEmpty()
                     ? QStringLiteral("o modem recusou: ") + m_readRefusal
                     : QStringLiteral("o modem não deu o valor de ") + m_readUnknown);
        return;
    }
    if (!m_readRefusal.isEmpty()) {
        const QString error = QStringLiteral("o modem recusou: ") + m_readRefusal;
        finish(m_phase == Phase::ReadingBack ? writeVerdict(Failure(Refused, error))
                                             : Failure(Refused, error));
        return;
    }
    if (!m_readUnknown.isEmpty()) {
        // After a complete send, a value the read-back cannot show is not
        // verified; before one, a value the tool cannot know.
        const QString error = QStringLiteral("o modem não deu o valor de ") + m_readUnknown;
        finish(m_phase == Phase::ReadingBack ? writeVerdict(Failure(Mismatch, error))
                                             : Failure(Refused, error));
        return;
    }
    // Before anything was written an interruption ends the job here.
    if (isInterrupted() && (m_phase == Phase::Reading || m_phase == Phase::ReadingCurrent)) {
        finish(interrupted());
        return;
    }
    switch (m_phase) {
    case Phase::Reading: {
        JobOutcome outcome = Failure(Success, QString());
        outcome.settings = m_read;
        finish(outcome);
        return;
    }
    case Phase::ReadingCurrent: {
        if (m_read.size() == StepCount())
            m_before = m_read;
        // The settings not given keep the modem's values; those must pass
        // the same checks, or the send would stop half-way at one of them.
        const CheckedSettings checked = CheckSettings(m_request.given, m_read);
        if (!checked.errors.isEmpty()) {
            JobOutcome outcome = Failure(InvalidValue, checked.errors.first(), refusedValueHint());
            outcome.details = checked.errors;
            finish(outcome);
            return;
        }
        if (m_request.skipWhenHeld && checked.values == m_read) {
            JobOutcome outcome = Failure(Success, QString());
            outcome.alreadyHeld = true;
            outcome.settings = checked.values;
            finish(outcome);
            return;
        }
        QList<Setting> differing;
        for (auto it = checked.values.cbegin(); it != checked.values.cend(); ++it)
            if (m_read.value(it.key()) != it.value())
                differing << it.key();
        if (differing.isEmpty()) {
            // Nothing to write: the read just made is the verdict, every
            // setting already held.
            m_sent = checked.values;
            m_sendState.clear();
            for (auto it = m_sent.cbegin(); it != m_sent.cend(); ++it)
                m_sendState.insert(it.key(), SettingReport::Sent::AlreadyHeld);
            finish(writeVerdict(std::nullopt));
            return;
        }
        settleThen([this, values = checked.values, differing] { send(values, differing); });
        return;
    }
    case Phase::ReadingBack:
        finish(writeVerdict(std::nullopt));
        return;
    case Phase::Opening:
    case Phase::Waiting:
    case Phase::Sending:
    case Phase::Resetting:
    case Phase::Watching:
        finish(Failure(Unexpected, QStringLiteral("leitura fora de hora")));
        return;
    }
}

bool PortJob::mayFallBack() const
{
    // Only where the write would not have needed the read: every value
    // given, no bench, the program not asked to end, the port still there.
    if (m_request.skipWhenHeld || isInterrupted() ||
        CheckSettings(m_request.given).values.size() != StepCount())
        return false;
    const PortFailure port = m_session->lastPortFailure();
    return port.open && !port.deviceLost;
}

void PortJob::fallBack(const QString &why)
{
    m_fellBack = why;
    m_before.reset();
    settleThen([this] { send(CheckSettings(m_request.given).values, AllSettings()); });
}

void PortJob::send(const WireSettings &settings, const QList<Setting> &only)
{
    if (isInterrupted()) {
        finish(interrupted());
        return;
    }
    // A bench that closed before this point takes no new write.
    WriteGate gate = WriteGate::Open;
    if (!m_writeGate.compare_exchange_strong(gate, WriteGate::Begun)) {
        int none = 0;
        m_signal.compare_exchange_strong(none, m_windDownSignal.load());
        finish(interrupted());
        return;
    }
    m_sent = settings;
    m_sendState.clear();
    m_toSend.clear();
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        const bool due = only.contains(it.key());
        m_sendState.insert(it.key(),
                           due ? SettingReport::Sent::NotSent : SettingReport::Sent::AlreadyHeld);
        if (due)
            m_toSend << it.key();
    }
    // Written as a read would show them; each write runs the field's own
    // check, and the send runs the exit checks once more.
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        m_session->showValue(it.key(), it.value());
    enterPhase(Phase::Sending);
    m_session->writeValues(m_toSend);
}

bool PortJob::anyCommandSent() const
{
    for (const SettingReport::Sent sent : m_sendState)
        if (sent != SettingReport::Sent::NotSent && sent != SettingReport::Sent::AlreadyHeld)
            return true;
    return false;
}

QString PortJob::currentActivity() const
{
    QString text = PhaseText(int(m_phase));
    const int steps = stepCount();
    const QList<Setting> order = m_phase == Phase::Sending ? m_toSend : AllSettings();
    if ((reading() || m_phase == Phase::Sending) && steps > 0)
        text += QStringLiteral(" ") + QString::number(qMin(m_step + 1, steps)) +
                QStringLiteral("/") + QString::number(steps) + QStringLiteral(" (") +
                SettingKey(order.at(qMin(m_step, steps - 1))) + QStringLiteral(")");
    return text;
}

void PortJob::complete(JobOutcome &outcome) const
{
    // A read's values or a write's settings stay with the outcome.
    if (outcome.settings.isEmpty())
        outcome.settings = m_request.task == Task::Write ? m_sent : m_read;
    outcome.stoppedDuring = m_stoppedDuring;
    outcome.before = m_before;
    outcome.recognised = m_recognised;
}

void PortJob::finish(JobOutcome outcome)
{
    if (m_ending)
        return;
    // The write, if one began, is over: a bench that closes from here on
    // waits for no write of this job's.
    WriteGate begun = WriteGate::Begun;
    m_writeGate.compare_exchange_strong(begun, WriteGate::Ended);
    complete(outcome);
    if (watchesAfter(outcome)) {
        watchUntilGone(std::move(outcome));
        return;
    }
    m_ending = true;
    m_session->stopPolling();
    m_deadline->stop();
    // A watched write's outcome stays its verdict: the modem's going is none.
    if (m_phase != Phase::Watching)
        m_outcome = std::move(outcome);
    end();
}

bool PortJob::watchesAfter(const JobOutcome &outcome) const
{
    // An interrupted job, or one on a bench that closes, takes no new
    // watch; a port where no modem was recognised has none to watch.
    return m_request.task == Task::Write && m_request.watchUntilGoneMs > 0 &&
           m_phase != Phase::Watching && outcome.recognised && !isInterrupted() &&
           m_windDownSignal.load() == 0;
}

void PortJob::watchUntilGone(JobOutcome verdict)
{
    verdict.durationMs = m_clock.elapsed();
    m_outcome = std::move(verdict);
    emit provisioned(m_outcome);
    // The port stays open: the same descriptor, the same modem.
    enterPhase(Phase::Watching);
    m_deadline->setInterval(m_request.watchUntilGoneMs);
    m_deadline->start();
    m_session->startPolling();
}

void PortJob::end()
{
    if (m_ended)
        return;
    // A conversation still under way (a tick's transaction, say) is let
    // finish: the session tells when the port is free, and the job ends then;
    // unless the program was asked to end twice, which cuts it off.
    if (!m_ending || (!m_hurried && !m_session->isPortFree()))
        return;
    m_ended = true;
    m_session->stopPolling();
    m_deadline.reset();
    m_session->close();
    m_session.reset();
    m_form.reset();
    if (m_phase != Phase::Watching)
        m_outcome.durationMs = m_clock.elapsed();
    // Back to the thread that made the job, which reads the outcome and
    // deletes it once this thread has ended.
    moveToThread(m_home);
    emit done();
}

} // namespace cli
