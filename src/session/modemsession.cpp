#include "session/modemsession.h"

#include "rules/commandset.h"
#include "rules/replyverdict.h"

#include <QTimer>

namespace
{

const QString kClosingText = QStringLiteral("Aguarde, finalizando conexão.");

// The pause between a sequence's last word and the port's release.
constexpr int kClosingPauseMs = 500;

// How often the presence poll asks the modem.
constexpr int kPollIntervalMs = 800;

} // namespace

ModemSession::ModemSession(ModemForm &form, PortLister listPorts, QObject *parent)
    : QObject(parent), m_form(form), m_listPorts(std::move(listPorts)),
      m_portFactory([] { return std::make_unique<SerialPort>(); }),
      m_checks(form, {&m_state.bServerValid, &m_state.bIdleValid, &m_state.bSignalValid},
               [this](settings::Setting setting, const QString &value) {
                   return showValue(setting, value);
               }),
      m_transaction(m_serPort), m_runner(m_transaction), m_pollTimer(this)
{
    connect(&m_runner, &StepRunner::done, this, &ModemSession::onStepsDone);
    m_pollTimer.setInterval(kPollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] {
        emit pollTickDue();
        // Whoever drives the session may have stopped the poll on hearing
        // that a tick is due.
        if (m_pollTimer.isActive())
            pollTick();
    });
}

ModemSession::~ModemSession() = default;

void ModemSession::setPortFactory(PortFactory factory)
{
    m_portFactory = std::move(factory);
}

void ModemSession::fieldEdited(settings::Setting setting)
{
    m_checks.edited(setting);
}

void ModemSession::fieldLeft(settings::Setting setting)
{
    m_checks.left(setting);
}

void ModemSession::startPolling()
{
    m_pollTimer.start();
}

void ModemSession::stopPolling()
{
    m_pollTimer.stop();
}

QString ModemSession::Separator()
{
    return QString(50, QLatin1Char('+'));
}

QString ModemSession::PermissionHint()
{
    return QStringLiteral("entre no grupo dialout: sudo usermod -aG dialout $USER, "
                          "depois saia da sessão e entre de novo");
}

void ModemSession::show()
{
    switchControls(Moment::Shown);
    m_state.bPortOpen = false;
    enterMode(Mode::Idle);
    m_state.nPollMisses = 0;
    m_transaction.reply().bReplyComplete = true;
}

void ModemSession::close()
{
    // An operation under way is left to finish, and the port closes with
    // the process.
    if (m_state.bBusy)
        return;
    m_state.bPortOpen = false;
    m_form.SetStatusText(kClosingText);
    m_form.AppendLog(kClosingText);
    if (m_serPort)
        m_serPort->close();
}

// --- What the session is doing ---

void ModemSession::enterMode(Mode mode)
{
    const Mode left = m_mode;
    m_mode = mode;
    // Busy keeps every poll tick out and makes closing wait for the end.
    m_state.bBusy = mode == Mode::Opening || mode == Mode::StandingAside ||
                    mode == Mode::ChangingPort || mode == Mode::Running || mode == Mode::Closing;
    m_state.bPolling = mode == Mode::Polling;

    if (mode == Mode::Running)
        switchControls(Moment::SequenceRunning);
    else if (mode == Mode::Releasing)
        switchControls(Moment::Releasing);
    else if (mode == Mode::Idle && (left == Mode::Running || left == Mode::Closing ||
                                    left == Mode::Releasing || left == Mode::ChangingPort))
        switchControls(Moment::BackToIdle);
    if (mode != left)
        emit modeChanged(mode);
    schedulePending();
}

