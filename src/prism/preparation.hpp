#pragma once
// Turns one stored launcher instance into a Prism Launcher instance "Kest-<uuid>": checks the
// record, collects and checks the content files, adds the embedded game mods, refuses to touch
// files the user changed in Prism, and writes everything in one committed step. A new instance
// is built in a staging folder and appears under its name by one rename.

#include "platform/files.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace prism {

struct PreparedInstance {
    std::string instance_id;     // folder name
    std::string game_directory;  // the instance folder joined with "minecraft", as text
    std::string message;
};

nlohmann::ordered_json prepared_instance_record(const PreparedInstance& prepared);

// First byte outside A-Z, a-z, 0-9, "-", "." and "_", or none.
std::optional<std::size_t> find_invalid_version_char(std::string_view version);
bool is_valid_instance_name(const nlohmann::json& name);

// `banner` is the state's settings.banner when that member exists (null included).
Result<PreparedInstance> prepare_prism_instance(platform::Files& files, const std::filesystem::path& content_folder,
                                                const std::filesystem::path& prism_root, const nlohmann::json& instance,
                                                const std::optional<nlohmann::json>& banner);

}  // namespace prism
