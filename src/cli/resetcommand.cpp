// corvella-cli reset: one modem back to its factory settings.

#include "cli/commandrequest.h"
#include "cli/commands.h"
#include "cli/outputstreams.h"
#include "cli/portjobs.h"

namespace cli
{

// Needs one port in the arguments. The job's own exit code is returned as it is.
int RunReset(const CommandRequest &request)
{
    const QString &port = request.arguments.first();
    const ModemOptions &options = request.modem;
    const auto jobs = RunPortJobs(Task::Reset, {port}, {},
                                  QStringLiteral("configuração de fábrica restaurada"), options);
    const JobOutcome &outcome = jobs.front()->outcome();
    // The JSON line is printed for success and failure alike, and a failure is reported besides.
    // Without JSON, a success prints nothing more here.
    if (options.json)
        PrintLine(PortLine(port, outcome));
    if (outcome.exitCode != Success)
        ReportFailure(port, outcome);
    return outcome.exitCode;
}

} // namespace cli
