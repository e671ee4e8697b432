// corvella-cli read: the seven settings of one modem, as the window shows
// them or as a profile.

#include "cli/commandrequest.h"
#include "cli/commands.h"
#include "cli/outputstreams.h"
#include "cli/portjobs.h"
#include "provisioning/exitcodes.h"
#include "text/modemtext.h"

namespace cli
{

// Runs a list of one port through RunPortJobs and turns the single outcome into output and exit
// code. The arguments must hold a port, as first() needs a list that is not empty.
int RunRead(const CommandRequest &request)
{
    const QString &port = request.arguments.first();
    const ModemOptions &options = request.modem;
    const auto jobs = RunPortJobs(Task::Read, {port}, {}, QStringLiteral("lido"), options);
    const JobOutcome &outcome = jobs.front()->outcome();
    if (outcome.exitCode != Success) {
        // A failure in JSON gives the port's result line as well as the report; a success gives
        // the profile alone.
        if (options.json)
            PrintLine(PortLine(port, outcome));
        ReportFailure(port, outcome);
        return outcome.exitCode;
    }
    if (options.json) {
        PrintLine(ProfileJson(outcome.settings));
        return Success;
    }
    QString text;
    // Here the values are turned from wire to display form, while the JSON above gets the settings
    // unconverted.
    for (auto it = outcome.settings.cbegin(); it != outcome.settings.cend(); ++it)
        text += SettingCaption(it.key()) + QStringLiteral(": ") +
                ShownValue(WireToDisplay(it.key(), it.value())) + QLatin1Char('\n');
    Print(text);
    return Success;
}

} // namespace cli
