#pragma once
// The files that make a folder a Prism instance: "mmc-pack.json" (written once, checked later),
// "instance.cfg" (Prism's own lines kept, name and memory set) and the modpack's configuration
// copies. Each step adds planned writes or fails with its text.

#include "prism/instance_files.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prism {

inline constexpr const char* kMmcPackFile = "mmc-pack.json";
inline constexpr const char* kInstanceCfgFile = "instance.cfg";
inline constexpr const char* kDefaultInstanceCfg = "[General]\nInstanceType=OneSix\n";
inline constexpr const char* kConfigVersionLine = "ConfigVersion=1.2";

std::string new_mmc_pack(std::string_view loader_version);

bool has_component(const nlohmann::json& components, std::string_view uid, std::string_view version);

// An existing instance's "mmc-pack.json" must still name the game and loader versions.
Result<void> check_mmc_pack(platform::Files& files, const std::filesystem::path& work_folder, std::string_view loader_version);

// The copies of the modpack's "config/" files and "options.txt" that the game folder lacks.
// `skip` names a game-folder path that another entry of the plan writes and that wins.
Result<void> plan_override_copies(platform::Files& files, const nlohmann::json& instance,
                                  const std::filesystem::path& content_folder, const std::filesystem::path& game_folder,
                                  const std::optional<std::string>& skip, std::vector<InstanceWrite>& plan);

std::optional<std::size_t> find_general_section(const std::vector<std::string>& lines);
bool keep_instance_cfg_line(std::string_view line);
std::string append_newline(std::string text);
// "Kest · " and the name with backslashes doubled and quotation marks escaped, in quotes.
std::string instance_cfg_name_line(std::string_view name);

// The new text of "instance.cfg" from the current one (or the default text), which is UTF-8:
// plan_instance_cfg refuses any other.
Result<std::string> updated_instance_cfg(std::string_view current, std::string_view name, std::uint64_t memory);

// Reads the instance's file when there is one and plans its new text.
Result<InstanceWrite> plan_instance_cfg(platform::Files& files, const std::filesystem::path& work_folder, std::string_view name,
                                        std::uint64_t memory);

}  // namespace prism