void ModemSession::switchControls(Moment moment)
{
    using M = Moment;
    enum class Switched { ConfigControls, ActionButtons, Refresh, PortList, Receive };
    struct ControlSwitch {
        Moment moment;
        Switched controls;
        bool on;
    };
    // Rows of one moment are switched in their order.
    static constexpr ControlSwitch kSwitches[] = {
        {M::Shown, Switched::ConfigControls, false},
        {M::SequencePressed, Switched::ActionButtons, false},
        // A poll that ended while the request waited may have enabled
        // Receive again, and the reset's press leaves the buttons on. The
        // port must not change under the sequence's transactions.
        {M::SequenceRunning, Switched::ActionButtons, false},
        {M::SequenceRunning, Switched::PortList, false},
        {M::ReadSucceeded, Switched::ConfigControls, true},
        {M::Releasing, Switched::Refresh, true},
        {M::Releasing, Switched::ActionButtons, true},
        {M::FactoryValuesRestored, Switched::ActionButtons, true},
        // Only after a success or a reset: a failed read or send leaves
        // Send, Reset and Receive off until a read succeeds.
        {M::SequenceSettled, Switched::ActionButtons, true},
        // Back from a sequence or a port change, the operator may pick a
        // port or refresh the list again.
        {M::BackToIdle, Switched::Refresh, true},
        {M::BackToIdle, Switched::PortList, true},
        // The operator cannot start a second change while this one runs.
        {M::PortPicked, Switched::Refresh, false},
        {M::PortPicked, Switched::PortList, false},
        // The device on the new port has to be recognised again before it
        // can be read.
        {M::PortChanging, Switched::ConfigControls, false},
        {M::ModemRecognised, Switched::Receive, true},
        {M::ModemMissing, Switched::ConfigControls, false},
    };
    for (const ControlSwitch &row : kSwitches) {
        if (row.moment != moment)
            continue;
        switch (row.controls) {
        case Switched::ConfigControls:
            m_form.SetConfigControlsEnabled(row.on);
            break;
        case Switched::ActionButtons:
            m_form.SetActionButtonsEnabled(row.on);
            break;
        case Switched::Refresh:
            m_form.SetControlEnabled(ModemForm::Control::Refresh, row.on);
            break;
        case Switched::PortList:
            m_form.SetControlEnabled(ModemForm::Control::PortList, row.on);
            break;
        case Switched::Receive:
            m_form.SetControlEnabled(ModemForm::Control::Receive, row.on);
            break;
        }
    }
}

// --- Who talks to the port ---

bool ModemSession::isPortFree() const
{
    // A failed start-up open keeps the poll out (bBusy) but leaves the port
    // to the operator's requests.
    return (m_mode == Mode::Idle || m_mode == Mode::StandingAside) && !m_runner.isRunning();
}

bool ModemSession::request(Operation op)
{
    if (isPortFree())
        return true;
    // Another conversation holds the port: this one comes back once it has
    // ended.
    if (!m_pending.contains(op))
        m_pending.append(op);
    return false;
}

void ModemSession::schedulePending()
{
    if (m_pending.isEmpty() || m_pendingScheduled || !isPortFree())
        return;
    // Run from the event loop, once whoever freed the port has finished
    // telling so.
    m_pendingScheduled = true;
    QTimer::singleShot(0, this, &ModemSession::runPending);
}

void ModemSession::runPending()
{
    m_pendingScheduled = false;
    if (m_pending.isEmpty() || !isPortFree())
        return;
    run(m_pending.takeFirst());
    schedulePending();
}

void ModemSession::run(Operation op)
{
    switch (op) {
    case Operation::PortChange:
        choosePort();
        break;
    case Operation::Refresh:
        refreshPorts();
        break;
    case Operation::Receive:
        read();
        break;
    case Operation::Send:
        pressSend();
        break;
    case Operation::Reset:
        restoreFactoryValues();
        break;
    case Operation::StartLink:
        start();
        break;
    case Operation::Poll:
    case Operation::None:
        break;
    }
}

// Every table of steps ends here: a sequence closes with the outcome its
// steps decided, and a request that waited for the port may run.
void ModemSession::onStepsDone()
{
    if (m_discard.active) {
        m_discard.active = false;
        emit lateInputDiscarded(m_discard.dropped);
    }
    if (std::optional<Outcome> outcome = std::exchange(m_outcome, std::nullopt))
        closeSequence(*outcome);
    if (isPortFree())
        emit portFreed();
    schedulePending();
}

// --- What the read and the send share ---

// The press shows at once (the log label red and empty, the buttons off);
// the sequence itself runs once the port is free.
void ModemSession::pressSequenceButton(Operation op, QList<Step> (ModemSession::*steps)())
{
    m_form.SetLogColor(ModemForm::LogColor::Red);
    m_form.SetLogText(QString());
    switchControls(Moment::SequencePressed);
    // A stop asked of an earlier sequence is not this one's.
    m_stopRequested = false;
    if (!request(op))
        return;
    m_runner.run((this->*steps)());
}

void ModemSession::beginSequence(const QString &startLine)
{
    enterMode(Mode::Running);
    if (!startLine.isEmpty())
        m_form.AppendLog(startLine);
}

bool ModemSession::acknowledged() const
{
    // A write or the reset is taken only by an "OK" line of its own: "NOK"
    // or "ERROR NOK" hold the letters too, and refuse.
    return cmd::JudgeReply(m_transaction.ReplyText()) == cmd::ReplyVerdict::Acknowledged;
}

