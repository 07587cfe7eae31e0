// A download job's commit killed with SIGKILL at random moments: every file of the instance is
// its old or its new version, never missing and never part of one.

#include "content/file_set.hpp"
#include "fakes/folder_snapshot.hpp"
#include "fakes/kill_rounds.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 40;

std::string version_text(int file, long version)
{
    std::string text = std::to_string(file) + " " + std::to_string(version) + "\n";
    return text + std::string(static_cast<std::size_t>(2000 + (version % 7) * 1000), static_cast<char>('a' + version % 26));
}

// The version a file holds, or nothing when it is absent or not one whole version.
std::optional<long> version_of(const fs::path& path, int file)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    int number = -1;
    long version = -1;
    if (std::sscanf(bytes.str().c_str(), "%d %ld", &number, &version) != 2 || number != file || bytes.str() != version_text(file, version))
        return std::nullopt;
    return version;
}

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
        [&] {
            int torn = 0;
            long lowest = -1, highest = -1;
            for (int file = 0; file < kFiles; ++file) {
                auto version = version_of(instance / paths[file], file);
                if (!version || *version < current) {
                    ++torn;
                    continue;
                }
                lowest = lowest < 0 ? *version : std::min(lowest, *version);
                highest = std::max(highest, *version);
            }
            // one commit was in flight: its old and its new versions only
            if (highest - lowest > 1)
                ++torn;
            current = std::max(current, lowest);
            // what the killed commit left: its staging and backup folders
            for (const auto& entry : fs::directory_iterator(instance))
                if (entry.path().filename().string().rfind(".tmp", 0) == 0)
                    fs::remove_all(entry.path());
            return torn;
        });

    std::printf("file-set commit: %d kills, %d torn files\n", counts.kills, counts.torn);
    RecordProperty("kills", counts.kills);
    RecordProperty("torn", counts.torn);
    EXPECT_EQ(counts.kills, 200);
    EXPECT_EQ(counts.torn, 0);
}
