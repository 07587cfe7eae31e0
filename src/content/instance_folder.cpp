#include "content/instance_folder.hpp"

#include "content/file_set.hpp"
#include "core/data_dir.hpp"
#include "core/runtime.hpp"

namespace content {

asio::awaitable<Result<InstanceWork>> begin_instance_work(bridge::AsyncCall& call, std::string instance_id, const char* busy)
{
    if (auto valid = core::check_instance_id(instance_id); !valid)
        co_return std::move(valid).error();
    auto lock = co_await bridge::try_operation_lock(call.shared.locks, call.app.files(), busy);
    if (!lock)
        co_return std::move(lock).error();
    platform::Files& files = call.app.files();
    // the folders' creation, a roll-back and the removal of what killed commands left are blocking work
    auto folder = co_await core::run_blocking([&files, &instance_id]() -> Result<std::filesystem::path> {
        auto folder = core::instance_dir(files, instance_id);
        if (!folder)
            return folder;
        if (auto undone = undo_interrupted_file_sets(files, *folder); !undone)
            return std::move(undone).error();
        return folder;
    });
    if (!folder)
        co_return std::move(folder).error();
    co_return InstanceWork{std::move(*lock), std::move(*folder)};
}

}  // namespace content
