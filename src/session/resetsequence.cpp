// Restoring the modem's factory settings and showing them.

#include "link/pumpeddelay.h"
#include "rules/commandset.h"
#include "rules/settings.h"
#include "session/modemsession.h"

void ModemSession::btnResetarClick()
{
    // The label keeps the colour the last send or read gave it.
    m_form.SetLogText(QString());
    if (!takeOrDefer(Operation::Reset))
        return;
    const PortOwner::Hold hold(m_owner, Operation::Reset);
    resetSequence();
}

void ModemSession::resetSequence()
{
    m_form.SetActionButtonsEnabled(false);
    m_state.bBusy = true;
    // The port must not change under the sequence's transaction.
    m_form.SetControlEnabled(ModemForm::Control::PortList, false);
    PumpedDelay(500);
    m_form.AppendLog(QStringLiteral("Resetando..."));
    m_transaction.SendCommand(QByteArray(cmd::Clear));
    const QString reply = m_transaction.ReplyText();
    Outcome outcome = Outcome::Of(Operation::Reset, Outcome::Result::Success, std::nullopt, reply);

    if (acknowledged()) {
        // The factory values are shown without asking the modem; each write
        // runs the checks an operator's edit would, as a read's does.
        for (const settings::Setting setting : settings::All())
            showValue(setting, QString::fromUtf16(settings::Define(setting).factoryValue));
        PumpedDelay(500);
        m_form.AppendLog(QStringLiteral("Resetado com sucesso!"));
        m_form.SetActionButtonsEnabled(true);
        m_form.AppendLog(Separator());
    } else {
        outcome.result = failureOf(reply);
        outcome.failureText =
            QStringLiteral("Falha ao resetar as configurações de fábrica. Tente novamente");
        m_form.AppendLog(QStringLiteral("Erro ao resetar as configurações!"));
        m_form.SetLogText(outcome.failureText);
        m_form.SetControlEnabled(ModemForm::Control::RefreshButton, true);
        m_state.bBusy = false;
        m_form.SetActionButtonsEnabled(true);
    }

    PumpedDelay(500);
    m_state.bBusy = false;
    m_form.SetActionButtonsEnabled(true);
    m_form.SetControlEnabled(ModemForm::Control::PortList, true);
    emit finished(outcome);
}
