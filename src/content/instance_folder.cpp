#include "content/instance_folder.hpp"

#include "content/file_set.hpp"
#include "core/data_dir.hpp"

namespace content {

Result<std::filesystem::path> instance_folder_to_change(platform::Files& files, std::string_view instance_id)
{
    auto folder = core::instance_dir(files, instance_id);
    if (!folder)
        return folder;
    if (auto undone = undo_interrupted_file_sets(files, *folder); !undone)
        return std::move(undone).error();
    return folder;
}

}  // namespace content
