/*
 * Writes the given values to the request's ports and reports how each one went. The values are
 * read, then checked together, and an error in either step returns before a job runs. The jobs'
 * outcomes are then gone through twice: first to settle the exit code and, in JSON mode, print a
 * line per port, then to say each port's failure or changes. The optional table comes between the
 * two.
 */
#include "cli/writeports.h"

#include "cli/commands.h"
#include "cli/givensettings.h"
#include "cli/outputstreams.h"
#include "cli/portjobs.h"
#include "cli/terminal.h"
#include "provisioning/exitcodes.h"
#include "text/duration.h"
#include "text/modemtext.h"
#include "text/table.h"

namespace cli
{

namespace
{

// What a write changed in the modem, old -> new in the profile's form:
// "mudou idle 15 -> 20, signal 10 -> 12".
QString Changes(const JobOutcome &outcome)
{
    // Without the values held before the write there is nothing to compare, so only the write
    // itself is told.
    if (!outcome.before)
        return QStringLiteral("gravado");
    QStringList changes;
    for (auto it = outcome.settings.cbegin(); it != outcome.settings.cend(); ++it) {
        // A key missing from the earlier values reads as an empty string, so it counts as changed
        // unless the new value is empty too.
        const QString old = outcome.before->value(it.key());
        // The stored values are compared; ProfileForm only words them. With idle 15 -> 20 and
        // signal 10 -> 10, idle alone is listed.
        if (old != it.value())
            changes << SettingKey(it.key()) + QLatin1Char(' ') + ProfileForm(it.key(), old) +
                           QStringLiteral(" -> ") + ProfileForm(it.key(), it.value());
    }
    if (changes.isEmpty())
        return QStringLiteral("nada mudou: o modem já tinha esses valores");
    return QStringLiteral("mudou ") + changes.join(QStringLiteral(", "));
}

void PrintSummary(const std::vector<std::unique_ptr<PortJob>> &jobs)
{
    QList<QStringList> rows;
    for (const auto &job : jobs) {
        const JobOutcome &outcome = job->outcome();
        // A failure's text is followed by its code, as in " (3)"; success shows no number.
        rows << QStringList{TerminalSafe(job->request().typed),
                            ResultText(outcome.exitCode) +
                                (outcome.exitCode == Success
                                     ? QString()
                                     : QStringLiteral(" (") + QString::number(outcome.exitCode) +
                                           QStringLiteral(")")),
                            Duration(outcome.durationMs), TerminalSafe(outcome.error)};
    }
    Print(FormatTable({QStringLiteral("PORTA"), QStringLiteral("RESULTADO"),
                       QStringLiteral("DURAÇÃO"), QStringLiteral("PRIMEIRO ERRO")},
                      rows));
}

// A write is a provision of one port; only the summary table differs.
int WritePorts(const QStringList &ports, const GivenSettings &given, const ModemOptions &options,
               bool summary)
{
    // Every value is judged before any port is opened.
    if (const CheckedSettings checked = CheckSettings(given); !checked.errors.isEmpty())
        return RefuseValues(checked.errors, options.json);

    const auto jobs =
        RunPortJobs(Task::Write, ports, given, QStringLiteral("gravado e conferido"), options);

    // Starts at Success and is folded with every port's code, so one exit code stands for the
    // whole run.
    int exitCode = Success;
    for (const auto &job : jobs) {
        const JobOutcome &outcome = job->outcome();
        exitCode = WorseOutcome(exitCode, outcome.exitCode);
        if (options.json)
            PrintLine(PortLine(job->request().typed, outcome));
    }
    if (summary && !options.json)
        PrintSummary(jobs);
    // A second pass, so that the table stands before the messages about single ports.
    for (const auto &job : jobs) {
        const JobOutcome &outcome = job->outcome();
        if (outcome.exitCode != Success) {
            ReportFailure(job->request().typed, outcome);
            continue;
        }
        // A success that came the long way (a late acknowledgement, say).
        for (const QString &detail : outcome.details)
            Diagnostic(job->request().typed + QStringLiteral(": ") + detail);
        // JSON mode leaves out only this change text; failures and details are still said.
        if (!options.json)
            Diagnostic(job->request().typed + QStringLiteral(": ") + Changes(outcome));
    }
    return exitCode;
}

} // namespace

int WriteGivenValues(const CommandRequest &request, bool summary)
{
    const GivenValues given = ReadGivenValues(request);
    if (given.exitCode != Success)
        return given.exitCode;
    return WritePorts(request.arguments, given.settings, request.modem, summary);
}

} // namespace cli
