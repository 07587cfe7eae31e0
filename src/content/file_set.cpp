#include "content/file_set.hpp"

#include "content/messages.hpp"
#include "core/data_dir.hpp"

#include <optional>

namespace content {

using core::create_directories;

namespace {

namespace fs = std::filesystem;
using platform::EntryKind;

}  // namespace

int roll_back(platform::Files& files, const std::vector<FileUndo>& undo)
{
    int failed = 0;
    for (auto entry = undo.rbegin(); entry != undo.rend(); ++entry) {
        if (entry->backup) {
            if (!files.rename(*entry->backup, entry->destination))
                ++failed;
            continue;
        }
        auto info = files.status(entry->destination);
        if (!info)
            ++failed;
        else if (info->kind != EntryKind::missing && !files.remove_file(entry->destination))
            ++failed;
    }
    return failed;
}

Result<void> keep_backup(platform::Files& files, const fs::path& from, const fs::path& to)
{
    auto linked = files.link(from, to);
    if (!linked)
        return std::move(linked).error();
    if (*linked)
        return ok();
    return files.copy_file(from, to);
}

Result<void> write_file_set(platform::Files& files, const fs::path& target, const fs::path& staging,
                            const std::vector<std::string>& paths)
{
    auto backup = files.make_temp_dir(target);
    if (!backup)
        return backup.error();

    std::vector<FileUndo> undo;
    undo.reserve(paths.size());
    auto commit = [&]() -> Result<void> {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const fs::path destination = target / paths[i];
            if (auto refused = core::reject_reparse_points(files, destination); !refused)
                return refused;
            // only "not found" means there is nothing to back up; any other failure stops here
            auto info = files.status(destination);
            if (!info)
                return info.error();
            if (info->kind == EntryKind::directory)
                return fail(msg::kTargetIsFolder);
            if (auto made = create_directories(files, destination.parent_path()); !made)
                return made;
            std::optional<fs::path> saved;
            if (info->kind != EntryKind::missing) {
                fs::path to = *backup / std::to_string(i);
                if (auto kept = keep_backup(files, destination, to); !kept)
                    return kept;
                saved = std::move(to);
            }
            undo.push_back(FileUndo{destination, std::move(saved)});
            // one rename replaces the old file: the path holds the old or the new bytes at every moment
            if (auto placed = files.rename(staging / std::to_string(i), destination); !placed)
                return placed;
        }
        return ok();
    };

    auto committed = commit();
    if (committed) {
        (void)files.remove_all(*backup);
        return ok();
    }
    if (roll_back(files, undo) == 0) {
        (void)files.remove_all(*backup);
        return committed;
    }
    return fail(committed.error().message + msg::kRollbackIncomplete + backup->string());
}

}  // namespace content
