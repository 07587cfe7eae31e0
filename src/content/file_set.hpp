#pragma once
// Moves a set of staged files into a target folder as one step, with backups and roll-back.

#include "platform/files.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace content {

// One step of a commit that a roll-back undoes: the path it changed and where its old bytes are
// kept (none when the path was free before).
struct FileUndo {
    std::filesystem::path destination;
    std::optional<std::filesystem::path> backup;
};

// Walks the steps backwards; gives the number of them that could not be undone. A backup is
// renamed over its destination, so that the path never goes missing on the way back either.
int roll_back(platform::Files& files, const std::vector<FileUndo>& undo);

// Keeps the file's present bytes under `to` (which must not exist): a second name where the file
// system has hard links, else a byte copy. The file itself stays where it is.
Result<void> keep_backup(platform::Files& files, const std::filesystem::path& from, const std::filesystem::path& to);

// The staged file for paths[i] is staging/"i". Either every file lands at target/paths[i], or
// the target is put back as it was and the first failure is reported; when the roll-back
// itself fails, the backup folder stays and the text names it.
Result<void> write_file_set(platform::Files& files, const std::filesystem::path& target, const std::filesystem::path& staging,
                            const std::vector<std::string>& paths);

}  // namespace content
