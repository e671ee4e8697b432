#pragma once

// What became of one attachment, in four classes a line operator and a
// report count by: passed, failed (the unit's fault), the bench's own error,
// or cut short. Each finished line of the trail says its class; a line of an
// older form, which had none, is given the class its result and exit code
// make.

#include <QString>
#include <QStringList>
#include <optional>

namespace cli
{

enum class AttachmentOutcome {
    // Written and verified, or the modem held the profile already.
    Pass,
    // The unit refused, does not hold what was written, was written in part,
    // stayed silent to a command, or had no label where one is required.
    Fail,
    // The bench's own fault: the port could not be opened or another
    // program held it, no thread could be had, the record could not be kept.
    Error,
    // Unplugged mid-way (the port vanished under the operation), stopped by
    // a signal or the window's stop, or a power cut.
    Aborted,
};

inline constexpr int kAttachmentOutcomes = 4;

// What the verdict alone cannot tell: why a port was unavailable, or a
// fault of the bench's beside the modem.
enum class OutcomeCause {
    // Nothing more is known (a line of an older form).
    Unknown,
    // The port went away once the modem had been recognised on it.
    PortLost,
    // The port could not be opened, or another program held it.
    PortNotOpened,
    // The bench could not do its part: no thread, the record not kept.
    BenchFault,
};

// The class of a finished attachment, from its result's name ("ok",
// "partial_write", "interrupted", "aborted", ...), its exit code (unset
// where the line holds none that is valid) and what else is known.
AttachmentOutcome OutcomeOf(const QString &result, std::optional<int> exitCode,
                            OutcomeCause cause = OutcomeCause::Unknown);

// The stable identifier in JSON and CSV: "pass", "fail", "error", "aborted".
QString OutcomeName(AttachmentOutcome outcome);
// An identifier read back; unset where it is none of the four.
std::optional<AttachmentOutcome> OutcomeNamed(const QString &name);
// The word on screen: "OK", "FALHOU", "ERRO DA BANCADA", "INTERROMPIDO".
QString OutcomeWord(AttachmentOutcome outcome);
// The four identifiers, in the classes' order.
QStringList OutcomeNames();

// How many attachments of each outcome.
struct OutcomeCounts {
    qint64 counts[kAttachmentOutcomes] = {};

    qint64 of(AttachmentOutcome outcome) const { return counts[int(outcome)]; }
    void count(AttachmentOutcome outcome) { ++counts[int(outcome)]; }
    bool operator==(const OutcomeCounts &other) const = default;
};
// A shift's counts in words: "3 OK, 1 falhou, 0 erro da bancada, 1
// interrompido".
QString OutcomeCountsText(const OutcomeCounts &counts);

} // namespace cli
