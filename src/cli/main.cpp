// corvella-cli: the modem session of the window, driven from the command
// line, for one modem or many at once.

#include "cli/commanddispatch.h"
#include "cli/commandline.h"
#include "cli/interruption.h"
#include "cli/outputstreams.h"
#include "cli/processend.h"
#include "cli/terminal.h"
#include "corvellaversion.h"

#include <QCoreApplication>

using namespace cli;

namespace
{

int Run(int argc, char *argv[])
{
    SetUpConsole();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvella-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVELLA_VERSION));

    ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    if (parsed.exitCode)
        return *parsed.exitCode;
    // Asked to end from here on, the program stops its ports cleanly.
    InterruptWatch watch;
    parsed.request.modem.watch = &watch;
    return RunCommand(parsed.request);
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any descriptor is made.
    cli::PrepareStandardStreams();
    // A request to end that comes while the program starts is kept for the
    // watch, so that it too ends with the program's report.
    cli::CatchInterruptsEarly();
    // The application and every port are gone once Run returns.
    cli::EndProcess(cli::ExitCodeAfterOutput(Run(argc, argv)));
}
