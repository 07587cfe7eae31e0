#pragma once
// The presence commands of the bridge; both run on the main thread and never fail on their own.

#include "lib/bridge.hpp"

namespace discord {

// `enabled` (boolean): turns the presence on or off; off also clears `connected` at once.
lib::CommandResult set_discord_presence(lib::SyncCall call);

// "disabled", "waiting" or "connected".
lib::CommandResult discord_presence_status(lib::SyncCall call);

}  // namespace discord
