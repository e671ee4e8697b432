// The presence poll: every tick of the connection timer either asks the
// modem for its configuration report, to learn whether it is attached and
// answering, or tries to open the selected port again when none is open.

#include "shell/uPrincipal.h"
#include "link/serialport.h"
#include "protocol/commandset.h"

#include <QPushButton>

namespace
{

// After this many polls in a row that got a report without the modem's
// banner, the configuration can no longer be trusted to be the device's.
constexpr qint32 kMissLimit = 3;

// The device behind the port went away during the transaction (unplugged,
// the peer closed): whatever reply was read means nothing.
struct PortLost {
};

void Poll(TfrmCorvella &w)
{
    // 1. Every other operation on the port waits until this is clear again.
    w.bPolling = true;
    try {
        // 2.
        const bool ok = w.SendCommand(cmd::Config);
        if (w.serPort && w.serPort->deviceLost())
            throw PortLost{};

        // 3. An acknowledgement is not the report; it changes nothing.
        if (ok) {
            w.bPolling = false;
            return;
        }

        // 4. A reply cut short is neither a miss nor a recognition.
        if (!w.bReplyComplete) {
            w.SetLogText(QStringLiteral("Resposta do aparelho em ") + w.SelectedPortName() +
                         QStringLiteral(" inválido!"));
            w.bPolling = false;
            return;
        }

        // 5. The names are read as each message is written: the selection
        // may have changed during the transaction's waits.
        w.SetStatusText(QStringLiteral("Aguardando equipamento na porta ") + w.SelectedPortName() +
                        QStringLiteral("."));

        // 6.
        if (cmd::HasBanner(w.ReplyText())) {
            w.SetStatusText(QStringLiteral("Equipamento conectado na porta ") +
                            w.SelectedPortName() + QStringLiteral("."));
            w.btnReceberConf->setEnabled(true);
            w.bPolling = false;
            w.nPollMisses = 0;
            return;
        }

        // 7. The controls go off at every third miss while the device stays
        // silent, not only at the first three.
        ++w.nPollMisses;
        if (w.nPollMisses == kMissLimit) {
            w.SetConfigControlsEnabled(false);
            w.nPollMisses = 0;
        }
        w.bPolling = false;
    } catch (...) {
        // 8. The port is counted as gone; the next free tick reopens it.
        w.SetLogText(QStringLiteral("Erro ao comunicar com a Porta ") + w.SelectedPortName());
        w.bPortOpen = false;
        w.bPolling = false;
    }
}

// No pumped wait in here, so nothing else runs while the port is replaced.
void Reopen(TfrmCorvella &w)
{
    try {
        // 1.
        if (w.serPort)
            w.serPort->close();
        // 2-4. The log is cleared only once the port has opened; a failure
        // repeats the open messages at every tick until it opens.
        w.OpenAttempt(true);
    } catch (...) {
        // 5.
        w.SetLogText(QStringLiteral("Erro ao Conectar com a Porta ") + w.SelectedPortName());
        w.bPortOpen = false;
    }
}

} // namespace

void TfrmCorvella::tmrConexaoTimer(QObject *Sender)
{
    Q_UNUSED(Sender);

    // An operation under way keeps every tick out until it ends.
    if (bBusy)
        return;
    // A tick that falls due inside a late poll's own waits is skipped: a
    // second poll would send its command into the first one's transaction.
    if (bPolling)
        return;

    if (bPortOpen)
        Poll(*this);
    else
        Reopen(*this);
}
