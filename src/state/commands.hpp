#pragma once
// Bridge entry points of the state file.

#include "bridge/bridge.hpp"

namespace state {

bridge::CommandResult load_state_command(bridge::SyncCall call);
bridge::CommandResult save_state_command(bridge::SyncCall call);

}  // namespace state
