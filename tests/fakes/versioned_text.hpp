#pragma once
// Numbered versions of numbered files for crash tests: each text names its file and version and
// is padded to a length of its own, so that a torn or mixed file is told apart from a whole one.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace fakes {

std::string version_text(int file, long version);

// The version the file holds, or nothing when it is absent or not one whole version of `file`.
std::optional<long> version_of(const std::filesystem::path& path, int file);

// After a kill in the middle of one commit over `files` files: the number of files that hold no
// whole version of at least `current`, plus one when more than two versions are present. Moves
// `current` up to the lowest version found and removes the ".tmp" folders the commit left in `root`.
int torn_versions(const std::filesystem::path& root, int files, const std::function<std::filesystem::path(int)>& path_of,
                  long& current);

}  // namespace fakes
