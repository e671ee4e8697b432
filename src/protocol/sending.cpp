// Writing the window's configuration to the modem, one command per setting,
// stopping at the first one the modem does not acknowledge.

#include "protocol/commandset.h"
#include "shell/uPrincipal.h"
#include "shell/widgets.h"
#include "talmorfunctions/talmorfunctions.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

namespace
{

// A control character in an argument would end the command early on the
// wire and let the rest of the text run as a command of its own.
bool HoldsControlCharacter(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            return true;
    return false;
}

} // namespace

void TfrmCorvella::btnEnviarConfClick(QObject *Sender)
{
    SetLogColor(Qt::red);
    SetLogText(QString());
    SetActionButtonsEnabled(false);
    if (!ProceedWhenPortFree(Sender, &TfrmCorvella::btnEnviarConfClick))
        return;
    bBusy = true;
    // The port must not change under the sequence's transactions.
    cbxPortas->setEnabled(false);
    // A poll that ended while this click waited may have enabled Receive again.
    SetActionButtonsEnabled(false);
    AppendLog(QStringLiteral("Enviando dados..."));

    const auto fail = [this](const QString &logLine, const QString &labelText) {
        AppendLog(logLine);
        SetLogText(labelText);
        EndFailedSequence();
    };
    const auto acknowledged = [this] { return cmd::IsAcknowledged(ReplyText()); };

    // 1. DNS
    SendCommand(cmd::DnsCommand(rgDNS->itemIndex()));
    if (!acknowledged())
        return fail(QStringLiteral("Erro ao enviar DNS!"),
                    QStringLiteral("Falha ao enviar DNS. Tente novamente"));
    AppendLog(QStringLiteral("DNS enviado com sucesso!"));

    // 2. Server: only a text the server check accepts goes out.
    edtServidorExit(Sender);
    if (bServerValid && HoldsControlCharacter(edtServidor->text()))
        bServerValid = false;
    if (bServerValid)
        SendCommand(cmd::ServCommand(edtServidor->text()));
    if (!(acknowledged() && bServerValid))
        return fail(QStringLiteral("Erro ao enviar Servidor!"),
                    bServerValid ? QStringLiteral("Falha ao enviar Servidor. Tente noavmente")
                                 : QStringLiteral("Falha ao enviar Servidor: IP Inválido!"));
    AppendLog(QStringLiteral("Servidor enviado com sucesso!"));

    // 3. Port, sent as the field holds it.
    SendCommand(cmd::PortCommand(edtPorta->text()));
    if (!acknowledged())
        return fail(QStringLiteral("Erro ao enviar Porta!"),
                    QStringLiteral("Falha ao enviar Porta. Tente novamente"));
    AppendLog(QStringLiteral("Porta enviada com sucesso!"));

    // 4. Operator ("0" with no selection).
    SendCommand(cmd::OperCommand(cbxOperadora->currentIndex()));
    if (!acknowledged())
        return fail(QStringLiteral("Erro ao enviar Operadora!"),
                    QStringLiteral("Falha ao enviar Operadora. Tente novamente"));
    AppendLog(QStringLiteral("Operadora enviada com sucesso!"));

    // 5. Connection confirmation ("H" unless Desabilitado is selected).
    SendCommand(cmd::InicCommand(rbDesabilitado->isChecked()));
    if (!acknowledged())
        return fail(QStringLiteral("Erro ao enviar Confirmar Conexão!"),
                    QStringLiteral("Falha ao enviar Confirmar conexão. Tente novamente"));
    AppendLog(QStringLiteral("Confirmar conexão enviada com sucesso!"));

    // 6. Idle-connection check: a rejected field ends the send quietly; its
    // own label says what is wrong.
    PumpedDelay(200);
    edtOciosoExit(Sender);
    if (!bIdleValid) {
        AppendLog(QStringLiteral("Erro de formatação da Checagem de conexão!"));
        EndFailedSequence();
        return;
    }
    SendCommand(cmd::OcCommand(edtOcioso->text()));
    if (!acknowledged())
        return fail(QStringLiteral("Erro ao enviar Checagem de conexão!"),
                    QStringLiteral("Falha ao enviar Checagem de conexão. Tente novamente"));
    AppendLog(QStringLiteral("Checagem de conexão enviada com sucesso!"));

    // 7. Minimum signal quality.
    PumpedDelay(200);
    edtSinalExit(Sender);
    if (bSignalValid)
        SendCommand(cmd::SinalCommand(edtSinal->text()));
    else
        AppendLog(QStringLiteral("Erro de formatação da Qualidade mínima do sinal!"));
    if (!(acknowledged() && bSignalValid))
        return fail(QStringLiteral("Erro ao enviar Qualidade mínima do sinal!"),
                    QStringLiteral("Falha ao enviar Qualidade mínima do sinal. Tente novamente"));
    AppendLog(QStringLiteral("Qualidade mínima do sinal enviado com sucesso!"));

    AppendLog(QStringLiteral("Configurações enviadas com sucesso!"));
    AppendLog(Separator());
    SetLogColor(Qt::blue);
    SetLogText(QStringLiteral("Configurações enviadas com sucesso!"));
    PumpedDelay(500);
    SendCommand(QByteArray(cmd::Config));
    bBusy = false;
    SetActionButtonsEnabled(true);
    btnAtualizar->setEnabled(true);
    cbxPortas->setEnabled(true);
}
