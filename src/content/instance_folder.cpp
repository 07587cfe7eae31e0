#include "content/instance_folder.hpp"

#include "content/file_set.hpp"
#include "core/data_dir.hpp"
#include "core/runtime.hpp"

namespace content {

Result<OperationLocks> try_operation_locks(bridge::AsyncCall& call, const char* busy)
{
    auto here = call.shared.locks.operation_lock.try_lock();
    if (!here)
        return fail(busy);
    auto elsewhere = try_operations_of_all(call.app.files(), busy);
    if (!elsewhere)
        return std::move(elsewhere).error();
    return OperationLocks{std::move(*here), std::move(*elsewhere)};
}

asio::awaitable<Result<std::filesystem::path>> instance_folder_to_change(platform::Files& files, std::string instance_id)
{
    auto folder = core::instance_dir(files, instance_id);
    if (!folder)
        co_return folder;
    // a roll-back and the removal of what killed commands left are blocking work
    if (auto undone = co_await core::run_blocking([&files, &folder] { return undo_interrupted_file_sets(files, *folder); });
        !undone)
        co_return std::move(undone).error();
    co_return folder;
}

}  // namespace content
