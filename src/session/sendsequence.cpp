// Writing the configuration to the modem, one command per setting, stopping
// at the first one the modem does not acknowledge.

#include "link/pumpeddelay.h"
#include "rules/commandset.h"
#include "rules/settings.h"
#include "session/modemsession.h"

#include <functional>
#include <optional>

void ModemSession::btnEnviarConfClick()
{
    pressSequenceButton(Operation::Send, &ModemSession::sendSequence);
}

namespace
{

QString formatErrorLine(settings::Setting setting)
{
    return QString::fromUtf16(settings::Define(setting).formatErrorLine);
}

} // namespace

void ModemSession::sendSequence()
{
    using Field = ModemForm::Field;
    beginSequence(QStringLiteral("Enviando dados..."));

    // What a step does before its command: the command to send, none (the
    // step then fails), or the end of the whole send without a word in the
    // log label (the field's own label says what is wrong).
    struct Command {
        std::optional<QByteArray> text;
        bool stopQuietly = false;
    };
    const auto send = [](QByteArray text) { return Command{std::move(text)}; };
    const Command none{};

    struct Step {
        settings::Setting setting;
        std::function<Command()> prepare;
        // Tested again after the transaction: the field may have been
        // edited meanwhile.
        const bool *valid;
    };
    using settings::Setting;

    const Step steps[] = {
        {Setting::Dns, [&] { return send(cmd::DnsCommand(m_form.DnsIndex())); }, nullptr},
        {Setting::Server,
         [&] {
             // Only a text the server check accepts goes out.
             edtServidorExit();
             if (m_state.bServerValid &&
                 settings::HoldsControlCharacter(m_form.FieldText(Field::Server)))
                 m_state.bServerValid = false;
             return m_state.bServerValid ? send(cmd::ServCommand(m_form.FieldText(Field::Server)))
                                         : none;
         },
         &m_state.bServerValid},
        {Setting::Port, [&] { return send(cmd::PortCommand(m_form.FieldText(Field::Port))); },
         nullptr},
        {Setting::Operator, [&] { return send(cmd::OperCommand(m_form.OperatorIndex())); },
         nullptr},
        {Setting::Confirmation,
         [&] {
             return send(cmd::InicCommand(m_form.ConfirmationChoice() ==
                                          ModemForm::Confirmation::Disabled));
         },
         nullptr},
        {Setting::Idle,
         [&] {
             PumpedDelay(200);
             edtOciosoExit();
             if (!m_state.bIdleValid) {
                 m_form.AppendLog(formatErrorLine(Setting::Idle));
                 return Command{std::nullopt, true};
             }
             return send(cmd::OcCommand(m_form.FieldText(Field::Idle)));
         },
         nullptr},
        {Setting::Signal,
         [&] {
             PumpedDelay(200);
             edtSinalExit();
             if (!m_state.bSignalValid) {
                 m_form.AppendLog(formatErrorLine(Setting::Signal));
                 return none;
             }
             return send(cmd::SinalCommand(m_form.FieldText(Field::Signal)));
         },
         &m_state.bSignalValid},
    };

    // Asked to stop: the send ends between two commands, never inside one.
    const auto stopHere = [this] {
        if (!m_stopRequested)
            return false;
        endFailedSequence(Outcome::Of(Operation::Send, Outcome::Result::Stopped));
        return true;
    };

    for (const Step &step : steps) {
        const settings::Definition &setting = settings::Define(step.setting);
        if (stopHere())
            return;
        emit stepStarted(Operation::Send, step.setting);
        const Command command = step.prepare();
        if (command.text && stopHere())
            return;
        if (command.stopQuietly) {
            endFailedSequence(Outcome::Of(Operation::Send, Outcome::Result::InvalidValue,
                                          step.setting, QString(), formatErrorLine(step.setting)));
            return;
        }
        if (command.text)
            m_transaction.SendCommand(*command.text);
        const QString reply = command.text ? m_transaction.ReplyText() : QString();
        const bool taken = command.text && acknowledged();
        const bool valid = !step.valid || *step.valid;
        if (!taken || !valid) {
            // Either the modem did not take the command, or the value was
            // refused before it went out (or edited while it did).
            const Outcome failure = Outcome::Of(
                Operation::Send,
                command.text && !taken ? failureOf(reply) : Outcome::Result::InvalidValue,
                step.setting, reply);
            // Only the server has a text of its own for a refused value.
            const QString failText = setting.invalidValueFailure && !valid
                                         ? QString::fromUtf16(setting.invalidValueFailure)
                                         : QString::fromUtf16(setting.sendFailure);
            failSequence(QString::fromUtf16(setting.sendErrorLine), failText, failure);
            return;
        }
        m_form.AppendLog(QString::fromUtf16(setting.sentLine));
        emit settingWritten(step.setting, reply);
    }

    finishSequence(QStringLiteral("Configurações enviadas com sucesso!"), Operation::Send);
}
