#pragma once
// The launcher's data folder, its instance folders and the link check on their paths.
// Every call works the path out anew and creates what is missing.

#include "platform/files.hpp"
#include "platform/result.hpp"

#include <filesystem>
#include <string_view>

namespace core {

// The application identifier; the data folder carries its name.
inline constexpr const char* kApplicationId = "app.lumoclient.launcher";

inline constexpr const char* kUnknownPath = "unknown path";
inline constexpr const char* kLinkInPath = "Verknüpfungen innerhalb des Instanzpfads werden nicht unterstützt.";
inline constexpr const char* kInvalidInstanceId = "Ungültige Instanz-ID.";

// Refuses the path when an existing prefix of it (the full path included) is a symbolic link.
// Prefixes that can't be examined, missing ones included, are passed over. Creates nothing.
Result<void> reject_reparse_points(platform::Files& files, const std::filesystem::path& path);

// Creates the folder with every missing parent; an existing folder is no error.
Result<void> create_directories(platform::Files& files, const std::filesystem::path& path);

// The roaming application-data folder joined with the application identifier; exists on success.
Result<std::filesystem::path> data_dir(platform::Files& files);

// Refuses an instance ID that is not a UUID in one of its four forms, touching nothing.
Result<void> check_instance_id(std::string_view instance_id);

// "instances" and the UUID in hyphenated lower case inside the data folder; exists on success.
// An ID that is not a UUID fails before anything on disk is touched.
Result<std::filesystem::path> instance_dir(platform::Files& files, std::string_view instance_id);

}  // namespace core
