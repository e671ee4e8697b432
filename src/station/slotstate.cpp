/*
 * Gives a slot's state its shown form and derives that state from a job's phase or an attachment's
 * outcome. While a job runs, SlotKindOf turns its phase into a kind; at the end VerdictKind picks
 * the kind from the outcome, and SlotStateText puts either into words.
 */
#include "station/slotstate.h"

namespace cli
{

bool SlotState::working() const
{
    // A port where no modem answered is set aside: nothing runs there.
    return (kind == Kind::Waiting && reason.isEmpty()) || kind == Kind::Reading ||
           kind == Kind::Writing || kind == Kind::Verifying;
}

QString SlotKindWord(SlotState::Kind kind)
{
    switch (kind) {
    case SlotState::Kind::Waiting:
        return QStringLiteral("aguardando");
    case SlotState::Kind::Reading:
        return QStringLiteral("lendo");
    case SlotState::Kind::Writing:
        return QStringLiteral("gravando");
    case SlotState::Kind::Verifying:
        return QStringLiteral("conferindo");
    case SlotState::Kind::Passed:
        return QStringLiteral("OK");
    case SlotState::Kind::Failed:
        return QStringLiteral("FALHOU");
    case SlotState::Kind::BenchError:
        return QStringLiteral("ERRO DA BANCADA");
    case SlotState::Kind::Aborted:
        return QStringLiteral("INTERROMPIDO");
    case SlotState::Kind::Removed:
        return QStringLiteral("retirado");
    }
    return QString();
}

QString SlotStateText(const SlotState &state)
{
    QString text = SlotKindWord(state.kind);
    // The counter is shown just for a working state with steps: Reading at 3 of 7 gives "lendo
    // 3/7", while Passed with the same numbers gives "OK". A Waiting state with a reason is not
    // working, so it shows the reason alone.
    if (state.working() && state.steps > 0)
        text += QLatin1Char(' ') + QString::number(state.step) + QLatin1Char('/') +
                QString::number(state.steps);
    if (!state.reason.isEmpty())
        text += QStringLiteral(": ") + state.reason;
    return text;
}

std::optional<SlotState::Kind> SlotKindOf(JobPhase phase)
{
    // Without a default label, a compiler can warn when a new phase has no case here.
    switch (phase) {
    case JobPhase::Opening:
    case JobPhase::Waiting:
        return SlotState::Kind::Waiting;
    case JobPhase::ReadingCurrent:
    case JobPhase::Reading:
        return SlotState::Kind::Reading;
    case JobPhase::Sending:
    case JobPhase::Resetting:
        return SlotState::Kind::Writing;
    case JobPhase::ReadingBack:
        return SlotState::Kind::Verifying;
    case JobPhase::Watching:
        return std::nullopt;
    }
    return std::nullopt;
}

SlotState::Kind VerdictKind(AttachmentOutcome outcome, bool recordKept)
{
    // Tested before the outcome: a Pass whose line was not kept shows as "ERRO DA BANCADA".
    if (!recordKept)
        return SlotState::Kind::BenchError;
    switch (outcome) {
    case AttachmentOutcome::Pass:
        return SlotState::Kind::Passed;
    case AttachmentOutcome::Fail:
        return SlotState::Kind::Failed;
    case AttachmentOutcome::Error:
        return SlotState::Kind::BenchError;
    case AttachmentOutcome::Aborted:
        return SlotState::Kind::Aborted;
    }
    return SlotState::Kind::BenchError;
}

} // namespace cli
