#pragma once
// Handing a launcher instance to Prism Launcher: refuse while Prism runs, find it, prepare the
// managed instance from the saved state, start Prism on the launcher's own Prism data folder
// (and, for a launch, the instance at once), and reap the process in the background.

#include "bridge/bridge.hpp"
#include "platform/process.hpp"
#include "prism/preparation.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace prism {

enum class Handover { setup, launch };

// False when no Prism Launcher process runs; fails with the process-check text.
Result<bool> is_prism_running();

// The first object element whose "id" is a string with exactly these bytes.
const nlohmann::json* find_instance_by_id(std::string_view id, const nlohmann::json& instances);

// Prism with "--dir" and the data folder; standard streams on the null device.
platform::ProcessCommand prism_command(const std::filesystem::path& executable, const std::filesystem::path& prism_data);

// The steps of both commands between the lock and the reply.
Result<PreparedInstance> hand_over_blocking(platform::Files& files, Handover kind, const std::string& instance_id);

asio::awaitable<bridge::CommandResult> open_prism_setup(bridge::AsyncCall call);
asio::awaitable<bridge::CommandResult> launch_with_prism(bridge::AsyncCall call);

}  // namespace prism
