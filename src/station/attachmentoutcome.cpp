/*
 * Sorts an attachment's result name, exit code and cause into one of four classes, and turns a
 * class into its identifier, its screen word or a counted phrase. The sorting is a chain of early
 * returns, so where several tests hold, the first decides. Identifiers and screen words come from
 * one table, indexed by the class and searched the other way when an identifier is read back.
 */
#include "station/attachmentoutcome.h"

#include "provisioning/exitcodes.h"

#include <iterator>

namespace cli
{

namespace
{

struct OutcomeRow {
    AttachmentOutcome outcome;
    // Kept in the trail's lines: were it changed, lines already written would no longer match in
    // OutcomeNamed, and their class would be worked out from result and exit code.
    const char *name;
    const char16_t *word;
};

// Rows stand in the enum's order, since RowOf indexes by value. The assertion below checks their
// number, not their order.
constexpr OutcomeRow kOutcomeRows[] = {
    {AttachmentOutcome::Pass, "pass", u"OK"},
    {AttachmentOutcome::Fail, "fail", u"FALHOU"},
    {AttachmentOutcome::Error, "error", u"ERRO DA BANCADA"},
    {AttachmentOutcome::Aborted, "aborted", u"INTERROMPIDO"},
};

static_assert(std::size(kOutcomeRows) == kAttachmentOutcomes, "one row per outcome");

const OutcomeRow &RowOf(AttachmentOutcome outcome)
{
    return kOutcomeRows[int(outcome)];
}

// The code a result's name stands for, where the line's own code is no
// valid one.
std::optional<int> CodeNamed(const QString &result)
{
    if (result == u"already_held")
        return Success;
    // Tried apart, since the loop below stops at LastPlainCode.
    if (result == ResultName(InterruptedBase + 2))
        return InterruptedBase + 2;
    // Where two codes share a name, the lower one is returned.
    for (int code = 0; code <= LastPlainCode; ++code)
        if (ResultName(code) == result)
            return code;
    return std::nullopt;
}

} // namespace

AttachmentOutcome OutcomeOf(const QString &result, std::optional<int> exitCode, OutcomeCause cause)
{
    // Found begun and never ended when a station opened the trail.
    if (result == u"aborted")
        return AttachmentOutcome::Aborted;
    // Tested before the code, so an "ok" whose record could not be kept is still an Error.
    if (cause == OutcomeCause::BenchFault)
        return AttachmentOutcome::Error;
    // A given exit code wins over the name. With none, "already_held" yields Success and so Pass.
    const std::optional<int> code = exitCode ? exitCode : CodeNamed(result);
    if (!code)
        return AttachmentOutcome::Fail;
    // A Success code beside "partial_write" gives Fail.
    if (*code == Success)
        // A success is one the result says too.
        return result == u"ok" || result == u"already_held" ? AttachmentOutcome::Pass
                                                            : AttachmentOutcome::Fail;
    if (IsInterrupted(*code))
        return AttachmentOutcome::Aborted;
    switch (*code) {
    // Unknown goes with PortLost here: an older line with this code counts as Aborted.
    case PortUnavailable:
        // The bench only keeps a line for a modem it recognised: a port
        // unavailable afterwards went away under it.
        return cause == OutcomeCause::PortNotOpened ? AttachmentOutcome::Error
                                                    : AttachmentOutcome::Aborted;
    case Unexpected:
    case UsageError:
    case OutputLost:
        return AttachmentOutcome::Error;
    // A code without a case of its own is laid to the unit.
    default:
        return AttachmentOutcome::Fail;
    }
}

QString OutcomeName(AttachmentOutcome outcome)
{
    return QString::fromLatin1(RowOf(outcome).name);
}

std::optional<AttachmentOutcome> OutcomeNamed(const QString &name)
{
    // Matched whole, case included: "Pass" finds no row.
    for (const OutcomeRow &row : kOutcomeRows)
        if (name == QLatin1String(row.name))
            return row.outcome;
    return std::nullopt;
}

QString OutcomeWord(AttachmentOutcome outcome)
{
    return QString::fromUtf16(RowOf(outcome).word);
}

QStringList OutcomeNames()
{
    QStringList names;
    for (const OutcomeRow &row : kOutcomeRows)
        names << QString::fromLatin1(row.name);
    return names;
}

QString OutcomeCountsText(const OutcomeCounts &counts)
{
    const auto counted = [&counts](AttachmentOutcome outcome, const char16_t *one,
                                   const char16_t *many) {
        const qint64 n = counts.of(outcome);
        // Zero takes the singular: 0 and 1 give "falhou", 2 gives "falharam".
        return QString::number(n) + QLatin1Char(' ') + QString::fromUtf16(n > 1 ? many : one);
    };
    return QStringList{counted(AttachmentOutcome::Pass, u"OK", u"OK"),
                       counted(AttachmentOutcome::Fail, u"falhou", u"falharam"),
                       counted(AttachmentOutcome::Error, u"erro da bancada", u"erros da bancada"),
                       counted(AttachmentOutcome::Aborted, u"interrompido", u"interrompidos")}
        .join(QStringLiteral(", "));
}

} // namespace cli
