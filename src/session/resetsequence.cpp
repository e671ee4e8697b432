// Restoring the modem's factory settings and showing them.

#include "rules/commandset.h"
#include "rules/settings.h"
#include "session/modemsession.h"

namespace
{

// The reset's pause before its first line and before it gives the port back.
constexpr int kResetPauseMs = 500;

// One row of the reset: a command and what its acknowledgement makes the
// session do, or the lines its failure logs and shows.
struct ResetStep {
    const char *command;
    void (ModemSession::*whenTaken)();
    const char16_t *errorLine;
    const char16_t *failure;
};

} // namespace

void ModemSession::restoreFactoryValues()
{
    // The label keeps the colour the last send or read gave it.
    m_form.SetLogText(QString());
    if (!request(Operation::Reset))
        return;
    m_runner.run(resetSteps());
}

// The factory values are shown without asking the modem; each write runs
// the checks an operator's edit would, as a read's does.
void ModemSession::showFactoryValues()
{
    for (const settings::Setting setting : settings::All())
        showValue(setting, QString::fromUtf16(settings::Define(setting).factoryValue));
}

QList<Step> ModemSession::resetSteps()
{
    static const ResetStep kResetSteps[] = {
        {cmd::Clear, &ModemSession::showFactoryValues, u"Erro ao resetar as configurações!",
         u"Falha ao resetar as configurações de fábrica. Tente novamente"},
    };

    QList<Step> steps{{0, [this] { beginSequence(); }}};
    QString startLine = QStringLiteral("Resetando...");
    for (const ResetStep &step : kResetSteps) {
        steps.append({startLine.isEmpty() ? 0 : kResetPauseMs,
                      [this, startLine] {
                          if (!startLine.isEmpty())
                              m_form.AppendLog(startLine);
                      },
                      [&step] { return QByteArray(step.command); },
                      [this, &step](bool) {
                          const QString reply = m_transaction.ReplyText();
                          if (!acknowledged()) {
                              failSequence(QString::fromUtf16(step.errorLine),
                                           QString::fromUtf16(step.failure),
                                           Outcome::Of(Operation::Reset, failureOf(reply),
                                                       std::nullopt, reply));
                              return;
                          }
                          m_outcome = Outcome::Of(Operation::Reset, Outcome::Result::Success,
                                                  std::nullopt, reply);
                          (this->*step.whenTaken)();
                      }});
        startLine.clear();
    }
    steps.append({
        {0, [this] { enterMode(Mode::Closing); }},
        {kResetPauseMs,
         [this] {
             m_form.AppendLog(QStringLiteral("Resetado com sucesso!"));
             switchControls(Moment::FactoryValuesRestored);
             m_form.AppendLog(Separator());
         }},
        {kResetPauseMs, {}},
    });
    return steps;
}
