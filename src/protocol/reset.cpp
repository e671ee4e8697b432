// Restoring the modem's factory settings and showing them in the window.

#include "protocol/commandset.h"
#include "shell/uPrincipal.h"
#include "shell/widgets.h"
#include "talmorfunctions/talmorfunctions.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

void TfrmCorvella::btnResetarClick(QObject *Sender)
{
    // The label keeps the colour the last send or read gave it.
    SetLogText(QString());
    if (!ProceedWhenPortFree(Sender, &TfrmCorvella::btnResetarClick))
        return;
    SetActionButtonsEnabled(false);
    bBusy = true;
    // The port must not change under the sequence's transaction.
    cbxPortas->setEnabled(false);
    PumpedDelay(500);
    AppendLog(QStringLiteral("Resetando..."));
    SendCommand(QByteArray(cmd::Clear));

    if (cmd::IsAcknowledged(ReplyText())) {
        // The window shows the factory values itself; each write runs the
        // checks an operator's edit would.
        rgDNS->setItemIndex(0);
        edtServidor->setText(QStringLiteral("000.000.000.000"));
        edtPorta->setText(QStringLiteral("00000"));
        cbxOperadora->setCurrentIndex(3);
        rbDesabilitado->setChecked(true);
        edtOcioso->setText(QStringLiteral("15"));
        edtSinal->setText(QStringLiteral("10"));
        PumpedDelay(500);
        AppendLog(QStringLiteral("Resetado com sucesso!"));
        SetActionButtonsEnabled(true);
        AppendLog(Separator());
    } else {
        AppendLog(QStringLiteral("Erro ao resetar as configurações!"));
        SetLogText(QStringLiteral("Falha ao resetar as configurações de fábrica. Tente novamente"));
        btnAtualizar->setEnabled(true);
        bBusy = false;
        SetActionButtonsEnabled(true);
    }

    PumpedDelay(500);
    bBusy = false;
    SetActionButtonsEnabled(true);
    cbxPortas->setEnabled(true);
}
