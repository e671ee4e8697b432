#include "session/modemsession.h"

#include "link/pumpeddelay.h"
#include "rules/commandset.h"
#include "rules/replyverdict.h"

#include <QElapsedTimer>
#include <QTimer>

namespace
{

const QString kClosingText = QStringLiteral("Aguarde, finalizando conexão.");

// How often a request that waits for the port looks again.
constexpr int kRetryMs = 50;

// The pause between a sequence's last word and the port's release.
constexpr int kClosingPauseMs = 500;

} // namespace

ModemSession::ModemSession(ModemForm &form, PortLister listPorts, QObject *parent)
    : QObject(parent), m_form(form), m_listPorts(std::move(listPorts)),
      m_portFactory([] { return std::make_unique<SerialPort>(); }), m_transaction(m_serPort)
{
}

ModemSession::~ModemSession() = default;

void ModemSession::setPortFactory(PortFactory factory)
{
    m_portFactory = std::move(factory);
}

QString ModemSession::Separator()
{
    return QString(50, QLatin1Char('+'));
}

void ModemSession::FormShow()
{
    m_form.SetConfigControlsEnabled(false);
    m_state.bPortOpen = false;
    enterMode(Mode::Idle);
    m_state.nPollMisses = 0;
    m_transaction.reply().bReplyComplete = true;
}

void ModemSession::FormClose()
{
    // While an operation is under way (we are inside one of its waits) it is
    // left to finish, and the port closes with the process.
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

    switch (mode) {
    case Mode::Running:
        // A poll that ended while the request waited may have enabled
        // Receive again, and the reset's press leaves the buttons on. The port
        // must not change under the sequence's transactions.
        m_form.SetActionButtonsEnabled(false);
        m_form.SetControlEnabled(ModemForm::Control::PortList, false);
        break;
    case Mode::Releasing:
        m_form.SetControlEnabled(ModemForm::Control::RefreshButton, true);
        m_form.SetActionButtonsEnabled(true);
        break;
    case Mode::Idle:
        // Back from a sequence or a port change, the operator may pick a
        // port or refresh the list again.
        if (left == Mode::Running || left == Mode::Closing || left == Mode::Releasing ||
            left == Mode::ChangingPort) {
            m_form.SetControlEnabled(ModemForm::Control::RefreshButton, true);
            m_form.SetControlEnabled(ModemForm::Control::PortList, true);
        }
        break;
    case Mode::Opening:
    case Mode::StandingAside:
    case Mode::ChangingPort:
    case Mode::Polling:
    case Mode::Closing:
        break;
    }
}

// --- Who talks to the port ---

bool ModemSession::takeOrDefer(Operation op)
{
    if (m_owner.take(op))
        return true;
    // We run inside the holder's own waits: waiting here would never let it
    // finish. Come back once it has.
    if (!m_pending.contains(op)) {
        m_pending.append(op);
        retryWhenFree(op);
    }
    return false;
}

void ModemSession::retryWhenFree(Operation op)
{
    QTimer::singleShot(kRetryMs, this, [this, op] {
        if (!m_owner.isFree()) {
            retryWhenFree(op);
            return;
        }
        m_pending.removeOne(op);
        run(op);
    });
}

void ModemSession::run(Operation op)
{
    switch (op) {
    case Operation::PortChange:
        cbxPortasChange();
        break;
    case Operation::Refresh:
        btnAtualizarClick();
        break;
    case Operation::Receive:
        btnReceberConfClick();
        break;
    case Operation::Send:
        btnEnviarConfClick();
        break;
    case Operation::Reset:
        btnResetarClick();
        break;
    case Operation::StartLink:
        WMStartLink();
        break;
    case Operation::Poll:
    case Operation::None:
        break;
    }
}

// --- What the read and the send share ---

// The press shows at once (the log label red and empty, the buttons off);
// the sequence itself runs once the port is free.
void ModemSession::pressSequenceButton(Operation op, void (ModemSession::*sequence)())
{
    m_form.SetLogColor(ModemForm::LogColor::Red);
    m_form.SetLogText(QString());
    m_form.SetActionButtonsEnabled(false);
    if (!takeOrDefer(op))
        return;
    const PortOwner::Hold hold(m_owner, op);
    (this->*sequence)();
}

