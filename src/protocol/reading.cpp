// Reading the modem's configuration into the window: seven queries, each
// value logged and then written into its control, which runs the same checks
// an operator's edit would.

#include "protocol/commandset.h"
#include "shell/uPrincipal.h"
#include "shell/widgets.h"
#include "talmorfunctions/talmorfunctions.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <functional>

namespace
{

QString OneChar(const QString &reply)
{
    return cmd::ExtractFixed(reply, 1);
}
QString TwoChars(const QString &reply)
{
    return cmd::ExtractFixed(reply, 2);
}

} // namespace

void TfrmCorvella::btnReceberConfClick(QObject *Sender)
{
    SetLogColor(Qt::red);
    SetLogText(QString());
    SetActionButtonsEnabled(false);
    if (!ProceedWhenPortFree(Sender, &TfrmCorvella::btnReceberConfClick))
        return;
    bBusy = true;
    // The port must not change under the sequence's transactions.
    cbxPortas->setEnabled(false);
    AppendLog(QStringLiteral("Recebendo dados..."));
    // A poll that ended while this click waited may have enabled Receive again.
    SetActionButtonsEnabled(false);
    PumpedDelay(800);

    // Each value is applied as extracted; writing a field runs its change
    // check on the written text. Returns false when the value cannot be
    // applied.
    using Apply = std::function<bool(const QString &value)>;
    const auto writeInto = [](FieldEdit *field) -> Apply {
        return [field](const QString &v) {
            field->setText(v);
            return true;
        };
    };
    const Apply applyDns = [this](const QString &v) {
        if (v == QLatin1String("0"))
            rgDNS->setItemIndex(0);
        else if (v == QLatin1String("1"))
            rgDNS->setItemIndex(1);
        return true;
    };
    const Apply applyOperator = [this](const QString &v) {
        const std::optional<qint32> n = StrToIntStrict(v);
        if (!n)
            return false; // not an operator number: the read cannot go on
        const int index = *n - 1;
        cbxOperadora->setCurrentIndex(index >= 0 && index < cbxOperadora->count() ? index : -1);
        return true;
    };
    const Apply applyConfirm = [this](const QString &v) {
        if (v == QLatin1String("H"))
            rbHabilitado->setChecked(true);
        else if (v == QLatin1String("D"))
            rbDesabilitado->setChecked(true);
        return true;
    };

    const struct {
        const char *command;
        std::function<QString(const QString &reply)> extract;
        Apply apply;
        QString logPrefix;
        QString failLine;
        QString failText;
    } steps[] = {
        {cmd::DnsQuery, OneChar, applyDns, QStringLiteral("DNS recebido: "),
         QStringLiteral("Erro ao receber DNS!"),
         QStringLiteral("Falha ao receber DNS. Tente novamente")},
        {cmd::ServQuery, cmd::ExtractServer, writeInto(edtServidor),
         QStringLiteral("Servidor recebido: "), QStringLiteral("Erro ao receber Servidor!"),
         QStringLiteral("Falha ao receber Servidor. Tente novamente")},
        {cmd::PortQuery, cmd::ExtractPort, writeInto(edtPorta), QStringLiteral("Porta recebida: "),
         QStringLiteral("Erro ao receber Porta!"),
         QStringLiteral("Falha ao receber Porta. Tente novamente")},
        {cmd::OperQuery, OneChar, applyOperator, QStringLiteral("Operadora recebida: "),
         QStringLiteral("Erro ao receber Operadora!"),
         QStringLiteral("Falha ao receber Operadora. Tente novamente")},
        {cmd::InicQuery, OneChar, applyConfirm, QStringLiteral("Confirmar conexão recebida: "),
         QStringLiteral("Erro ao receber status de Confirmar conexão!"),
         QStringLiteral("Falha ao receber status de Confirmar conexão. Tente novamente")},
        {cmd::OcQuery, TwoChars, writeInto(edtOcioso),
         QStringLiteral("Checagem de conexão recebida: "),
         QStringLiteral("Erro ao receber Checagem de conexão!"),
         QStringLiteral("Falha ao receber Checagem de conexão. Tente novamente")},
        {cmd::SinalQuery, TwoChars, writeInto(edtSinal),
         QStringLiteral("Qualidade mínima do sinal recebida: "),
         QStringLiteral("Erro ao receber Qualidade Mínima do Sinal!"),
         QStringLiteral("Falha ao receber Qualidade mínima do sinal. Tente novamente")},
    };

    bool first = true;
    for (const auto &step : steps) {
        if (!first)
            PumpedDelay(200);
        first = false;

        SendCommand(QByteArray(step.command));
        const QString reply = ReplyText();
        bool ok = cmd::IsAcknowledged(reply);
        if (ok) {
            const QString value = step.extract(reply);
            AppendLog(step.logPrefix + value);
            ok = step.apply(value);
        }
        if (!ok) {
            AppendLog(step.failLine);
            SetLogText(step.failText);
            EndFailedSequence();
            return;
        }
    }

    AppendLog(QStringLiteral("Configurações recebidas com sucesso!"));
    AppendLog(Separator());
    SetLogColor(Qt::blue);
    SetLogText(QStringLiteral("Configurações recebidas com sucesso!"));
    SetConfigControlsEnabled(true);
    PumpedDelay(500);
    SendCommand(QByteArray(cmd::Config));
    bBusy = false;
    // The rest of the configuration report may still have come in after the
    // transaction counted its reply; take it now so it is not mistaken for
    // the next command's reply.
    const int waiting = serPort ? serPort->waitingData() : 0;
    QByteArray leftover(qMax(waiting, 0), '\0');
    ReadReply(leftover, waiting);
    SetActionButtonsEnabled(true);
    btnAtualizar->setEnabled(true);
    cbxPortas->setEnabled(true);
}
