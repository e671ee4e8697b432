#pragma once

// The values a writing command was given: the profile of --profile, then
// each --set over it, every one checked before any port is opened.

#include "cli/commandrequest.h"
#include "profile/profile.h"
#include "provisioning/exitcodes.h"

#include <QByteArray>

namespace cli
{

struct GivenValues {
    GivenSettings settings;
    // The profile file as read, for what the bench's trail says of it.
    QByteArray profileBytes;
    // Success, or the exit code of a refusal already said: nothing is to be
    // sent.
    int exitCode = Success;
};
// Reads and checks what request gives. A profile that cannot be read and a
// malformed --set are usage errors; bad values, unknown names and a profile
// with no setting are all said at once, and refused as invalid values.
GivenValues ReadGivenValues(const CommandRequest &request);

// Says each refused value and that nothing was sent (as a JSON line too
// with json); returns the exit code for invalid values.
int RefuseValues(const QStringList &errors, bool json);

} // namespace cli
