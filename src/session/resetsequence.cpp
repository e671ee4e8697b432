// Restoring the modem's factory settings and showing them.

#include "link/pumpeddelay.h"
#include "rules/commandset.h"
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
    using Field = ModemForm::Field;
    m_form.SetActionButtonsEnabled(false);
    m_state.bBusy = true;
    // The port must not change under the sequence's transaction.
    m_form.SetControlEnabled(ModemForm::Control::PortList, false);
    PumpedDelay(500);
    m_form.AppendLog(QStringLiteral("Resetando..."));
    m_transaction.SendCommand(QByteArray(cmd::Clear));

    const bool success = acknowledged();
    if (success) {
        // The factory values are shown without asking the modem; each write
        // runs the checks an operator's edit would.
        m_form.SetDnsIndex(0);
        m_form.SetFieldText(Field::Server, QStringLiteral("000.000.000.000"));
        m_form.SetFieldText(Field::Port, QStringLiteral("00000"));
        m_form.SetOperatorIndex(3);
        m_form.SetConfirmation(ModemForm::Confirmation::Disabled);
        m_form.SetFieldText(Field::Idle, QStringLiteral("15"));
        m_form.SetFieldText(Field::Signal, QStringLiteral("10"));
        PumpedDelay(500);
        m_form.AppendLog(QStringLiteral("Resetado com sucesso!"));
        m_form.SetActionButtonsEnabled(true);
        m_form.AppendLog(Separator());
    } else {
        m_form.AppendLog(QStringLiteral("Erro ao resetar as configurações!"));
        m_form.SetLogText(
            QStringLiteral("Falha ao resetar as configurações de fábrica. Tente novamente"));
        m_form.SetControlEnabled(ModemForm::Control::RefreshButton, true);
        m_state.bBusy = false;
        m_form.SetActionButtonsEnabled(true);
    }

    PumpedDelay(500);
    m_state.bBusy = false;
    m_form.SetActionButtonsEnabled(true);
    m_form.SetControlEnabled(ModemForm::Control::PortList, true);
    emit finished(Operation::Reset, success);
}
