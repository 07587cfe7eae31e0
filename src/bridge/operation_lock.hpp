#pragma once
// The operation lock: held while a command works on instance folders. It keeps the commands of
// this process apart (AppLocks::operation_lock) and those of the other launcher processes on
// the same data folder (a lock on "operation.lock" in it).

#include "bridge/app_locks.hpp"
#include "core/async_lock.hpp"
#include "platform/files.hpp"
#include "platform/result.hpp"

#include <asio/awaitable.hpp>

#include <filesystem>
#include <utility>

namespace bridge {

inline constexpr const char* kOperationLockFile = "operation.lock";

// Both parts; released in the reverse order of their taking.
class OperationLock {
public:
    OperationLock(core::AsyncLock::Guard here, platform::FileLock elsewhere)
        : m_here(std::move(here)), m_elsewhere(std::move(elsewhere))
    {
    }

private:
    core::AsyncLock::Guard m_here;
    platform::FileLock m_elsewhere;
};

// For the content commands: both without waiting, the file on the blocking pool; `busy` while
// another command holds either. On a file system without locks only this process's commands are
// kept out.
asio::awaitable<Result<OperationLock>> try_operation_lock(AppLocks& locks, platform::Files& files, const char* busy);

// Blocking: the other processes' part alone, for a caller that holds this process's part. The
// Prism preparations take it only after their process check, so that a running Prism is refused
// before the data folder is touched.
Result<platform::FileLock> lock_other_processes(platform::Files& files, bool wait);

// Renames `from` to `to`, never over an entry at `to`. Where the file system refuses such a
// rename, it checks that `to` is free and then renames, which is safe only while no other
// launcher command can create `to` in between: for a caller that holds the operation lock, or
// whose `to` lies in a folder that only it writes into.
Result<void> rename_no_replace(platform::Files& files, const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace bridge
