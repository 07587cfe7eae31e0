// The Prism instance writer killed with SIGKILL at random moments: every file it replaces is its
// old or its new version, never missing and never part of one; and once the next preparation has
// rolled back what a kill interrupted (itself killed on the way too), the files are never a mix
// and no temporary folder of a killed process is left.

#include "fakes/folder_snapshot.hpp"
#include "fakes/versioned_text.hpp"
#include "prism/instance_files.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 12;

std::string path_of(int file)
{
    return file < 2 ? (file ? "mmc-pack.json" : "instance.cfg") : "minecraft/config/" + std::to_string(file) + ".json";
}

}  // namespace

TEST(InstanceFilesCrash, KilledWritesTearNoFileAndTheNextPreparationLeavesNoMix)
{
    fakes::ScratchFolder scratch;
    const fs::path instance = scratch.path() / "instance";
    for (int file = 0; file < kFiles; ++file)
        fakes::write_text(instance / path_of(file), fakes::version_text(file, 0));

    auto counts = fakes::kill_commits(
        200, instance, kFiles, [](int file) { return fs::path(path_of(file)); },
        [&](platform::Files& files, long version) {
            // as every preparation of an existing instance begins
            if (!prism::undo_interrupted_writes(files, instance))
                return false;
            std::vector<prism::InstanceWrite> writes;
            for (int file = 0; file < kFiles; ++file)
                writes.push_back({path_of(file), fakes::version_text(file, version)});
            return static_cast<bool>(prism::write_instance_files(files, instance, std::move(writes)));
        },
        [&](platform::Files& files) { return static_cast<bool>(prism::undo_interrupted_writes(files, instance)); });

    std::printf(
        "instance files: %d kills, %d torn files, %d mixed before the next preparation, %d mixed after it (%d roll-backs killed), "
        "%d temporary folders left after it\n",
        counts.kills, counts.torn, counts.mixed_before, counts.mixed_after, counts.undo_kills, counts.left_behind);
    EXPECT_EQ(counts.kills, 200);
    EXPECT_EQ(counts.torn, 0);
    EXPECT_EQ(counts.mixed_after, 0);
    EXPECT_EQ(counts.left_behind, 0);
}
