#pragma once
// The presence commands of the bridge; both run on the main thread and never fail on their own.

#include "bridge/bridge.hpp"

namespace discord {

// `enabled` (boolean): turns the presence on or off; off also clears `connected` at once.
bridge::CommandResult set_discord_presence(bridge::SyncCall call);

// "disabled", "waiting" or "connected".
bridge::CommandResult discord_presence_status(bridge::SyncCall call);

}  // namespace discord
