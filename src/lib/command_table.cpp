// The launcher's commands by exact name; each row points at its body.

#include "lib/bridge.hpp"
#include "lib/shell_commands.hpp"

#include "discord/commands.hpp"

namespace lib {

namespace {

const CommandRow kCommands[] = {
    {"load_state", load_state_command},
    {"save_state", save_state_command},
    {"window_action", window_action_command},
    {"open_data_folder", open_data_folder_command},
    {"open_instance_folder", open_instance_folder_command},
    {"discord_presence_status", discord::discord_presence_status, nullptr},
    {"set_discord_presence", discord::set_discord_presence, nullptr},
};

}  // namespace

std::span<const CommandRow> command_table() { return kCommands; }

}  // namespace lib
