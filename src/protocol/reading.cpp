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

struct Query {
    const char *command;
    std::function<QString(const QString &reply)> extract;
    QString logPrefix;
    QString failLine;
    QString failText;
};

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

    // Each value is applied as extracted; the fields' own change checks run
    // on the written text. Returns false when the value cannot be applied.
    using Apply = std::function<bool(const QString &value)>;
    const Apply applyDns = [this](const QString &v) {
        if (v == QLatin1String("0"))
            rgDNS->setItemIndex(0);
        else if (v == QLatin1String("1"))
            rgDNS->setItemIndex(1);
        return true;
    };
    const Apply applyServer = [this](const QString &v) {
        edtServidor->setText(v);
        return true;
    };
    const Apply applyPort = [this](const QString &v) {
        edtPorta->setText(v);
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
    const Apply applyIdle = [this](const QString &v) {
        edtOcioso->setText(v);
        return true;
    };
    const Apply applySignal = [this](const QString &v) {
        edtSinal->setText(v);
        return true;
    };

    const struct {
        Query query;
        Apply apply;
    } steps[] = {
        {{cmd::DnsQuery, OneChar, QStringLiteral("DNS recebido: "),
          QStringLiteral("Erro ao receber DNS!"),
          QStringLiteral("Falha ao receber DNS. Tente novamente")},
         applyDns},
        {{cmd::ServQuery, cmd::ExtractServer, QStringLiteral("Servidor recebido: "),
          QStringLiteral("Erro ao receber Servidor!"),
          QStringLiteral("Falha ao receber Servidor. Tente novamente")},
         applyServer},
        {{cmd::PortQuery, cmd::ExtractPort, QStringLiteral("Porta recebida: "),
          QStringLiteral("Erro ao receber Porta!"),
          QStringLiteral("Falha ao receber Porta. Tente novamente")},
         applyPort},
        {{cmd::OperQuery, OneChar, QStringLiteral("Operadora recebida: "),
          QStringLiteral("Erro ao receber Operadora!"),
          QStringLiteral("Falha ao receber Operadora. Tente novamente")},
         applyOperator},
        {{cmd::InicQuery, OneChar, QStringLiteral("Confirmar conexão recebida: "),
          QStringLiteral("Erro ao receber status de Confirmar conexão!"),
          QStringLiteral("Falha ao receber status de Confirmar conexão. Tente novamente")},
         applyConfirm},
        {{cmd::OcQuery, TwoChars, QStringLiteral("Checagem de conexão recebida: "),
          QStringLiteral("Erro ao receber Checagem de conexão!"),
          QStringLiteral("Falha ao receber Checagem de conexão. Tente novamente")},
         applyIdle},
        {{cmd::SinalQuery, TwoChars, QStringLiteral("Qualidade mínima do sinal recebida: "),
          QStringLiteral("Erro ao receber Qualidade Mínima do Sinal!"),
          QStringLiteral("Falha ao receber Qualidade mínima do sinal. Tente novamente")},
         applySignal},
    };

    bool first = true;
    for (const auto &step : steps) {
        if (!first)
            PumpedDelay(200);
        first = false;

        SendCommand(QByteArray(step.query.command));
        const QString reply = ReplyText();
        bool ok = cmd::IsAcknowledged(reply);
        if (ok) {
            const QString value = step.query.extract(reply);
            AppendLog(step.query.logPrefix + value);
            ok = step.apply(value);
        }
        if (!ok) {
            AppendLog(step.query.failLine);
            SetLogText(step.query.failText);
            bBusy = false;
            btnAtualizar->setEnabled(true);
            cbxPortas->setEnabled(true);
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
