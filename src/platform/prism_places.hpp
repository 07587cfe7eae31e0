#pragma once
// Where Prism Launcher is installed, per system: the executable's name and the standard
// places, as pure lists built from an environment lookup.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// "prismlauncher.exe" under LOCALAPPDATA, ProgramFiles and ProgramFiles(x86), each with the
// suffixes "PrismLauncher/..." and "Programs/PrismLauncher/...", joined with a backslash unless
// the value ends in a separator. An unset variable gives no candidate.
std::vector<std::string> windows_prism_candidates(const EnvLookup& env);
// "prismlauncher" in /usr/bin, /usr/local/bin and $HOME/.local/bin; an empty HOME gives a
// relative candidate, which the executable check refuses.
std::vector<std::string> linux_prism_candidates(const EnvLookup& env);

// The values of this system.
std::vector<std::filesystem::path> prism_candidates();
const char* prism_executable_name();
// File-name patterns of the file dialog's filter.
std::vector<std::string> prism_dialog_patterns();
// Absolute in this system's sense.
bool is_absolute_path(const std::filesystem::path& path);

}  // namespace platform
