// Writing the configuration to the modem, one command per setting, stopping
// at the first one the modem does not acknowledge.

#include "link/pumpeddelay.h"
#include "rules/commandset.h"
#include "session/modemsession.h"

#include <functional>
#include <optional>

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

void ModemSession::btnEnviarConfClick()
{
    pressSequenceButton(Operation::Send, &ModemSession::sendSequence);
}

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
        std::function<Command()> prepare;
        // Tested again after the transaction: the field may have been
        // edited meanwhile.
        const bool *valid;
        const char16_t *successLine;
        const char16_t *failLine;
        const char16_t *failText;
    };

    const Step steps[] = {
        {[&] { return send(cmd::DnsCommand(m_form.DnsIndex())); }, nullptr,
         u"DNS enviado com sucesso!", u"Erro ao enviar DNS!",
         u"Falha ao enviar DNS. Tente novamente"},
        {[&] {
             // Only a text the server check accepts goes out.
             edtServidorExit();
             if (m_state.bServerValid && HoldsControlCharacter(m_form.FieldText(Field::Server)))
                 m_state.bServerValid = false;
             return m_state.bServerValid ? send(cmd::ServCommand(m_form.FieldText(Field::Server)))
                                         : none;
         },
         &m_state.bServerValid, u"Servidor enviado com sucesso!", u"Erro ao enviar Servidor!",
         nullptr},
        {[&] { return send(cmd::PortCommand(m_form.FieldText(Field::Port))); }, nullptr,
         u"Porta enviada com sucesso!", u"Erro ao enviar Porta!",
         u"Falha ao enviar Porta. Tente novamente"},
        {[&] { return send(cmd::OperCommand(m_form.OperatorIndex())); }, nullptr,
         u"Operadora enviada com sucesso!", u"Erro ao enviar Operadora!",
         u"Falha ao enviar Operadora. Tente novamente"},
        {[&] {
             return send(cmd::InicCommand(m_form.ConfirmationChoice() ==
                                          ModemForm::Confirmation::Disabled));
         },
         nullptr, u"Confirmar conexão enviada com sucesso!", u"Erro ao enviar Confirmar Conexão!",
         u"Falha ao enviar Confirmar conexão. Tente novamente"},
        {[&] {
             PumpedDelay(200);
             edtOciosoExit();
             if (!m_state.bIdleValid) {
                 m_form.AppendLog(QStringLiteral("Erro de formatação da Checagem de conexão!"));
                 return Command{std::nullopt, true};
             }
             return send(cmd::OcCommand(m_form.FieldText(Field::Idle)));
         },
         nullptr, u"Checagem de conexão enviada com sucesso!",
         u"Erro ao enviar Checagem de conexão!",
         u"Falha ao enviar Checagem de conexão. Tente novamente"},
        {[&] {
             PumpedDelay(200);
             edtSinalExit();
             if (!m_state.bSignalValid) {
                 m_form.AppendLog(
                     QStringLiteral("Erro de formatação da Qualidade mínima do sinal!"));
                 return none;
             }
             return send(cmd::SinalCommand(m_form.FieldText(Field::Signal)));
         },
         &m_state.bSignalValid, u"Qualidade mínima do sinal enviado com sucesso!",
         u"Erro ao enviar Qualidade mínima do sinal!",
         u"Falha ao enviar Qualidade mínima do sinal. Tente novamente"},
    };

    // Asked to stop: the send ends between two commands, never inside one.
    const auto stopHere = [this] {
        if (!m_stopRequested)
            return false;
        endFailedSequence();
        emit finished(Operation::Send, false);
        return true;
    };

    for (const Step &step : steps) {
        if (stopHere())
            return;
        const Command command = step.prepare();
        if (command.text && stopHere())
            return;
        if (command.stopQuietly) {
            endFailedSequence();
            emit finished(Operation::Send, false);
            return;
        }
        if (command.text)
            m_transaction.SendCommand(*command.text);
        const bool ok = command.text && acknowledged() && (!step.valid || *step.valid);
        if (!ok) {
            // Only the server step has two failure texts: a refused address
            // never went out at all.
            const QString failText =
                step.failText          ? QString::fromUtf16(step.failText)
                : m_state.bServerValid ? QStringLiteral("Falha ao enviar Servidor. Tente noavmente")
                                       : QStringLiteral("Falha ao enviar Servidor: IP Inválido!");
            failSequence(QString::fromUtf16(step.failLine), failText);
            emit finished(Operation::Send, false);
            return;
        }
        m_form.AppendLog(QString::fromUtf16(step.successLine));
    }

    finishSequence(QStringLiteral("Configurações enviadas com sucesso!"), Operation::Send);
    emit finished(Operation::Send, true);
}
