#include "core/temp_dir.hpp"

#include "fakes/folder_snapshot.hpp"
#include "fakes/kill_rounds.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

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
