/*
 * Takes the operation lock in its two parts, and renames without replacing. try_operation_lock
 * takes this process's AsyncLock first and only then the data folder's file lock, on the blocking
 * pool. rename_no_replace falls back to a status check and a plain rename when the atomic form is
 * declined.
 */
#include "bridge/operation_lock.hpp"

#include "core/data_dir.hpp"
#include "core/runtime.hpp"

#include <system_error>

namespace bridge {

using platform::FileLock;

Result<FileLock> lock_other_processes(platform::Files& files, bool wait)
{
    auto data = core::data_dir(files);
    if (!data)
        return std::move(data).error();
    return files.lock_file(*data / kOperationLockFile, wait);
}

asio::awaitable<Result<OperationLock>> try_operation_lock(AppLocks& locks, platform::Files& files, const char* busy)
{
    // Taken first, so a busy lock here answers at once without touching the file system. On any
    // later failure the guard in `here` is dropped and released.
    auto here = locks.operation_lock.try_lock();
    if (!here)
        co_return fail(busy);
    // wait=false: a lock held by another process comes back in the busy state rather than
    // blocking.
    auto elsewhere = co_await core::run_blocking([&files] { return lock_other_processes(files, false); });
    if (!elsewhere)
        co_return std::move(elsewhere).error();
    if (elsewhere->state() == FileLock::State::busy)
        co_return fail(busy);
    co_return OperationLock(std::move(*here), std::move(*elsewhere));
}

Result<void> rename_no_replace(platform::Files& files, const std::filesystem::path& from, const std::filesystem::path& to)
{
    auto renamed = files.try_rename_no_replace(from, to);
    if (!renamed)
        return std::move(renamed).error();
    // A false result means the atomic form was declined; it does not mean the rename failed.
    if (*renamed)
        return ok();
    auto target = files.status(to);
    if (!target)
        return std::move(target).error();
    // Any existing entry at `to`, a folder included, counts as taken and yields the file-exists
    // error text.
    if (target->kind != platform::EntryKind::missing)
        return fail(platform::os_error_text(static_cast<int>(std::errc::file_exists)));
    return files.rename(from, to);
}

}  // namespace bridge
