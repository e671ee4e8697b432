#pragma once

// The server a command's records go to or come from: --store with
// --store-driver, or else (where the command looks there) the settings
// file, store.conf in the user's configuration folder.

#include "cli/commandrequest.h"
#include "station/storeaddress.h"

#include <optional>

namespace cli
{

// As ChooseStore, from the command's --store and --store-driver; bySettings:
// the settings file may name the server when --store does not.
StoreChoice ChosenStore(const CommandRequest &request, bool bySettings);

// This build can reach a server (it was built with Qt Sql).
bool StoreBuiltIn();

} // namespace cli
