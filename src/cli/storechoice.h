#pragma once

// The server a command's records go to or come from: --store with
// --store-driver, or else (where the command looks there) the settings
// file, store.conf in the user's configuration folder.

#include "cli/commandrequest.h"
#include "station/storeaddress.h"

#include <optional>

namespace cli
{

struct StoreChoice {
    // Unset when no server is named.
    std::optional<StoreAddress> address;
    // Why what was named cannot be used; empty when it can, or when none
    // was named.
    QString complaint;
};
// bySettings: the settings file may name the server when --store does not.
StoreChoice ChosenStore(const CommandRequest &request, bool bySettings);

// This build can reach a server (it was built with Qt Sql).
bool StoreBuiltIn();

} // namespace cli
