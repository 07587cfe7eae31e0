#pragma once
// What a content command takes before it changes an instance folder: the operation lock and the
// folder itself.

#include "platform/files.hpp"
#include "platform/result.hpp"

#include <asio/awaitable.hpp>

#include <filesystem>
#include <string>

namespace content {

// For a command that holds the operation lock: the folder of the instance (created if missing),
// with the file sets that an interrupted command left behind undone, on the blocking pool.
asio::awaitable<Result<std::filesystem::path>> instance_folder_to_change(platform::Files& files, std::string instance_id);

}  // namespace content
