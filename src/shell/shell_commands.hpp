#pragma once
// Bridge entry points of the shell's own commands: window actions and folders.

#include "bridge/bridge.hpp"

namespace shell {

using bridge::CommandResult;
using bridge::SyncCall;

CommandResult window_action_command(SyncCall call);
CommandResult open_data_folder_command(SyncCall call);
CommandResult open_instance_folder_command(SyncCall call);

}  // namespace shell
