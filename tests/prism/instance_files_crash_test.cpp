// The Prism instance writer killed with SIGKILL at random moments: every file it replaces is its
// old or its new version, never missing and never part of one.

#include "fakes/folder_snapshot.hpp"
#include "fakes/kill_rounds.hpp"
#include "fakes/versioned_text.hpp"
#include "prism/instance_files.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 12;

std::string path_of(int file) { return file < 2 ? (file ? "mmc-pack.json" : "instance.cfg") : "minecraft/config/" + std::to_string(file) + ".json"; }

}  // namespace

TEST(InstanceFilesCrash, KilledAtRandomMomentsLeavesOldOrNewFiles)
{
    fakes::ScratchFolder scratch;
    const fs::path instance = scratch.path() / "instance";
    for (int file = 0; file < kFiles; ++file)
        fakes::write_text(instance / path_of(file), fakes::version_text(file, 0));
    long current = 0;  // every file holds this version or the next

    auto counts = fakes::kill_rounds(
        200, 30'000,
        [&] {
            for (long version = current + 1;; ++version) {
                std::vector<prism::InstanceWrite> writes;
                for (int file = 0; file < kFiles; ++file)
                    writes.push_back({path_of(file), fakes::version_text(file, version)});
                if (!prism::write_instance_files(platform::real_files(), instance, std::move(writes)))
                    std::_Exit(2);
            }
        },
        [&] { return fakes::torn_versions(instance, kFiles, [](int file) { return fs::path(path_of(file)); }, current); });

    std::printf("instance files: %d kills, %d torn files\n", counts.kills, counts.torn);
    EXPECT_EQ(counts.kills, 200);
    EXPECT_EQ(counts.torn, 0);
}
