#pragma once

// Runs port jobs side by side, each on a thread of its own.

#include "provisioning/portjob.h"
#include "cli/progressview.h"
#include "text/duration.h"

#include <memory>
#include <vector>

namespace cli
{

class InterruptWatch;

// Starts the jobs, PortsAtOnce at a time, and returns when all have ended; each job's
// progress and result appear on its line of view. successText is what a
// port that succeeded shows, before its duration.
// With a watch, a request to end is passed on to every job, and the jobs
// not started yet end without touching their ports.
void RunJobs(const std::vector<std::unique_ptr<PortJob>> &jobs, ProgressView &view,
             const QString &successText, InterruptWatch *watch = nullptr);

} // namespace cli
