#pragma once
// Switching content files off (the name gains ".disabled") and on again, all or nothing.

#include "bridge/bridge.hpp"

#include <asio/awaitable.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace content {

inline constexpr std::size_t kMaxToggledFiles = 5000;

// Renames each path of the list into the requested state; on the first failure every rename
// made so far is undone. Renames never replace an entry that exists at their target.
Result<void> toggle_content(platform::Files& files, const std::filesystem::path& instance_folder,
                            const std::vector<std::string>& paths, bool enabled);

// The command body: reads instanceId, paths, enabled.
asio::awaitable<bridge::CommandResult> set_content_enabled(bridge::AsyncCall call);

}  // namespace content
