// The presence poll: every tick of the connection timer either asks the
// modem for its configuration report, to learn whether it is attached and
// answering, or tries to open the selected port again when none is open.

#include "rules/commandset.h"
#include "session/modemsession.h"

namespace
{

// After this many polls in a row that got a report without the modem's
// banner, the configuration can no longer be trusted to be the device's.
constexpr qint32 kMissLimit = 3;

} // namespace

void ModemSession::pollTick()
{
    // An operation under way keeps every tick out until it ends; so does
    // any conversation on the port, a late poll's own included: the tick is
    // skipped, the next one comes 800 ms later.
    if (m_mode != Mode::Idle || !isPortFree())
        return;
    if (!m_state.bPortOpen) {
        reopen();
        return;
    }
    m_runner.run({{0, [this] { enterMode(Mode::Polling); }, [] { return QByteArray(cmd::Config); },
                   [this](bool verdict) { judgePoll(verdict); }}});
}

void ModemSession::judgePoll(bool ok)
{
    if (m_transaction.reply().nReplyLen > 0)
        emit modemHeard();

    if (m_serPort && m_serPort->deviceLost()) {
        // The device went away during the transaction (unplugged, the peer
        // closed): whatever reply was read means nothing. The next free tick
        // reopens the port.
        m_form.SetLogText(QStringLiteral("Erro ao comunicar com a Porta ") +
                          m_form.SelectedPortName());
        m_state.bPortOpen = false;
        enterMode(Mode::Idle);
        return;
    }

    // An acknowledgement is not the report; it changes nothing.
    if (ok) {
        enterMode(Mode::Idle);
        return;
    }

    // A reply cut short is neither a miss nor a recognition.
    if (!m_transaction.reply().bReplyComplete) {
        m_form.SetLogText(QStringLiteral("Resposta do aparelho em ") + m_form.SelectedPortName() +
                          QStringLiteral(" inválido!"));
        enterMode(Mode::Idle);
        return;
    }

    // The names are read as each message is written: the selection may have
    // changed while the command went out.
    m_form.SetStatusText(QStringLiteral("Aguardando equipamento na porta ") +
                         m_form.SelectedPortName() + QStringLiteral("."));

    if (cmd::HasBanner(m_transaction.ReplyText())) {
        m_form.SetStatusText(QStringLiteral("Equipamento conectado na porta ") +
                             m_form.SelectedPortName() + QStringLiteral("."));
        switchControls(Moment::ModemRecognised);
        enterMode(Mode::Idle);
        m_state.nPollMisses = 0;
        emit recognised();
        return;
    }

    // The controls go off at every third miss while the device stays
    // silent, not only at the first three.
    ++m_state.nPollMisses;
    if (m_state.nPollMisses == kMissLimit) {
        switchControls(Moment::ModemMissing);
        m_state.nPollMisses = 0;
    }
    enterMode(Mode::Idle);
}

// Nothing else runs while the port is replaced. The log
// is cleared only once the port has opened; a failure repeats the open
// messages at every tick until it opens.
void ModemSession::reopen()
{
    if (m_serPort)
        m_serPort->close();
    OpenAttempt(true);
}
