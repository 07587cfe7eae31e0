#pragma once
// Moves a set of staged files into a target folder as one step, with backups and roll-back.

#include "platform/files.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace content {

// Keeps the file's present bytes under `to` (which must not exist): a second name where the file
// system has hard links, else a byte copy. The file itself stays where it is.
Result<void> keep_backup(platform::Files& files, const std::filesystem::path& from, const std::filesystem::path& to);

// The staged file for paths[i] is staging/"i". Either every file lands at target/paths[i], or
// the target is put back as it was and the first failure is reported; when the roll-back
// itself fails, the backup folder stays and the text names it.
Result<void> write_file_set(platform::Files& files, const std::filesystem::path& target, const std::filesystem::path& staging,
                            const std::vector<std::string>& paths);

}  // namespace content
