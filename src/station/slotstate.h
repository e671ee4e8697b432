#pragma once

// What one slot of the bench is doing, as every front end shows it: a word
// the operator reads from a distance ("lendo 3/7", "OK", "FALHOU"), the
// unit's label, the time since the modem was put in. The watcher says it
// each time it changes; the front ends draw it their own way.

#include "provisioning/portjob.h"
#include "station/attachmentoutcome.h"

#include <QMetaType>
#include <QString>
#include <optional>

namespace cli
{

struct SlotState {
    // The classes a slot goes through. Waiting: the port is there, no modem
    // answered yet (or none did: reason says so). Reading, Writing,
    // Verifying: the modem's job under way, step of steps. Passed, Failed,
    // BenchError, Aborted: the attachment's verdict, the modem may be taken
    // out. Removed: the modem was taken out.
    enum class Kind {
        Waiting,
        Reading,
        Writing,
        Verifying,
        Passed,
        Failed,
        BenchError,
        Aborted,
        Removed
    };

    // The port's entry as the bench found it (what its patterns matched),
    // and the device's name as the job opened it.
    QString identity;
    QString port;
    // Where the port sits (its USB path), when the system says.
    QString slot;
    Kind kind = Kind::Waiting;
    int step = 0;
    int steps = 0;
    // Why it failed, or why the bench could not do its part, in words.
    QString reason;
    // The unit's label, once it has one.
    std::optional<QString> label;
    // Since the modem was put in, when the state was said.
    qint64 elapsedMs = 0;
    // This state is an attachment's verdict, as its record counts it: said
    // once per attachment.
    bool verdict = false;

    // The modem's job is under way, or the port awaits its modem: its time
    // still runs. (A port set aside waits for nothing.)
    bool working() const;
};

// The state's class in a word: "aguardando", "lendo", "gravando",
// "conferindo", "OK", "FALHOU", "ERRO DA BANCADA", "INTERROMPIDO",
// "retirado".
QString SlotKindWord(SlotState::Kind kind);
// The state as a line says it: the word, the step under way ("lendo 3/7"),
// the reason after a colon.
QString SlotStateText(const SlotState &state);
// The phase of a job as a slot shows it; nullopt for the watch that
// follows a verdict, which changes nothing the slot shows.
std::optional<SlotState::Kind> SlotKindOf(JobPhase phase);
// The verdict of an attachment from its outcome (OutcomeOf, as its finished
// line has it), and whether that line was kept: one the trail does not hold
// is the bench's fault, whatever the modem did.
SlotState::Kind VerdictKind(AttachmentOutcome outcome, bool recordKept);

} // namespace cli

Q_DECLARE_METATYPE(cli::SlotState)
