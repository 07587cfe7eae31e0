// The launcher's commands by exact name; each row points at its body.

#include "shell/command_table.hpp"

#include "auth/configuration.hpp"
#include "auth/login_flow.hpp"
#include "auth/restore.hpp"
#include "content/downloads.hpp"
#include "content/game_manifest.hpp"
#include "content/overrides.hpp"
#include "content/toggle.hpp"
#include "discord/commands.hpp"
#include "prism/banner.hpp"
#include "prism/discovery.hpp"
#include "prism/launch.hpp"
#include "public_profile/lookup.hpp"
#include "shell/shell_commands.hpp"
#include "state/commands.hpp"

namespace shell {

using bridge::CommandRow;

namespace {

using bridge::CommandRow;

const CommandRow kCommands[] = {
    {"load_state", state::load_state_command},
    {"save_state", state::save_state_command},
    {"window_action", window_action_command},
    {"open_data_folder", open_data_folder_command},
    {"open_instance_folder", open_instance_folder_command},
    {"install_files", nullptr, &content::install_files},
    {"write_overrides", nullptr, &content::write_overrides},
    {"set_content_enabled", nullptr, &content::set_content_enabled},
    {"get_game_manifest", nullptr, &content::get_game_manifest},
    {"discord_presence_status", discord::discord_presence_status, nullptr},
    {"set_discord_presence", discord::set_discord_presence, nullptr},
    {"auth_configuration", auth::auth_configuration, nullptr},
    {"set_microsoft_client_id", auth::set_microsoft_client_id, nullptr},
    {"open_minecraft_review", auth::open_minecraft_review, nullptr},
    {"lookup_public_profile", nullptr, &public_profile::lookup_public_profile},
    {"begin_microsoft_login", nullptr, &auth::begin_microsoft_login},
    {"complete_microsoft_login", nullptr, &auth::complete_microsoft_login},
    {"cancel_microsoft_login", auth::cancel_microsoft_login, nullptr},
    {"restore_account", nullptr, &auth::restore_account},
    {"sign_out", auth::sign_out, nullptr},
    {"prism_status", prism::prism_status, nullptr},
    {"choose_prism", nullptr, &prism::choose_prism},
    {"open_prism_download", prism::open_prism_download, nullptr},
    {"open_prism_setup", nullptr, &prism::open_prism_setup},
    {"launch_with_prism", nullptr, &prism::launch_with_prism},
    {"apply_banner_selection", prism::apply_banner_selection, nullptr},
    {"banner_status", prism::banner_status, nullptr},
};

}  // namespace

std::span<const CommandRow> command_table() { return kCommands; }

}  // namespace shell
