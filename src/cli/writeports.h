#pragma once

// The write of write and provision: the given values checked, then written
// to every port at once, read back and compared.

#include "cli/commandrequest.h"
#include "profile/profile.h"

namespace cli
{

// The values request gives (its profile and --set), read and checked, then
// written to its ports; with summary, a table of the ports' results follows
// (a write is a provision of one port, without it).
int WriteGivenValues(const CommandRequest &request, bool summary);

} // namespace cli
