#pragma once
// Numbered versions of numbered files for crash tests: each text names its file and version and
// is padded to a length of its own, so that a torn or mixed file is told apart from a whole one.

#include "platform/files.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace fakes {

std::string version_text(int file, long version);

// The version the file holds, or nothing when it is absent or not one whole version of `file`.
std::optional<long> version_of(const std::filesystem::path& path, int file);

// What a kill in the middle of one commit over `files` files left in `root`.
struct VersionCheck {
    // files that hold no whole version of at least `current`, plus one when more than two
    // versions are present
    int torn = 0;
    // whole files of two versions: some old, some new
    bool mixed = false;
    long lowest = -1;  // the lowest whole version found
};
VersionCheck check_versions(const std::filesystem::path& root, int files,
                            const std::function<std::filesystem::path(int)>& path_of, long current);

// Commits killed at random moments, and the roll-back that the next command runs.
struct InterruptedCommits {
    int kills = 0;         // of commands
    int undo_kills = 0;    // of roll-backs that had an unfinished commit to undo
    int torn = 0;          // over every check
    int mixed_before = 0;  // kills that left the files mixed, seen before the next command
    int mixed_after = 0;   // the same, seen after the next command's roll-back
    int left_behind = 0;   // ".tmp" entries still there after it, over all rounds
};

// `command` is one command over the `files` files below `root`: it rolls back what a killed one
// left unfinished, then commits `version` of every file; false on a failure. `undo` is that
// roll-back alone. Each round forks a child that runs commands of the next versions until it is
// killed: with SIGKILL, a random moment after a file operation picked at random from its first
// two commands (so the moments do not depend on the machine's speed, and fsyncs are left out).
// Then it checks what the kill left; when a commit was left unfinished, kills a child's `undo`
// the same way; runs `undo` to its end, checks again, and counts the ".tmp" entries left.
InterruptedCommits kill_commits(int rounds, const std::filesystem::path& root, int files,
                                const std::function<std::filesystem::path(int)>& path_of,
                                const std::function<bool(platform::Files&, long version)>& command,
                                const std::function<bool(platform::Files&)>& undo);

}  // namespace fakes
