#pragma once
// The instance folder that a content command changes.

#include "platform/files.hpp"
#include "platform/result.hpp"

#include <filesystem>
#include <string_view>

namespace content {

// For a command that holds the operation lock: the folder of the instance (created if missing),
// with the file sets that an interrupted command left behind undone.
Result<std::filesystem::path> instance_folder_to_change(platform::Files& files, std::string_view instance_id);

}  // namespace content
