#include "content/instance_folder.hpp"

#include "content/file_set.hpp"
#include "core/data_dir.hpp"
#include "core/runtime.hpp"

namespace content {

asio::awaitable<Result<std::filesystem::path>> instance_folder_to_change(platform::Files& files, std::string instance_id)
{
    // the folders' creation, a roll-back and the removal of what killed commands left are blocking work
    co_return co_await core::run_blocking([&files, &instance_id]() -> Result<std::filesystem::path> {
        auto folder = core::instance_dir(files, instance_id);
        if (!folder)
            return folder;
        if (auto undone = undo_interrupted_file_sets(files, *folder); !undone)
            return std::move(undone).error();
        return folder;
    });
}

}  // namespace content
