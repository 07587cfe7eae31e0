#pragma once
// Per-system places: the roaming application-data folder and friends.

#include "platform/result.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// $XDG_DATA_HOME when absolute, else $HOME/.local/share; absent when neither gives a folder.
std::optional<std::filesystem::path> roaming_app_data();

std::optional<std::string> env(const char* name);

}  // namespace platform
