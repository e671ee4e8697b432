#include "provisioning/stepwords.h"

namespace cli
{

namespace
{

using settings::Setting;

// How the tool names each setting when a step of it fails (its caption,
// unless named here), and its words for a value refused before or while its
// command went out. The tool's reports have always said it this way (the
// server's send included), and scripts may look for it.
struct StepWords {
    Setting setting;
    // Before the name when a read fails, and the name in place of the
    // caption; null for none.
    const char16_t *readPrefix;
    const char16_t *name;
    const char16_t *writeRetry;
    // How a refused value is told: as a failed write, as a write of an
    // invalid address, or as a value that could not be formatted.
    enum class Refused { AsFailedWrite, AsInvalidAddress, AsFormatError } refused;
};

constexpr StepWords kWords[] = {
    {Setting::Dns, nullptr, nullptr, u"Tente novamente", StepWords::Refused::AsFailedWrite},
    {Setting::Server, nullptr, u"Servidor", u"Tente noavmente",
     StepWords::Refused::AsInvalidAddress},
    {Setting::Port, nullptr, nullptr, u"Tente novamente", StepWords::Refused::AsFailedWrite},
    {Setting::Operator, nullptr, nullptr, u"Tente novamente", StepWords::Refused::AsFailedWrite},
    {Setting::Confirmation, u"status de ", nullptr, u"Tente novamente",
     StepWords::Refused::AsFailedWrite},
    {Setting::Idle, nullptr, nullptr, u"Tente novamente", StepWords::Refused::AsFormatError},
    {Setting::Signal, nullptr, nullptr, u"Tente novamente", StepWords::Refused::AsFailedWrite},
};
static_assert(settings::OneRowEach(kWords));

QString Name(const StepWords &words)
{
    return QString::fromUtf16(words.name ? words.name : settings::Define(words.setting).caption);
}

// "Falha ao <what>. Tente novamente", the retry in the setting's own words.
QString Failed(const QString &what, const QString &retry = QStringLiteral("Tente novamente"))
{
    return QStringLiteral("Falha ao ") + what + QStringLiteral(". ") + retry;
}

const StepWords &WordsFor(Setting setting)
{
    return kWords[settings::IndexOf(setting)];
}

QString ReadFailure(const StepWords &words)
{
    const QString prefix = words.readPrefix ? QString::fromUtf16(words.readPrefix) : QString();
    return Failed(QStringLiteral("receber ") + prefix + Name(words));
}

QString WriteFailure(const StepWords &words, Outcome::Result result)
{
    const QString name = Name(words);
    if (result == Outcome::Result::InvalidValue) {
        switch (words.refused) {
        case StepWords::Refused::AsInvalidAddress:
            return QStringLiteral("Falha ao enviar ") + name + QStringLiteral(": IP Inválido!");
        case StepWords::Refused::AsFormatError:
            return QStringLiteral("Erro de formatação da ") + name + QLatin1Char('!');
        case StepWords::Refused::AsFailedWrite:
            break;
        }
    }
    return Failed(QStringLiteral("enviar ") + name, QString::fromUtf16(words.writeRetry));
}

} // namespace

QString FailedStepText(const Outcome &outcome)
{
    using Result = Outcome::Result;
    if (outcome.result == Result::Success || outcome.result == Result::Stopped ||
        outcome.result == Result::NotOpened)
        return QString();
    switch (outcome.operation) {
    case Operation::Receive:
        return outcome.setting ? ReadFailure(WordsFor(*outcome.setting)) : QString();
    case Operation::Send:
        return outcome.setting ? WriteFailure(WordsFor(*outcome.setting), outcome.result)
                               : QString();
    case Operation::Reset:
        return Failed(QStringLiteral("resetar as configurações de fábrica"));
    case Operation::None:
    case Operation::StartLink:
    case Operation::PortChange:
    case Operation::Refresh:
    case Operation::Poll:
        break;
    }
    return QString();
}

} // namespace cli
