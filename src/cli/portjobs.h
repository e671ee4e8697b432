#pragma once

// The port jobs of a command that talks to modems, and what their outcomes
// say on standard error and in JSON lines.

#include "cli/commandrequest.h"
#include "provisioning/portjob.h"

#include <memory>
#include <vector>

namespace cli
{

// Runs task on each port (as typed; a relative name is resolved), side by
// side, with a progress line each (successText where it succeeds), and
// says where each stopped if the program was asked to end. The jobs, their
// outcomes in them, are the caller's until it has reported on them.
std::vector<std::unique_ptr<PortJob>> RunPortJobs(Task task, const QStringList &ports,
                                                  const GivenSettings &given,
                                                  const QString &successText,
                                                  const ModemOptions &options);

// A port's outcome as one JSON line, without its line end.
QByteArray PortLine(const QString &port, const JobOutcome &outcome);

// A failed port's reason, its hint, its details and what the modem holds
// on standard error.
void ReportFailure(const QString &port, const JobOutcome &outcome);

} // namespace cli
