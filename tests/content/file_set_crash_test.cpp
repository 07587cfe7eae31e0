// Download jobs' commits killed with SIGKILL at random moments: every file of the instance is its
// old or its new version, never missing and never part of one; and once the next command has
// rolled back what a kill interrupted (itself killed on the way too), the instance never holds a
// mix of old and new files, nor a temporary folder of a killed process.

#include "content/file_set.hpp"
#include "core/temp_dir.hpp"
#include "fakes/folder_snapshot.hpp"
#include "fakes/versioned_text.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace fs = std::filesystem;

namespace {

using fakes::version_text;

constexpr int kFiles = 16;

std::string path_of(int file) { return (file % 2 ? "mods/" : "resourcepacks/") + std::to_string(file) + ".jar"; }

}  // namespace

TEST(FileSetCrash, KilledCommitsTearNoFileAndTheNextCommandLeavesNoMix)
{
    fakes::ScratchFolder scratch;
    const fs::path instance = scratch.path() / "instance";
    std::vector<std::string> paths;
    for (int file = 0; file < kFiles; ++file) {
        paths.push_back(path_of(file));
        fakes::write_text(instance / paths.back(), version_text(file, 0));
    }

    auto counts = fakes::kill_commits(
        300, instance, kFiles, [&](int file) { return fs::path(paths[file]); },
        [&](platform::Files& files, long version) {
            // as every content command begins
            if (!content::undo_interrupted_file_sets(files, instance))
                return false;
            auto staging = core::TempDir::create_in(files, instance);
            if (!staging)
                return false;
            for (int file = 0; file < kFiles; ++file)
                fakes::write_text(staging->path() / std::to_string(file), version_text(file, version));
            return static_cast<bool>(content::write_file_set(files, instance, staging->path(), paths));
        },
        [&](platform::Files& files) { return static_cast<bool>(content::undo_interrupted_file_sets(files, instance)); });

    std::printf(
        "file-set commit: %d kills, %d torn files, %d mixed before the next command, %d mixed after it (%d roll-backs killed), "
        "%d temporary folders left after it\n",
        counts.kills, counts.torn, counts.mixed_before, counts.mixed_after, counts.undo_kills, counts.left_behind);
    RecordProperty("kills", counts.kills);
    RecordProperty("torn", counts.torn);
    RecordProperty("mixed_before", counts.mixed_before);
    RecordProperty("mixed_after", counts.mixed_after);
    EXPECT_EQ(counts.kills, 300);
    EXPECT_EQ(counts.torn, 0);
    EXPECT_EQ(counts.mixed_after, 0);
    EXPECT_EQ(counts.left_behind, 0);
}
