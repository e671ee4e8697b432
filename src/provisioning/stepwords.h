#pragma once

// The command line's own words for the step an operation failed at, from
// the session's typed outcome alone: the window's labels may be reworded
// without changing what the tool reports.

#include "session/outcome.h"

#include <QString>

namespace cli
{

// "Falha ao receber" or "Falha ao enviar" and the setting, and the like;
// empty for a success, a stop and an open, which are told otherwise.
QString FailedStepText(const Outcome &outcome);

} // namespace cli
