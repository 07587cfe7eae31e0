#pragma once
// Bodies of the calls that act on the window or open folders: the window_action command and the
// window plugin's calls, which share its operations, and the two folder commands.

#include "bridge/bridge.hpp"

namespace shell {

using bridge::CommandResult;
using bridge::SyncCall;

CommandResult window_action_command(SyncCall call);
CommandResult open_data_folder_command(SyncCall call);
CommandResult open_instance_folder_command(SyncCall call);

// "plugin:window|…"; each called from a window only.
CommandResult maximize_toggle_command(SyncCall call);
CommandResult minimize_command(SyncCall call);
CommandResult close_command(SyncCall call);
CommandResult start_dragging_command(SyncCall call);
CommandResult is_maximized_command(SyncCall call);

}  // namespace shell
