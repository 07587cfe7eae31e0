// Every call the page can make, by its full name: the launcher's commands and the shell's own
// "plugin:" calls. The shell admits a call by the permissions and then finds it here only.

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
#include "shell/plugin_commands.hpp"
#include "shell/window_actions.hpp"
#include "state/commands.hpp"

namespace shell {

using bridge::CommandRow;
using bridge::kNeedsWindow;

namespace {

const CommandRow kCommands[] = {
    {"load_state", state::load_state_command, nullptr},
    {"save_state", state::save_state_command, nullptr},
    {"window_action", window_action, nullptr, kNeedsWindow},
    {"open_data_folder", open_data_folder, nullptr},
    {"open_instance_folder", open_instance_folder, nullptr},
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
    {"cancel_microsoft_login", nullptr, &auth::cancel_microsoft_login},
    {"restore_account", nullptr, &auth::restore_account},
    {"sign_out", nullptr, &auth::sign_out},
    {"prism_status", prism::prism_status, nullptr},
    {"choose_prism", nullptr, &prism::choose_prism},
    {"open_prism_download", prism::open_prism_download, nullptr},
    {"open_prism_setup", nullptr, &prism::open_prism_setup},
    {"launch_with_prism", nullptr, &prism::launch_with_prism},
    {"apply_banner_selection", prism::apply_banner_selection, nullptr},
    {"banner_status", prism::banner_status, nullptr},

    // the shell's own calls, granted by the permissions
    {"plugin:event|listen", listen_command, nullptr},
    {"plugin:event|unlisten", unlisten_command, nullptr},
    {"plugin:resources|close", close_resource_command, nullptr},
    {"plugin:updater|check", nullptr, check_for_update_command},
    {"plugin:updater|download_and_install", nullptr, download_and_install_command},
    {"plugin:process|restart", restart_command, nullptr},
    {"plugin:window|start_dragging", window_start_dragging, nullptr, kNeedsWindow},
    // the drag region's double-click; the same toggle as window_action "maximize"
    {"plugin:window|internal_toggle_maximize", window_toggle_maximize, nullptr, kNeedsWindow},
    {"plugin:window|toggle_maximize", window_toggle_maximize, nullptr, kNeedsWindow},
    {"plugin:window|minimize", window_minimize, nullptr, kNeedsWindow},
    {"plugin:window|close", window_close, nullptr, kNeedsWindow},
    {"plugin:window|is_maximized", window_is_maximized, nullptr, kNeedsWindow},
};

}  // namespace

std::span<const CommandRow> command_table() { return kCommands; }

}  // namespace shell
