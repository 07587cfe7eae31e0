#pragma once
// Applies a planned set of file changes to one folder as a single step: new contents are
// staged (and synced) in a ".tmp" folder inside it, then each change is a rename over the old
// file, whose bytes are kept in that folder, and the first failure undoes every change already made.
// The folder's journal lets the next preparation roll back a write that a kill interrupted.

#include "platform/files.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace prism {

struct InstanceWrite {
    std::string path;                    // relative, "/" separators, joined onto the root as it stands
    std::optional<std::string> content;  // absent: the file is removed
};

// Paths are not checked here: callers pass only paths they built or checked.
Result<void> write_instance_files(platform::Files& files, const std::filesystem::path& root, std::vector<InstanceWrite> writes);

// Rolls back a write that a killed process left unfinished in `root`, with this writer's texts.
Result<void> undo_interrupted_writes(platform::Files& files, const std::filesystem::path& root);

}  // namespace prism
