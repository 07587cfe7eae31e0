#pragma once
// What a content command takes before it changes an instance folder: the operation lock and the
// folder itself.

#include "bridge/bridge.hpp"
#include "bridge/operation_lock.hpp"
#include "platform/files.hpp"
#include "platform/result.hpp"

#include <asio/awaitable.hpp>

#include <filesystem>
#include <string>

namespace content {

// The operation lock, held while the command changes `folder`.
struct InstanceWork {
    bridge::OperationLock lock;
    std::filesystem::path folder;
};

// For a command whose other arguments passed: an instance ID that is not a UUID is refused before
// anything is locked or created; then the operation lock is tried (`busy` while it is held), and
// the instance's folder is made if missing, with the file sets that an interrupted command left
// behind undone, on the blocking pool.
asio::awaitable<Result<InstanceWork>> begin_instance_work(bridge::AsyncCall& call, std::string instance_id, const char* busy);

}  // namespace content
