// A download job's commit killed with SIGKILL at random moments: every file of the instance is
// its old or its new version, never missing and never part of one.

#include "content/file_set.hpp"
#include "fakes/folder_snapshot.hpp"
#include "fakes/kill_rounds.hpp"
#include "fakes/versioned_text.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace fs = std::filesystem;

namespace {

using fakes::version_text;

constexpr int kFiles = 40;

std::string path_of(int file) { return (file % 2 ? "mods/" : "resourcepacks/") + std::to_string(file) + ".jar"; }

}  // namespace

TEST(FileSetCrash, KilledAtRandomMomentsLeavesOldOrNewFiles)
{
    fakes::ScratchFolder scratch;
    const fs::path instance = scratch.path() / "instance";
    std::vector<std::string> paths;
    for (int file = 0; file < kFiles; ++file) {
        paths.push_back(path_of(file));
        fakes::write_text(instance / paths.back(), version_text(file, 0));
    }
    long current = 0;  // every file holds this version or the next

    auto counts = fakes::kill_rounds(
        200, 20'000,
        [&] {
            auto& files = platform::real_files();
            for (long version = current + 1;; ++version) {
                auto staging = files.make_temp_dir(instance);
                if (!staging)
                    std::_Exit(2);
                for (int file = 0; file < kFiles; ++file)
                    fakes::write_text(*staging / std::to_string(file), version_text(file, version));
                if (!content::write_file_set(files, instance, *staging, paths))
                    std::_Exit(2);
                (void)files.remove_all(*staging);
            }
        },
        [&] { return fakes::torn_versions(instance, kFiles, [&](int file) { return fs::path(paths[file]); }, current); });

    std::printf("file-set commit: %d kills, %d torn files\n", counts.kills, counts.torn);
    RecordProperty("kills", counts.kills);
    RecordProperty("torn", counts.torn);
    EXPECT_EQ(counts.kills, 200);
    EXPECT_EQ(counts.torn, 0);
}
