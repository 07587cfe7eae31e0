#include "core/temp_dir.hpp"

#include "fakes/faulty_files.hpp"
#include "fakes/folder_snapshot.hpp"
#include "fakes/kill_rounds.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

platform::Files& files() { return platform::real_files(); }

using State = platform::FileLock::State;

bool held(const fs::path& path)
{
    auto lock = files().try_lock(path);
    return lock && lock->state() == State::busy;
}

}  // namespace

TEST(TempDir, IsHeldFromItsCreationUntilItGoes)
{
    fakes::ScratchFolder scratch;
    fs::path path;
    {
        auto made = core::TempDir::create_in(files(), scratch.path(), ".kest-stage-");
        ASSERT_TRUE(made) << made.error().message;
        path = made->path();
        EXPECT_TRUE(core::is_temp_name(path.filename().string(), ".kest-stage-"));
        EXPECT_TRUE(held(path));
    }
    EXPECT_FALSE(fs::exists(path));

    auto kept = core::TempDir::create_in(files(), scratch.path());
    ASSERT_TRUE(kept);
    const fs::path left = kept->keep();
    EXPECT_TRUE(fs::exists(left));
    EXPECT_FALSE(held(left));
}

TEST(TempDir, StaleFoldersGoAndHeldOnesStay)
{
    fakes::ScratchFolder scratch;
    auto live = core::TempDir::create_in(files(), scratch.path(), ".kest-stage-");
    ASSERT_TRUE(live);
    fakes::write_text(scratch.path() / ".kest-stage-Ab3dE9/instance.cfg", "left by a killed process");
    fakes::write_text(scratch.path() / ".kest-stage-mine/x", "not a name of ours");
    fakes::write_text(scratch.path() / ".kest-stage-Ab3dE8", "a file");
    core::remove_stale_temp_dirs(files(), scratch.path(), ".kest-stage-");
    EXPECT_TRUE(fs::exists(live->path()));
    EXPECT_FALSE(fs::exists(scratch.path() / ".kest-stage-Ab3dE9"));
    EXPECT_TRUE(fs::exists(scratch.path() / ".kest-stage-mine/x"));
    EXPECT_TRUE(fs::exists(scratch.path() / ".kest-stage-Ab3dE8"));
}

// Without locks a folder is made and goes as before, but a clean-up cannot tell it from one that a
// killed process left, and removes neither.
TEST(TempDir, WithoutLocksFoldersAreMadeButNoCleanUpRemovesOne)
{
    fakes::ScratchFolder scratch;
    fakes::FaultyFiles lockless;
    lockless.lockless();
    const fs::path left = scratch.path() / ".kest-stage-Ab3dE9";
    fakes::write_text(left / "instance.cfg", "left by a killed process");
    fs::path path;
    {
        auto made = core::TempDir::create_in(lockless, scratch.path(), ".kest-stage-");
        ASSERT_TRUE(made) << made.error().message;
        path = made->path();
        core::remove_stale_temp_dirs(lockless, scratch.path(), ".kest-stage-");
        EXPECT_TRUE(fs::exists(path));
        EXPECT_TRUE(fs::exists(left / "instance.cfg"));
        auto claim = core::claim_unheld(lockless, path);
        ASSERT_TRUE(claim);
        EXPECT_EQ(claim->state(), State::lockless);
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(TempDir, NamesOfTemporaryFolders)
{
    EXPECT_TRUE(core::is_temp_name(".tmpA1b2C3", ".tmp"));
    EXPECT_FALSE(core::is_temp_name(".tmpA1b2C", ".tmp"));
    EXPECT_FALSE(core::is_temp_name(".tmpA1b2C34", ".tmp"));
    EXPECT_FALSE(core::is_temp_name(".tmpA1b-C3", ".tmp"));
    EXPECT_FALSE(core::is_temp_name("xtmpA1b2C3", ".tmp"));
}

// The lock file of the operations: a second holder waits or is told it is held; the lock of a
// killed process is free at once.
TEST(OperationLock, IsExclusiveAndEndsWithItsProcess)
{
    fakes::ScratchFolder scratch;
    const fs::path file = scratch.path() / "operation.lock";
    {
        auto first = files().lock_file(file, false);
        ASSERT_TRUE(first && first->state() == State::exclusive);
        auto second = files().lock_file(file, false);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->state(), State::busy);
    }
    ASSERT_TRUE(fakes::kill_after_mark(0, [&](const std::function<void()>& mark) {
        auto held_by_child = files().lock_file(file, true);
        mark();
        for (;;)
            ::pause();
    }));
    auto after_kill = files().lock_file(file, true);
    ASSERT_TRUE(after_kill && after_kill->state() == State::exclusive);
}

// What a killed write leaves at the top of a folder goes; every other entry, and anything below
// the top, stays as it is.
TEST(TempFiles, TheSweepRemovesOnlyRegularFilesOfTheTemporaryNameAtTheTop)
{
    fakes::ScratchFolder scratch;
    const fs::path dir = scratch.path();
    enum Kind { file, folder, link, dangling_link };
    const struct {
        const char* name;
        Kind kind;
        bool removed;
    } cases[] = {
        {".tmpAb12Cd", file, true},    {".tmpzzzzzz", file, true},   {".tmp000000", file, true},
        {".tmp12345", file, false},    {".tmpABCDEFG", file, false}, {".tmp-abcd", file, false},
        {".tmpab-cde", file, false},   {".tmpäbcde", file, false},   {"x.tmpabcdef", file, false},
        {".TMPabcdef", file, false},   {"tmpabcdefg", file, false},  {"state.json", file, false},
        {".tmpabcdef", folder, false}, {".tmpLinked", link, false},  {".tmpGone01", dangling_link, false},
        {".tmpFails1", file, false},  // its removal fails
    };
    for (const auto& c : cases) {
        const fs::path path = dir / c.name;
        switch (c.kind) {
        case file: std::ofstream(path) << "left by a write"; break;
        case folder: fs::create_directory(path); break;
        case link: fs::create_symlink(dir / "state.json", path); break;
        case dangling_link: fs::create_symlink(dir / "nothing", path); break;
        }
    }
    // below the top, in a folder of the temporary name too
    std::ofstream(dir / ".tmpabcdef" / ".tmpInside") << "below the top";
    fs::create_directory(dir / "instances");
    std::ofstream(dir / "instances" / ".tmpInside") << "below the top";
    // names that the makers draw are the sweep's
    fs::path attempted;
    auto made = files().create_temp_file(dir, attempted);
    ASSERT_TRUE(made);
    const fs::path created = (*made)->path();
    made->reset();
    auto written = files().write_temp_file(dir, "bytes");
    ASSERT_TRUE(written);
    auto folder_made = files().make_temp_dir(dir);
    ASSERT_TRUE(folder_made);
    // a removal that fails is passed over, and the others still go
    fakes::FaultyFiles faulty;
    faulty.fail_path(fakes::Op::remove_file, dir / ".tmpFails1");

    core::remove_temp_files(faulty, dir);

    for (const auto& c : cases)
        EXPECT_EQ(fs::symlink_status(dir / c.name).type() == fs::file_type::not_found, c.removed) << c.name;
    EXPECT_FALSE(fs::exists(created));
    EXPECT_FALSE(fs::exists(*written));
    EXPECT_TRUE(fs::is_directory(*folder_made));
    EXPECT_TRUE(fs::exists(dir / ".tmpabcdef" / ".tmpInside"));
    EXPECT_TRUE(fs::exists(dir / "instances" / ".tmpInside"));
    EXPECT_EQ(fakes::read_text(dir / "state.json"), "left by a write");
}
