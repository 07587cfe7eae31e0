#pragma once
// What a content command takes before it changes an instance folder: the operation locks and the
// folder itself.

#include "bridge/bridge.hpp"
#include "core/async_lock.hpp"
#include "platform/files.hpp"
#include "platform/result.hpp"

#include <asio/awaitable.hpp>

#include <filesystem>
#include <memory>
#include <string>

namespace content {

// The operation lock of this process and that of the other launcher processes; released in the
// reverse order.
struct OperationLocks {
    core::AsyncLock::Guard here;
    std::unique_ptr<platform::FileLock> elsewhere;
};

// Tries both without waiting; `busy` while either is held.
Result<OperationLocks> try_operation_locks(bridge::AsyncCall& call, const char* busy);

// For a command that holds the operation locks: the folder of the instance (created if missing),
// with the file sets that an interrupted command left behind undone on the blocking pool.
asio::awaitable<Result<std::filesystem::path>> instance_folder_to_change(platform::Files& files, std::string instance_id);

}  // namespace content
