#pragma once

// Which of a trail's records a reader wants: those begun in a span of local
// time, those of one result, of one outcome, of one station, of one
// operator, of one unit's label, or any of these together. The times the
// operator gives are read in the computer's local time; the records keep
// theirs in UTC.

#include "station/audittrail.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace cli
{

// The moment a record's start stands for: its ISO 8601 text, in UTC where
// it names no offset (as the bench has always written it); unset where it
// is no time.
std::optional<QDateTime> AuditEntryTime(const QString &started);

// A day or a moment as the operator writes it, in local time: "hoje",
// "ontem", "2026-12-30", "2026-12-30T14:00" (or with a space, or with
// seconds). today is the local date "hoje" stands for.
struct LocalSpan {
    // The first moment it covers, and the first it no longer covers: a whole
    // day from its start to the next day's, a moment alone up to the next
    // millisecond.
    QDateTime first;
    QDateTime end;
};
std::optional<LocalSpan> ReadLocalSpan(const QString &text, const QDate &today);

// The results a record may have, by their JSON names, in the exit codes'
// order, then the bench's own: "aborted" (begun and never ended),
// "no_label" (no label where one is required) and "already_held", last.
QStringList AuditResultNames();
// A result's words for a reader ("gravado em parte", "já com o perfil");
// a name no table knows stays as it is.
QString AuditResultText(const QString &name);

struct AuditFilter {
    // From this moment on, and before that one.
    std::optional<QDateTime> since;
    std::optional<QDateTime> before;
    // A result's JSON name; empty for any.
    QString result;
    // An outcome; unset for any.
    std::optional<AttachmentOutcome> outcome;
    // The station's id and the operator's name, each matched whole, case
    // and all; a record that names none (one of the first form) is of no
    // station and no operator.
    std::optional<QString> station;
    std::optional<QString> operatorName;
    // The unit's label, matched whole; a record without one has none.
    std::optional<QString> label;

    enum class Verdict {
        Shown,
        // Outside the span, or of another result, station or operator.
        Left,
        // Its start is no time, so no span can hold it: left out, and
        // counted.
        Untimed,
    };
    Verdict judge(const AuditEntry &entry) const;
    bool byTime() const { return since.has_value() || before.has_value(); }
};

} // namespace cli
