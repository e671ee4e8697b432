// corvella-cli write: the values given, written to one modem, read back
// and compared; what changed is said on standard error.

#include "cli/commandrequest.h"
#include "cli/writeports.h"

namespace cli
{

int RunWrite(const CommandRequest &request)
{
    return WriteGivenValues(request, false);
}

} // namespace cli
