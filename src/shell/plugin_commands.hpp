#pragma once
// Bodies of the shell's own plugin calls: event listeners, the updater with the page's update
// handles, and the restart into the installed version.

#include "bridge/bridge.hpp"
#include "shell/app_context.hpp"
#include "shell/updater.hpp"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace shell {

using bridge::AsyncCall;
using bridge::CommandResult;
using bridge::SyncCall;

// What the shell's own calls keep between calls; registered with the other shared state.
struct PluginState {
    explicit PluginState(const AppContext& context);

    std::atomic<std::uint64_t> next_listener{1};
    std::string current_version;
    // The updater acts on the executable that was running at start.
    std::optional<Updater> updater;
    std::string updater_failure;
    std::mutex updates_mutex;
    std::map<std::uint64_t, Release> updates;  // update handles of the page, by resource ID
    std::atomic<std::uint64_t> next_resource{1};
    std::atomic<bool> installing{false};
};

CommandResult listen_command(SyncCall call);
CommandResult unlisten_command(SyncCall call);
CommandResult close_resource_command(SyncCall call);
asio::awaitable<CommandResult> check_for_update_command(AsyncCall call);
asio::awaitable<CommandResult> download_and_install_command(AsyncCall call);
CommandResult restart_command(SyncCall call);

}  // namespace shell
