// Reading the modem's configuration: seven queries, each value logged and
// then written into its setting, which runs the same checks an operator's
// edit would.

#include "link/pumpeddelay.h"
#include "rules/commandset.h"
#include "rules/numbers.h"
#include "session/modemsession.h"

namespace
{

using Field = ModemForm::Field;

// Each value is applied as extracted. Returns false when the value cannot
// be applied, which ends the read.
using Apply = bool (*)(ModemForm &form, const QString &value);

bool ApplyDns(ModemForm &form, const QString &v)
{
    // Any other value leaves the choice as it is.
    if (v == QLatin1String("0"))
        form.SetDnsIndex(0);
    else if (v == QLatin1String("1"))
        form.SetDnsIndex(1);
    return true;
}

template <Field field> bool ApplyText(ModemForm &form, const QString &v)
{
    form.SetFieldText(field, v);
    return true;
}

bool ApplyOperator(ModemForm &form, const QString &v)
{
    const std::optional<qint32> n = StrToIntStrict(v);
    if (!n)
        return false; // not an operator number: the read cannot go on
    const int index = *n - 1;
    form.SetOperatorIndex(index >= 0 && index < cmd::OperatorNames().size() ? index : -1);
    return true;
}

bool ApplyConfirmation(ModemForm &form, const QString &v)
{
    if (v == QLatin1String("H"))
        form.SetConfirmation(ModemForm::Confirmation::Enabled);
    else if (v == QLatin1String("D"))
        form.SetConfirmation(ModemForm::Confirmation::Disabled);
    return true;
}

QString OneChar(const QString &reply)
{
    return cmd::ExtractFixed(reply, 1);
}

QString TwoChars(const QString &reply)
{
    return cmd::ExtractFixed(reply, 2);
}

struct ReadStep {
    const char *query;
    QString (*extract)(const QString &reply);
    Apply apply;
    const char16_t *logPrefix;
    const char16_t *failLine;
    const char16_t *failText;
};

const ReadStep kReadSteps[] = {
    {cmd::DnsQuery, OneChar, ApplyDns, u"DNS recebido: ", u"Erro ao receber DNS!",
     u"Falha ao receber DNS. Tente novamente"},
    {cmd::ServQuery, cmd::ExtractServer, ApplyText<Field::Server>, u"Servidor recebido: ",
     u"Erro ao receber Servidor!", u"Falha ao receber Servidor. Tente novamente"},
    {cmd::PortQuery, cmd::ExtractPort, ApplyText<Field::Port>, u"Porta recebida: ",
     u"Erro ao receber Porta!", u"Falha ao receber Porta. Tente novamente"},
    {cmd::OperQuery, OneChar, ApplyOperator, u"Operadora recebida: ", u"Erro ao receber Operadora!",
     u"Falha ao receber Operadora. Tente novamente"},
    {cmd::InicQuery, OneChar, ApplyConfirmation, u"Confirmar conexão recebida: ",
     u"Erro ao receber status de Confirmar conexão!",
     u"Falha ao receber status de Confirmar conexão. Tente novamente"},
    {cmd::OcQuery, TwoChars, ApplyText<Field::Idle>, u"Checagem de conexão recebida: ",
     u"Erro ao receber Checagem de conexão!",
     u"Falha ao receber Checagem de conexão. Tente novamente"},
    {cmd::SinalQuery, TwoChars, ApplyText<Field::Signal>, u"Qualidade mínima do sinal recebida: ",
     u"Erro ao receber Qualidade Mínima do Sinal!",
     u"Falha ao receber Qualidade mínima do sinal. Tente novamente"},
};

} // namespace

void ModemSession::btnReceberConfClick()
{
    pressSequenceButton(Operation::Receive, &ModemSession::readSequence);
}

void ModemSession::readSequence()
{
    beginSequence(QStringLiteral("Recebendo dados..."));
    PumpedDelay(800);

    bool first = true;
    for (const ReadStep &step : kReadSteps) {
        if (!first)
            PumpedDelay(200);
        first = false;

        m_transaction.SendCommand(QByteArray(step.query));
        const QString reply = m_transaction.ReplyText();
        bool ok = cmd::IsAcknowledged(reply);
        if (ok) {
            const QString value = step.extract(reply);
            // The value is logged before it is applied.
            m_form.AppendLog(QString::fromUtf16(step.logPrefix) + value);
            ok = step.apply(m_form, value);
        }
        if (!ok) {
            failSequence(QString::fromUtf16(step.failLine), QString::fromUtf16(step.failText));
            emit finished(Operation::Receive, false);
            return;
        }
    }

    finishSequence(QStringLiteral("Configurações recebidas com sucesso!"), Operation::Receive);
    emit finished(Operation::Receive, true);
}