void ModemSession::failSequence(const QString &logLine, const QString &labelText, Outcome outcome)
{
    m_form.AppendLog(logLine);
    m_form.SetLogText(labelText);
    endFailedSequence(outcome);
}

Outcome::Result ModemSession::failureOf(const QString &reply) const
{
    if (m_serPort && m_serPort->deviceLost())
        return Outcome::Result::PortLost;
    // Line ends alone are no answer.
    return cmd::JudgeReply(reply) == cmd::ReplyVerdict::NoAnswer ? Outcome::Result::NoAnswer
                                                                 : Outcome::Result::Refused;
}

// The steps still to come give way to the failure's own ending.
void ModemSession::endFailedSequence(const Outcome &outcome)
{
    m_outcome = outcome;
    if (outcome.operation == Operation::Reset) {
        // The reset alone frees the port (bBusy) before its closing pause.
        m_runner.replaceRest({
            {0, [this] { enterMode(Mode::Releasing); }},
            {kClosingPauseMs, {}},
        });
        return;
    }
    m_runner.replaceRest({});
}

QList<Step> ModemSession::finishingSteps(const QString &successText, Operation op)
{
    const auto drain = [this]() -> int {
        // The rest of the configuration report may still have come in after
        // the transaction counted its reply; take it now so that it is not
        // mistaken for the next command's reply.
        return (m_serPort && m_serPort->isOpen()) ? qMax(m_serPort->waitingData(), 0) : 0;
    };
    return {
        {0,
         [this, successText, op] {
             enterMode(Mode::Closing);
             m_form.AppendLog(successText);
             m_form.AppendLog(Separator());
             m_form.SetLogColor(ModemForm::LogColor::Blue);
             m_form.SetLogText(successText);
             if (op == Operation::Receive)
                 switchControls(Moment::ReadSucceeded);
             m_outcome = Outcome::Of(op, Outcome::Result::Success);
         }},
        {kClosingPauseMs, {}, [] { return QByteArray(cmd::Config); }},
        // The port is freed (bBusy) before the rest of the report is taken.
        Step::Draining([this] { enterMode(Mode::Releasing); }, op == Operation::Receive
                                                                   ? std::function<int()>(drain)
                                                                   : std::function<int()>()),
    };
}

// Every sequence ends here: the port is free again, the port list and
// Refresh come back, and after a success (or any reset) the other action
// buttons too.
void ModemSession::closeSequence(const Outcome &outcome)
{
    enterMode(Mode::Idle);
    if (outcome.succeeded() || outcome.operation == Operation::Reset)
        switchControls(Moment::SequenceSettled);
    emit finished(outcome);
}

// --- For a caller without a window ---

PortFailure ModemSession::lastPortFailure() const
{
    PortFailure failure;
    if (!m_serPort)
        return failure;
    failure.code = m_serPort->lastError();
    failure.text = m_serPort->lastErrorText();
    failure.kind = m_serPort->openFailureKind();
    failure.open = m_serPort->isOpen();
    failure.deviceLost = m_serPort->deviceLost();
    return failure;
}

void ModemSession::requestStop()
{
    m_stopRequested = true;
}

void ModemSession::discardLateInput(int quietMs, int limitMs)
{
    if (!isPortFree()) {
        emit lateInputDiscarded(-1);
        return;
    }
    m_discard.quietMs = quietMs;
    m_discard.limitMs = limitMs;
    m_discard.dropped = 0;
    m_discard.total.start();
    m_discard.quiet.start();
    m_discard.active = true;
    m_runner.run({{0, [this] { discardStep(); }}});
}

// One look at the port: what waits is read and dropped, and the port is
// looked at again at once; silence is waited out a little at a time.
void ModemSession::discardStep()
{
    constexpr int kLookMs = 50;
    if (m_discard.total.elapsed() >= m_discard.limitMs || !m_serPort || m_serPort->deviceLost())
        return;
    const int waiting = m_serPort->isOpen() ? qMax(m_serPort->waitingData(), 0) : 0;
    if (waiting > 0) {
        m_runner.replaceRest({
            Step::Draining(
                {}, [waiting] { return waiting; },
                [this, waiting](bool) {
                    m_discard.dropped += waiting;
                    m_discard.quiet.restart();
                }),
            {0, [this] { discardStep(); }},
        });
        return;
    }
    if (m_discard.quiet.elapsed() >= m_discard.quietMs)
        return;
    m_runner.replaceRest({{kLookMs, [this] { discardStep(); }}});
}
