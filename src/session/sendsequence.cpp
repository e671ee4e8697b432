// Writing the configuration to the modem, one command per setting, stopping
// at the first one the modem does not acknowledge.

#include "rules/characters.h"
#include "rules/commandset.h"
#include "rules/settings.h"
#include "session/modemsession.h"

void ModemSession::writeValues()
{
    pressSequenceButton(Operation::Send, &ModemSession::sendSteps);
}

// What a send step does with a value its field check refused.
enum class ModemSession::Refusal {
    // The step fails as a refused command would, with its own label.
    Fails,
    // The send ends with the field's format line alone; the field's own
    // label says what is wrong.
    EndsQuietly,
};

// One row of the send: the setting, and how its field is judged before
// (and, where an edit while the command goes out matters, after) its
// command goes out. A choice needs no judging.
struct ModemSession::SendStep {
    settings::Setting setting;
    // A pause before the field is judged, in milliseconds.
    int pauseMs;
    // The field's check, and the flag it leaves; null for a choice.
    void (ModemSession::*check)();
    bool State::*valid;
    // Whether the flag is read again once the modem has answered.
    bool recheck;
    Refusal refusal;
};

QByteArray ModemSession::writeCommand(settings::Setting setting) const
{
    cmd::FormValue value;
    if (settings::Define(setting).kind == settings::Kind::Choice)
        value.entry = m_form.ChoiceIndex(setting);
    else
        value.text = m_form.FieldText(ModemForm::FieldOf(setting));
    return cmd::WriteCommand(setting, value);
}

// Only a text the server check accepts goes out, and never one holding a
// control character.
void ModemSession::checkServerToSend()
{
    edtServidorExit();
    if (m_state.bServerValid &&
        chars::HoldsControlCharacter(m_form.FieldText(ModemForm::Field::Server)))
        m_state.bServerValid = false;
}

bool ModemSession::stopRequestedHere()
{
    // The send ends between two commands, never inside one.
    if (!m_stopRequested)
        return false;
    endFailedSequence(Outcome::Of(Operation::Send, Outcome::Result::Stopped));
    return true;
}

// Before the command: the field judged where it has a check.
void ModemSession::judgeBeforeSend(const SendStep &step)
{
    if (step.check) {
        (this->*step.check)();
        if (!(m_state.*step.valid)) {
            refuseValue(step);
            return;
        }
    }
    stopRequestedHere();
}

// After the command: either the modem did not take it, or the value was
// edited into a refused one while it went out; or it is logged as sent.
void ModemSession::judgeSent(const SendStep &step)
{
    const settings::Definition &setting = settings::Define(step.setting);
    const QString reply = m_transaction.ReplyText();
    const bool taken = acknowledged();
    const bool valid = !step.recheck || m_state.*step.valid;
    if (!taken || !valid) {
        const Outcome::Result result = taken ? Outcome::Result::InvalidValue : failureOf(reply);
        failSequence(QString::fromUtf16(setting.sendErrorLine), sendFailureText(setting, valid),
                     Outcome::Of(Operation::Send, result, step.setting, reply));
        return;
    }
    m_form.AppendLog(QString::fromUtf16(setting.sentLine));
    emit settingWritten(step.setting, reply);
}

void ModemSession::refuseValue(const SendStep &step)
{
    const settings::Definition &setting = settings::Define(step.setting);
    const QString formatLine =
        setting.formatErrorLine ? QString::fromUtf16(setting.formatErrorLine) : QString();
    if (!formatLine.isEmpty())
        m_form.AppendLog(formatLine);
    if (step.refusal == Refusal::EndsQuietly) {
        endFailedSequence(
            Outcome::Of(Operation::Send, Outcome::Result::InvalidValue, step.setting));
        return;
    }
    failSequence(QString::fromUtf16(setting.sendErrorLine), sendFailureText(setting, false),
                 Outcome::Of(Operation::Send, Outcome::Result::InvalidValue, step.setting));
}

// Only the server has a label of its own for a refused value.
QString ModemSession::sendFailureText(const settings::Definition &setting, bool valid)
{
    return setting.invalidValueFailure && !valid ? QString::fromUtf16(setting.invalidValueFailure)
                                                 : QString::fromUtf16(setting.sendFailure);
}

QList<Step> ModemSession::sendSteps()
{
    using settings::Setting;
    using R = Refusal;
    static const SendStep kSendSteps[] = {
        {Setting::Dns, 0, nullptr, nullptr, false, R::Fails},
        {Setting::Server, 0, &ModemSession::checkServerToSend, &State::bServerValid, true,
         R::Fails},
        {Setting::Port, 0, nullptr, nullptr, false, R::Fails},
        {Setting::Operator, 0, nullptr, nullptr, false, R::Fails},
        {Setting::Confirmation, 0, nullptr, nullptr, false, R::Fails},
        {Setting::Idle, 200, &ModemSession::edtOciosoExit, &State::bIdleValid, false,
         R::EndsQuietly},
        {Setting::Signal, 200, &ModemSession::edtSinalExit, &State::bSignalValid, true, R::Fails},
    };

    QList<Step> steps{{0, [this] { beginSequence(QStringLiteral("Enviando dados...")); }}};
    for (const SendStep &step : kSendSteps) {
        steps.append({0, [this, &step] {
                          if (!stopRequestedHere())
                              emit stepStarted(Operation::Send, step.setting);
                      }});
        // The command is built once the field has been judged: the check
        // may have rewritten it.
        steps.append({step.pauseMs, [this, &step] { judgeBeforeSend(step); },
                      [this, &step] { return writeCommand(step.setting); },
                      [this, &step](bool) { judgeSent(step); }});
    }
    steps.append(
        finishingSteps(QStringLiteral("Configurações enviadas com sucesso!"), Operation::Send));
    return steps;
}
