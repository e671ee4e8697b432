// Reading the modem's configuration: seven queries, each value logged and
// then written into its setting, which runs the same checks an operator's
// edit would.

#include "rules/commandset.h"
#include "rules/numbers.h"
#include "rules/settings.h"
#include "session/modemsession.h"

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

// How the read takes each setting's value out of its reply; the query and
// the texts are the setting's own.
struct ReadStep {
    settings::Setting setting;
    QString (*extract)(const QString &reply);
};

const ReadStep kReadSteps[] = {
    {settings::Setting::Dns, OneChar},           {settings::Setting::Server, cmd::ExtractServer},
    {settings::Setting::Port, cmd::ExtractPort}, {settings::Setting::Operator, OneChar},
    {settings::Setting::Confirmation, OneChar},  {settings::Setting::Idle, TwoChars},
    {settings::Setting::Signal, TwoChars},
};

} // namespace

bool ModemSession::showValue(settings::Setting setting, const QString &value)
{
    using Field = ModemForm::Field;
    using settings::Setting;
    switch (setting) {
    case Setting::Dns:
        // Any other value leaves the choice as it is.
        if (value == QLatin1String("0"))
            m_form.SetDnsIndex(0);
        else if (value == QLatin1String("1"))
            m_form.SetDnsIndex(1);
        return true;
    case Setting::Server:
        m_form.SetFieldText(Field::Server, value);
        return true;
    case Setting::Port:
        m_form.SetFieldText(Field::Port, value);
        return true;
    case Setting::Operator: {
        const std::optional<qint32> n = StrToIntStrict(value);
        if (!n)
            return false; // not an operator number: the read cannot go on
        const int index = *n - 1;
        m_form.SetOperatorIndex(index >= 0 && index < cmd::OperatorNames().size() ? index : -1);
        return true;
    }
    case Setting::Confirmation:
        if (value == QLatin1String("H"))
            m_form.SetConfirmation(ModemForm::Confirmation::Enabled);
        else if (value == QLatin1String("D"))
            m_form.SetConfirmation(ModemForm::Confirmation::Disabled);
        return true;
    case Setting::Idle:
        m_form.SetFieldText(Field::Idle, value);
        return true;
    case Setting::Signal:
        m_form.SetFieldText(Field::Signal, value);
        return true;
    }
    return false;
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
    for (const ReadStep &step : kReadSteps) {
        const settings::Setting setting = step.setting;
        const auto extract = step.extract;
        steps.append({pauseMs, [this, setting] { emit stepStarted(Operation::Receive, setting); },
                      [setting] { return QByteArray(settings::Define(setting).query); },
                      [this, setting, extract](bool) { judgeRead(setting, extract); }});
        pauseMs = 200;
    }
    steps.append(
        finishingSteps(QStringLiteral("Configurações recebidas com sucesso!"), Operation::Receive));
    return steps;
}

void ModemSession::judgeRead(settings::Setting setting, QString (*extract)(const QString &))
{
    const settings::Definition &definition = settings::Define(setting);
    const QString reply = m_transaction.ReplyText();
    Outcome failure = Outcome::Of(Operation::Receive, failureOf(reply), setting, reply);
    bool ok = cmd::IsAcknowledged(reply);
    if (ok) {
        const QString value = extract(reply);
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
