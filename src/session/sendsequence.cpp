// Writing the configuration to the modem, one command per setting, stopping
// at the first one the modem does not acknowledge; a field its check refuses
// ends the send before the first command.

#include "rules/commandset.h"
#include "rules/settings.h"
#include "session/modemsession.h"

void ModemSession::writeValues()
{
    writeValues(settings::All());
}

void ModemSession::writeValues(const QList<settings::Setting> &only)
{
    m_sendOnly = only;
    pressSend();
}

void ModemSession::pressSend()
{
    pressSequenceButton(Operation::Send, &ModemSession::sendSteps);
}

QByteArray ModemSession::writeCommand(settings::Setting setting) const
{
    cmd::FormValue value;
    if (settings::Define(setting).kind == settings::Kind::Choice)
        value.entry = m_form.ChoiceIndex(setting);
    else
        value.text = m_form.FieldText(ModemForm::FieldOf(setting));
    return cmd::WriteCommand(setting, value);
}

bool ModemSession::stopRequestedHere(Operation op)
{
    // The sequence ends between two commands, never inside one.
    if (!m_stopRequested)
        return false;
    endFailedSequence(Outcome::Of(op, Outcome::Result::Stopped));
    return true;
}

// Every field the send judges is judged before the first command: a field
// the window already shows as refused ends the send before anything is
// written, so the modem is never left holding only the settings before it.
void ModemSession::judgeAllBeforeSend()
{
    for (const settings::Setting setting : settings::All())
        if (!m_checks.passesBeforeSend(setting)) {
            refuseValue(setting);
            return;
        }
}

// Before the command: the field judged again where its row says so, since
// the operator may have edited it while the commands before it went out.
void ModemSession::judgeBeforeSend(settings::Setting setting)
{
    if (!m_checks.passesBeforeSend(setting)) {
        refuseValue(setting);
        return;
    }
    stopRequestedHere();
}

// After the command: either the modem did not take it, or the value was
// edited into a refused one while it went out; or it is logged as sent.
void ModemSession::judgeSent(settings::Setting setting)
{
    const settings::Definition &definition = settings::Define(setting);
    const QString reply = m_transaction.ReplyText();
    const bool taken = acknowledged();
    const bool valid =
        definition.sendCheck != settings::SendCheck::BeforeAndAfter || m_checks.isValid(setting);
    if (!taken || !valid) {
        const Outcome::Result result = taken ? Outcome::Result::InvalidValue : failureOf(reply);
        Outcome outcome = Outcome::Of(Operation::Send, result, setting, reply);
        outcome.commandWentOut = m_transaction.bytesWritten() > 0;
        failSequence(QString::fromUtf16(definition.sendErrorLine),
                     sendFailureText(definition, valid), outcome);
        return;
    }
    m_form.AppendLog(QString::fromUtf16(definition.sentLine));
    emit settingWritten(setting, reply);
}

void ModemSession::refuseValue(settings::Setting setting)
{
    const settings::Definition &definition = settings::Define(setting);
    if (definition.formatErrorLine)
        m_form.AppendLog(QString::fromUtf16(definition.formatErrorLine));
    const Outcome outcome = Outcome::Of(Operation::Send, Outcome::Result::InvalidValue, setting);
    if (definition.refusalEndsQuietly) {
        endFailedSequence(outcome);
        return;
    }
    failSequence(QString::fromUtf16(definition.sendErrorLine), sendFailureText(definition, false),
                 outcome);
}

// Only the server has a label of its own for a refused value.
QString ModemSession::sendFailureText(const settings::Definition &setting, bool valid)
{
    return setting.invalidValueFailure && !valid ? QString::fromUtf16(setting.invalidValueFailure)
                                                 : QString::fromUtf16(setting.sendFailure);
}

QList<Step> ModemSession::sendSteps()
{
    QList<Step> steps{{0, [this] {
                           beginSequence(QStringLiteral("Enviando dados..."));
                           judgeAllBeforeSend();
                       }}};
    for (const settings::Setting setting : settings::All()) {
        if (!m_sendOnly.contains(setting))
            continue;
        steps.append({0, [this, setting] {
                          if (!stopRequestedHere())
                              emit stepStarted(Operation::Send, setting);
                      }});
        // The command is built once the field has been judged: the check
        // may have rewritten it.
        steps.append({settings::Define(setting).sendPauseMs,
                      [this, setting] { judgeBeforeSend(setting); },
                      [this, setting] { return writeCommand(setting); },
                      [this, setting](bool) { judgeSent(setting); }});
    }
    steps.append(
        finishingSteps(QStringLiteral("Configurações enviadas com sucesso!"), Operation::Send));
    return steps;
}
