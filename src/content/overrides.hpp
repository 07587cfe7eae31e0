#pragma once
// Modpack override files: small files given as base64, staged inside the instance folder and
// committed together.

#include "bridge/bridge.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace content {

using bridge::json;

struct OverrideFile {
    std::string path;
    std::string data;
};

std::optional<OverrideFile> read_override_file(const json& item, std::string& reason);

inline constexpr std::size_t kMaxOverrideFiles = 10'000;
inline constexpr std::uint64_t kMaxOverrideBytes = 2'097'152;  // 2 MiB decoded, all files together

// Steps 3 on, for an instance folder that exists: staging, the count, decoding, commit.
Result<void> write_override_files(platform::Files& files, const std::filesystem::path& instance_folder,
                                  const std::vector<OverrideFile>& overrides);

// The command body: reads instanceId, files.
asio::awaitable<bridge::CommandResult> write_overrides(bridge::AsyncCall call);

}  // namespace content