void ModemSession::beginSequence(const QString &startLine, int pauseBeforeLineMs)
{
    enterMode(Mode::Running);
    if (pauseBeforeLineMs > 0)
        PumpedDelay(pauseBeforeLineMs);
    m_form.AppendLog(startLine);
}

bool ModemSession::acknowledged() const
{
    // A write or the reset is taken only by an "OK" line of its own: "NOK"
    // or "ERROR NOK" hold the letters too, and refuse.
    return cmd::IsAcknowledgement(m_transaction.ReplyText());
}

void ModemSession::failSequence(const QString &logLine, const QString &labelText, Outcome outcome)
{
    m_form.AppendLog(logLine);
    m_form.SetLogText(labelText);
    outcome.failureText = labelText;
    endFailedSequence(outcome);
}

Outcome::Result ModemSession::failureOf(const QString &reply) const
{
    if (m_serPort && m_serPort->deviceLost())
        return Outcome::Result::PortLost;
    // Line ends alone are no answer.
    return cmd::TrimControls(reply).isEmpty() ? Outcome::Result::NoAnswer
                                              : Outcome::Result::Refused;
}

void ModemSession::endFailedSequence(const Outcome &outcome)
{
    if (outcome.operation == Operation::Reset) {
        // The reset alone frees the port (bBusy) before its closing pause.
        enterMode(Mode::Releasing);
        PumpedDelay(kClosingPauseMs);
    }
    closeSequence(outcome);
}

void ModemSession::finishSequence(const QString &successText, Operation op)
{
    enterMode(Mode::Closing);
    m_form.AppendLog(successText);
    m_form.AppendLog(Separator());
    m_form.SetLogColor(ModemForm::LogColor::Blue);
    m_form.SetLogText(successText);
    if (op == Operation::Receive)
        m_form.SetConfigControlsEnabled(true);
    PumpedDelay(kClosingPauseMs);
    m_transaction.SendCommand(QByteArray(cmd::Config));
    // The port is freed (bBusy) before the rest of the report is taken.
    enterMode(Mode::Releasing);
    if (op == Operation::Receive) {
        // The rest of the configuration report may still have come in after
        // the transaction counted its reply; take it now so that it is not
        // mistaken for the next command's reply.
        const int waiting =
            (m_serPort && m_serPort->isOpen()) ? qMax(m_serPort->waitingData(), 0) : 0;
        QByteArray leftover(waiting, '\0');
        m_transaction.ReadReply(leftover, waiting);
    }
    closeSequence(Outcome::Of(op, Outcome::Result::Success));
}

// Every sequence ends here: the port is free again, the port list and
// Refresh come back, and after a success (or any reset) the other action
// buttons too. A failed read or send leaves Send, Reset and Receive off
// until a read succeeds.
void ModemSession::closeSequence(const Outcome &outcome)
{
    enterMode(Mode::Idle);
    if (outcome.succeeded() || outcome.operation == Operation::Reset)
        m_form.SetActionButtonsEnabled(true);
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

int ModemSession::discardLateInput(int quietMs, int limitMs)
{
    if (!m_owner.take(Operation::Receive))
        return -1;
    const PortOwner::Hold hold(m_owner, Operation::Receive);
    constexpr int kLookMs = 50;
    QElapsedTimer total;
    total.start();
    QElapsedTimer quiet;
    quiet.start();
    int dropped = 0;
    while (total.elapsed() < limitMs && m_serPort && !m_serPort->deviceLost()) {
        const int waiting = m_serPort->isOpen() ? qMax(m_serPort->waitingData(), 0) : 0;
        if (waiting > 0) {
            QByteArray bytes(waiting, '\0');
            m_transaction.ReadReply(bytes, waiting);
            dropped += waiting;
            quiet.restart();
            continue;
        }
        if (quiet.elapsed() >= quietMs)
            break;
        PumpedDelay(kLookMs);
    }
    return dropped;
}
