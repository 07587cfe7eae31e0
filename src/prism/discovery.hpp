#pragma once
// Finding Prism Launcher: the executable the user chose ("prism-path.json" in the data folder),
// then the standard places of this system; the file dialog that records a choice.

#include "bridge/bridge.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace prism {

inline constexpr const char* kPrismPathFile = "prism-path.json";

// An absolute path of an existing regular file (links followed) named like the executable,
// ASCII case ignored. Never fails.
bool is_prism_executable(const std::filesystem::path& path);

// The remembered choice, then each standard place: the first that passes.
std::optional<std::filesystem::path> find_prism_executable(platform::Files& files, const std::filesystem::path& data_folder,
                                                           const std::vector<std::filesystem::path>& standard_places);
std::optional<std::filesystem::path> find_prism_executable(platform::Files& files, const std::filesystem::path& data_folder);

// "Bitte die Datei prismlauncher.exe auswählen." with this system's executable name.
std::string pick_executable_text();

Result<bridge::ordered_json> prism_status_record(platform::Files& files);
// The path chosen (as text), or none when the user cancelled.
Result<std::optional<std::string>> choose_prism_blocking(platform::Files& files, platform::FileDialog& dialog);

bridge::CommandResult prism_status(bridge::SyncCall call);
asio::awaitable<bridge::CommandResult> choose_prism(bridge::AsyncCall call);
bridge::CommandResult open_prism_download(bridge::SyncCall call);

}  // namespace prism
