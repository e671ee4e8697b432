// corvella-cli provision: the profile written to every port at once, with a
// table of the ports' results.

#include "cli/commandrequest.h"
#include "cli/writeports.h"

namespace cli
{

int RunProvision(const CommandRequest &request)
{
    return WriteGivenValues(request, true);
}

} // namespace cli
