/*
 * Decides whether an audit record belongs in a listing, and reads the times and result names that
 * this needs. ReadLocalSpan turns the operator's words into a half-open span of local time; judge
 * compares such bounds, as instants, with the start that AuditEntryTime reads. Result names and
 * their words come from the exit code table, joined with the bench's own.
 */
#include "station/auditfilter.h"

#include "provisioning/exitcodes.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace cli
{

namespace
{

// The bench's own result for a modem that held the profile already, and for
// an attachment found begun and never ended.
constexpr char kAlreadyHeld[] = "already_held";
// Must stay the text that AbortedEntry writes and OutcomeOf tests for.
constexpr char kAborted[] = "aborted";

} // namespace

std::optional<QDateTime> AuditEntryTime(const QString &started)
{
    QDateTime time = QDateTime::fromString(started, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    // Text without an offset parses as local time. Its clock reading is kept and relabelled, not
    // converted: 14:00 becomes 14:00 UTC.
    if (time.timeSpec() == Qt::LocalTime)
        time = QDateTime(time.date(), time.time(), QTimeZone::utc());
    return time;
}

std::optional<LocalSpan> ReadLocalSpan(const QString &text, const QDate &today)
{
    const QString given = text.trimmed();
    // Ends at the next day's start, not 24 hours on, so a day when the clocks change is covered
    // whole.
    if (given == u"hoje")
        return LocalSpan{today.startOfDay(), today.addDays(1).startOfDay()};
    if (given == u"ontem")
        return LocalSpan{today.addDays(-1).startOfDay(), today.startOfDay()};
    // Checks the shape alone: "2026-02-30" matches and is refused by the date's isValid() below.
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4}-\d{2}-\d{2})(?:[T ](\d{2}:\d{2})(:\d{2})?)?$)"));
    const QRegularExpressionMatch match = form.match(given);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    if (match.captured(2).isEmpty())
        return LocalSpan{date.startOfDay(), date.addDays(1).startOfDay()};
    // The third capture brings its own colon, so "14:00" becomes "14:00:00" and one format reads
    // both forms.
    const QString clock = match.captured(2) +
                          (match.captured(3).isEmpty() ? QStringLiteral(":00") : match.captured(3));
    const QTime time = QTime::fromString(clock, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        return std::nullopt;
    const QDateTime moment(date, time);
    return LocalSpan{moment, moment.addMSecs(1)};
}

QStringList AuditResultNames()
{
    QStringList names;
    // Codes that share a name list it once.
    for (int code = 0; code <= LastPlainCode; ++code)
        if (!names.contains(ResultName(code)))
            names << ResultName(code);
    names << ResultName(InterruptedBase + 2) << QLatin1String(kAborted)
          << QLatin1String(kNoLabelResult)
          << QLatin1String(kAlreadyHeld);
    return names;
}

QString AuditResultText(const QString &name)
{
    if (name == QLatin1String(kAlreadyHeld))
        return QStringLiteral("já com o perfil");
    if (name == QLatin1String(kAborted))
        return QStringLiteral("sem fim registrado");
    if (name == QLatin1String(kNoLabelResult))
        return QStringLiteral("sem etiqueta");
    // The first code with this name gives the words, so codes sharing a name read alike.
    for (int code = 0; code <= LastPlainCode; ++code)
        if (ResultName(code) == name)
            return ResultText(code);
    if (ResultName(InterruptedBase + 2) == name)
        return ResultText(InterruptedBase + 2);
    return name;
}

AuditFilter::Verdict AuditFilter::judge(const AuditEntry &entry) const
{
    if (!result.isEmpty() && entry.result != result)
        return Verdict::Left;
    if (outcome && entry.outcome != *outcome)
        return Verdict::Left;
    // A record without a station is unset, which equals no wanted text, not even an empty one.
    if (station && entry.station != station)
        return Verdict::Left;
    if (operatorName && entry.operatorName != operatorName)
        return Verdict::Left;
    if (label && entry.label != label)
        return Verdict::Left;
    // With no bound the start is never parsed, so a record with an unreadable time is still shown.
    if (!byTime())
        return Verdict::Shown;
    const std::optional<QDateTime> started = AuditEntryTime(entry.started);
    // Reached after the other criteria, so Untimed counts only records that would otherwise match.
    if (!started)
        return Verdict::Untimed;
    if (since && *started < *since)
        return Verdict::Left;
    // The start bound is included and this one is not: a record begun exactly at midnight falls in
    // the new day alone.
    if (before && *started >= *before)
        return Verdict::Left;
    return Verdict::Shown;
}

} // namespace cli
