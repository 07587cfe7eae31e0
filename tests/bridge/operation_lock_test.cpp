#include "bridge/operation_lock.hpp"

#include "core/runtime.hpp"
#include "fakes/faulty_files.hpp"
#include "fakes/folder_snapshot.hpp"
#include "fakes/temp_home.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;
using platform::FileLock;

constexpr const char* kBusy = "Ein Download läuft bereits.";

using Attempt = Result<bridge::OperationLock>;

asio::awaitable<void> fulfil(asio::awaitable<Attempt> work, std::shared_ptr<std::promise<Attempt>> out)
{
    out->set_value(co_await std::move(work));
}

// Runs `work` on the runtime's threads; its result arrives in the future.
std::future<Attempt> start(asio::awaitable<Attempt> work)
{
    auto out = std::make_shared<std::promise<Attempt>>();
    auto result = out->get_future();
    asio::co_spawn(core::runtime().io(), fulfil(std::move(work), out), asio::detached);
    return result;
}

Attempt finished(std::future<Attempt> attempt)
{
    if (attempt.wait_for(20s) != std::future_status::ready)
        throw std::runtime_error("the lock attempt did not end");
    return attempt.get();
}

Attempt try_lock(bridge::AppLocks& locks, platform::Files& files)
{
    return finished(start(bridge::try_operation_lock(locks, files, kBusy)));
}

// The lock file as another launcher process holds it: a descriptor of its own.
FileLock held_elsewhere(const fakes::TempHome& home)
{
    fs::create_directories(home.data_folder());
    auto lock = platform::real_files().lock_file(home.data_folder() / bridge::kOperationLockFile, false);
    if (!lock || lock->state() != FileLock::State::exclusive)
        throw std::runtime_error("the lock file could not be taken");
    return std::move(*lock);
}

}  // namespace

TEST(OperationLock, TheTryFormIsBusyWhileEitherPartIsHeldAndKeepsNeitherThen)
{
    fakes::TempHome home;
    bridge::AppLocks locks;
    {
        auto first = try_lock(locks, platform::real_files());
        ASSERT_TRUE(first) << first.error().message;
        auto second = try_lock(locks, platform::real_files());
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error().message, kBusy);
    }
    {
        std::optional<FileLock> other(held_elsewhere(home));
        auto refused = try_lock(locks, platform::real_files());
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, kBusy);
        // this process's part went with the refusal
        EXPECT_FALSE(locks.operation_lock.is_held());
        other.reset();
        EXPECT_TRUE(try_lock(locks, platform::real_files()));
    }
}

// A file system without locks: the commands of this process are still kept apart, those of other
// processes are not.
TEST(OperationLock, WithoutFileLocksOnlyThisProcessIsKeptOut)
{
    fakes::TempHome home;
    fakes::FaultyFiles files;
    files.lockless();
    // another process holds the lock file, which keeps nobody out here
    FileLock other = held_elsewhere(home);
    bridge::AppLocks locks;
    auto first = try_lock(locks, files);
    ASSERT_TRUE(first) << first.error().message;
    auto second = try_lock(locks, files);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message, kBusy);
}

TEST(RenameNoReplace, NeverReplacesWhetherOrNotTheFileSystemTakesTheFlag)
{
    const struct {
        const char* name;
        bool folder;       // the source is a folder, as a Prism instance's staging folder is
        bool target;       // something is at the target already
        bool refuse_flag;  // as the kernel's NFS client answers
    } cases[] = {
        {"a file", false, false, false},
        {"a file without the flag", false, false, true},
        {"a folder", true, false, false},
        {"a folder without the flag", true, false, true},
        {"over a file", false, true, false},
        {"over a file without the flag", false, true, true},
        {"over an empty folder", true, true, false},
        {"over an empty folder without the flag", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::ScratchFolder scratch;
        const fs::path from = scratch.path() / "from";
        const fs::path to = scratch.path() / "to";
        fakes::write_text(c.folder ? from / "inside" : from, "new");
        if (c.target && c.folder)
            fs::create_directory(to);
        else if (c.target)
            fakes::write_text(to, "old");
        fakes::FaultyFiles files;
        if (c.refuse_flag)
            files.refuse_no_replace();

        auto renamed = bridge::rename_no_replace(files, from, to);
        if (c.target) {
            ASSERT_FALSE(renamed);
            EXPECT_EQ(renamed.error().message, "File exists (os error 17)");
            EXPECT_TRUE(fs::exists(from));
            if (c.folder)
                EXPECT_TRUE(fs::is_empty(to));
            else
                EXPECT_EQ(fakes::read_text(to), "old");
        } else {
            ASSERT_TRUE(renamed) << renamed.error().message;
            EXPECT_FALSE(fs::exists(from));
            EXPECT_EQ(fakes::read_text(c.folder ? to / "inside" : to), "new");
        }
    }
}
