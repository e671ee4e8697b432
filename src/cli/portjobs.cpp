/*
 * Turns a list of port names into one job per port, runs them together and words their results for
 * people and for scripts. RunPortJobs builds the jobs, hands them to RunJobs with a progress view
 * and the interruption watch, then notes where each one stopped. Each job carries its own outcome,
 * which PortLine renders as JSON and ReportFailure as text on standard error, so both need jobs
 * that have already run.
 */
#include "cli/portjobs.h"

#include "cli/commands.h"
#include "cli/interruption.h"
#include "cli/outputstreams.h"
#include "cli/progressview.h"
#include "cli/runjobs.h"
#include "cli/terminal.h"
#include "provisioning/portclaims.h"
#include "text/modemtext.h"
#include "text/orderedjson.h"

#include <QJsonArray>

namespace cli
{

namespace
{

std::vector<std::unique_ptr<PortJob>> MakeJobs(Task task, const QStringList &ports,
                                               const GivenSettings &given,
                                               const ModemOptions &options)
{
    std::vector<std::unique_ptr<PortJob>> jobs;
    // Two names for one device (a link and its target) are one port: the
    // second job finds it in use instead of talking over the first.
    const auto claims = std::make_shared<PortClaims>();
    // Jobs are made in the order of the ports, one for each entry even if a name is repeated. The
    // claims object is shared by pointer, so it lasts as long as any request still holds it.
    for (const QString &port : ports) {
        JobRequest request;
        request.claims = claims;
        request.task = task;
        // The resolved path goes into port, while the name as the user wrote it is kept in typed
        // for messages.
        request.port = ResolvePort(port);
        request.typed = port;
        request.given = given;
        request.timeoutMs = options.timeoutMs;
        jobs.push_back(std::make_unique<PortJob>(request));
    }
    return jobs;
}

// After an interruption, one short line per port: what it was doing when
// the program was asked to end. What the modem then holds follows in the
// port's report.
void ReportWhereStopped(const std::vector<std::unique_ptr<PortJob>> &jobs,
                        const ModemOptions &options)
{
    // The watch is optional, and signal number 0 means that no interruption came, so an ordinary
    // run prints nothing here.
    if (!options.watch || options.watch->signalNumber() == 0)
        return;
    for (const auto &job : jobs) {
        const QString during = job->outcome().stoppedDuring;
        Diagnostic(job->request().typed + QStringLiteral(": ") +
                   (during.isEmpty() ? QStringLiteral("já tinha terminado quando veio o pedido "
                                                      "para parar")
                                     : QStringLiteral("parou durante: ") + during));
    }
}

} // namespace

std::vector<std::unique_ptr<PortJob>> RunPortJobs(Task task, const QStringList &ports,
                                                  const GivenSettings &given,
                                                  const QString &successText,
                                                  const ModemOptions &options)
{
    auto jobs = MakeJobs(task, ports, given, options);
    ProgressView view(ports);
    // The outcomes are read straight after this call, so it must not return before the jobs are
    // done.
    RunJobs(jobs, view, successText, options.watch);
    ReportWhereStopped(jobs, options);
    return jobs;
}

QByteArray PortLine(const QString &port, const JobOutcome &outcome)
{
    QJsonArray details;
    for (const QString &detail : outcome.details)
        details.append(detail);
    // The values are already encoded JSON, so plain text must pass through JsonString or JsonText
    // first. Every key is present in each line: a causeCode of 0 or an empty report becomes null
    // instead of being left out.
    return OrderedJsonObject(
        QList<std::pair<QString, QByteArray>>{
            {QStringLiteral("port"), JsonString(port)},
            {QStringLiteral("result"), JsonString(ResultName(outcome.exitCode))},
            {QStringLiteral("exit_code"), QByteArray::number(outcome.exitCode)},
            {QStringLiteral("duration_ms"), QByteArray::number(outcome.durationMs)},
            {QStringLiteral("error"), JsonText(TextOrNull(outcome.error))},
            {QStringLiteral("hint"), JsonText(TextOrNull(outcome.hint))},
            {QStringLiteral("details"), JsonText(details)},
            {QStringLiteral("cause"), outcome.causeCode == 0
                                          ? QByteArray("null")
                                          : JsonString(ResultName(outcome.causeCode))},
            {QStringLiteral("settings"),
             outcome.report.isEmpty() ? QByteArray("null") : ReportJson(outcome.report).text()},
            {QStringLiteral("stopped_during"), JsonText(TextOrNull(outcome.stoppedDuring))}},
        false);
}

void ReportFailure(const QString &port, const JobOutcome &outcome)
{
    Diagnostic(port + QStringLiteral(": ") + outcome.error);
    QString more;
    // A detail identical to the error was already printed on the first line, so it is skipped.
    for (const QString &detail : outcome.details)
        if (detail != outcome.error)
            more += QStringLiteral("  ") + TerminalSafe(detail) + QLatin1Char('\n');
    if (!outcome.report.isEmpty())
        more += ReportTable(outcome.report);
    if (!outcome.hint.isEmpty())
        more += QStringLiteral("  dica: ") + TerminalSafe(outcome.hint) + QLatin1Char('\n');
    WriteOut(stderr, Encoded(more));
}

} // namespace cli
