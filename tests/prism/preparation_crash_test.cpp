// Preparations killed with SIGKILL at random moments, a first one and an update: Prism never
// lists a second instance, not even before the next preparation, and once that one has run the
// instance is whole and no staging or temporary folder of a killed process is left.

#include "fakes/faulty_files.hpp"
#include "fakes/folder_snapshot.hpp"
#include "fakes/kill_rounds.hpp"
#include "prism/manifest.hpp"
#include "prism/preparation.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <random>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kFolder = "Kest-67e55044-10b1-426f-9247-bb680e5fe0c8";

struct Layout {
    fakes::ScratchFolder root;
    fs::path content() const { return root.path() / "content"; }
    fs::path instances() const { return root.path() / "prism" / "instances"; }
    fs::path target() const { return instances() / kFolder; }
};

// The stored instance with mods/0.jar ... of `version` (a later version drops the first mod,
// changes the others and adds one), its files written to the content folder.
json instance_of(const Layout& layout, int version)
{
    json content = json::array();
    for (int mod = version; mod < version + 4; ++mod) {
        const std::string path = "mods/" + std::to_string(mod) + ".jar";
        const std::string bytes = "mod " + std::to_string(mod) + " of version " + std::to_string(version) +
                                  std::string(4000, 'x');
        fakes::write_text(layout.content() / path, bytes);
        content.push_back({{"status", "installed"}, {"files", {{{"path", path}, {"sha512", prism::sha512_hex(bytes)}}}}});
    }
    return {{"id", "67e55044-10b1-426f-9247-bb680e5fe0c8"},
            {"name", "Survival"},
            {"version", "26.3"},
            {"loader", "fabric"},
            {"memory", 4},
            {"content", std::move(content)}};
}

bool prepare(platform::Files& files, const Layout& layout, const json& instance)
{
    return static_cast<bool>(
        prism::prepare_prism_instance(files, layout.content(), layout.root.path() / "prism", instance, std::nullopt));
}

// Folders inside "instances" that Prism lists: those holding "instance.cfg", hidden ones too.
int listed_besides_target(const Layout& layout)
{
    int listed = 0;
    if (fs::exists(layout.instances()))
        for (const auto& entry : fs::directory_iterator(layout.instances()))
            if (entry.path().filename() != kFolder && fs::exists(entry.path() / "instance.cfg"))
                ++listed;
    return listed;
}

// Staging folders in "instances", temporary folders in the instance and in the content folder.
int left_behind(const Layout& layout)
{
    int left = 0;
    for (const auto& entry : fs::directory_iterator(layout.instances()))
        if (entry.path().filename().string().rfind(".kest-stage-", 0) == 0)
            ++left;
    return left + fakes::count_tmp_entries(layout.target()) + fakes::count_tmp_entries(layout.content());
}

}  // namespace

TEST(PreparationCrash, KilledPreparationsLeaveNoSecondInstanceAndNothingBehind)
{
    const struct {
        const char* name;
        bool update;
    } cases[] = {{"first preparation", false}, {"update", true}};
    std::mt19937 random{fakes::crash_seed()};
    std::uniform_int_distribution<int> delay_us(0, 300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        // what an uninterrupted run leaves, and how many file operations it makes
        if (c.update) {
            ASSERT_TRUE(prepare(platform::real_files(), layout, instance_of(layout, 0)));
        }
        const json after = instance_of(layout, 1);
        fakes::FaultyFiles counted;
        counted.skip_syncs();
        ASSERT_TRUE(prepare(counted, layout, after));
        int operations = 0;
        for (int op = 0; op <= static_cast<int>(fakes::Op::lock); ++op)
            operations += counted.calls(static_cast<fakes::Op>(op));
        // a kill after the end leaves that, and the next preparation updates it once more
        const fakes::Snapshot once = fakes::snapshot(layout.root.path() / "prism");
        ASSERT_TRUE(prepare(platform::real_files(), layout, after));
        const fakes::Snapshot twice = fakes::snapshot(layout.root.path() / "prism");
        std::uniform_int_distribution<int> after_operation(1, operations);

        int kills = 0, listed_before = 0, listed_after = 0, left = 0, failed = 0;
        for (int round = 0; round < 60; ++round) {
            fs::remove_all(layout.root.path() / "prism");
            if (c.update) {
                ASSERT_TRUE(prepare(platform::real_files(), layout, instance_of(layout, 0)));
                (void)instance_of(layout, 1);
            }
            const int target = after_operation(random);
            if (!fakes::kill_after_mark(delay_us(random), [&](const std::function<void()>& mark) {
                    fakes::FaultyFiles files;
                    files.skip_syncs();
                    files.set_hook([&, count = 0](fakes::Op, const fs::path&) mutable {
                        if (++count == target)
                            mark();
                    });
                    (void)prepare(files, layout, after);
                    mark();
                    for (;;)
                        ::pause();
                }))
                break;
            ++kills;
            listed_before += listed_besides_target(layout);
            failed += !prepare(platform::real_files(), layout, after);
            listed_after += listed_besides_target(layout);
            left += left_behind(layout);
            const fakes::Snapshot now = fakes::snapshot(layout.root.path() / "prism");
            EXPECT_TRUE(now == once || now == twice) << "round " << round;
        }
        std::printf("%s: %d kills, %d staging folders Prism listed, %d after the next preparation, %d folders left behind, "
                    "%d next preparations failed\n",
                    c.name, kills, listed_before, listed_after, left, failed);
        EXPECT_EQ(kills, 60);
        EXPECT_EQ(listed_before, 0);
        EXPECT_EQ(listed_after, 0);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(failed, 0);
    }
}
