// Reading the modem's configuration: seven queries, each value logged and
// then written into its setting, which runs the same checks an operator's
// edit would.

#include "rules/commandset.h"
#include "rules/numbers.h"
#include "rules/settings.h"
#include "session/modemsession.h"

bool ModemSession::showValue(settings::Setting setting, const QString &value)
{
    const settings::Definition &definition = settings::Define(setting);
    if (definition.kind != settings::Kind::Choice) {
        m_form.SetFieldText(ModemForm::FieldOf(setting), value);
        return true;
    }
    if (const std::optional<int> entry = settings::EntryFor(setting, value)) {
        m_form.SelectChoice(setting, *entry);
        return true;
    }
    if (definition.unlisted == settings::Unlisted::KeepsChoice)
        return true;
    // Not a number of the choice at all: the read cannot go on.
    if (!StrToIntStrict(value))
        return false;
    m_form.SelectChoice(setting, -1);
    return true;
}

void ModemSession::read()
{
    pressSequenceButton(Operation::Receive, &ModemSession::readSteps);
}

// The first query 800 ms after the opening line, each next one 200 ms after
// the last reply; then the read's closing steps.
QList<Step> ModemSession::readSteps()
{
    QList<Step> steps{{0, [this] { beginSequence(QStringLiteral("Recebendo dados...")); }}};
    int pauseMs = 800;
    for (const settings::Setting setting : settings::All()) {
        steps.append({pauseMs,
                      [this, setting] {
                          if (!stopRequestedHere(Operation::Receive))
                              emit stepStarted(Operation::Receive, setting);
                      },
                      [setting] { return QByteArray(settings::Define(setting).query); },
                      [this, setting](bool) { judgeRead(setting); }});
        pauseMs = 200;
    }
    steps.append(
        finishingSteps(QStringLiteral("Configurações recebidas com sucesso!"), Operation::Receive));
    return steps;
}

void ModemSession::judgeRead(settings::Setting setting)
{
    const settings::Definition &definition = settings::Define(setting);
    const QString reply = m_transaction.ReplyText();
    Outcome failure = Outcome::Of(Operation::Receive, failureOf(reply), setting, reply);
    bool ok = cmd::IsAcknowledged(reply);
    if (ok) {
        const QString value = cmd::ReplyValue(setting, reply);
        // The value is logged before it is applied.
        m_form.AppendLog(QString::fromUtf16(definition.receivedLine) + value);
        emit settingRead(setting, reply, value);
        ok = showValue(setting, value);
        failure.result = Outcome::Result::InvalidValue;
    }
    if (!ok)
        failSequence(QString::fromUtf16(definition.receiveErrorLine),
                     QString::fromUtf16(definition.receiveFailure), failure);
}
