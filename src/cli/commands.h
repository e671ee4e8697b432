#pragma once

// What the command files share: the diagnostics, where a named port is, and
// how a port's outcome reads (result names and words, what the modem holds
// of the profile as a table and as JSON).

#include "cli/diagnostics.h"
#include "provisioning/exitcodes.h"
#include "provisioning/portjob.h"
#include "provisioning/portlisting.h"
#include "provisioning/settingreport.h"
#include "profile/profile.h"
#include "text/orderedjson.h"
