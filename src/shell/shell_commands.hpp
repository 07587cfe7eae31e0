#pragma once
// Bridge entry points of the shell's own commands: state file, window actions, folders.

#include "lib/bridge.hpp"

namespace lib {

CommandResult load_state_command(SyncCall call);
CommandResult save_state_command(SyncCall call);
CommandResult window_action_command(SyncCall call);
CommandResult open_data_folder_command(SyncCall call);
CommandResult open_instance_folder_command(SyncCall call);

}  // namespace lib
