#include "prism/instance_files.hpp"

#include "content/file_set.hpp"
#include "core/data_dir.hpp"
#include "prism/messages.hpp"

namespace prism {

namespace fs = std::filesystem;

namespace {

Result<void> stage(platform::Files& files, const fs::path& temp, const std::vector<InstanceWrite>& writes)
{
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (!writes[i].content)
            continue;
        auto file = files.create_file(temp / ("new-" + std::to_string(i)));
        if (!file)
            return std::move(file).error();
        if (auto written = (*file)->write(*writes[i].content); !written)
            return written;
        // on the disk before its rename makes it the file's only version
        if (auto synced = (*file)->sync(); !synced)
            return synced;
        if (auto closed = (*file)->close(); !closed)
            return closed;
    }
    return ok();
}

Result<void> apply(platform::Files& files, const fs::path& root, const fs::path& temp, const std::vector<InstanceWrite>& writes,
                   std::vector<content::FileUndo>& undo)
{
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const fs::path target = root / writes[i].path;
        if (auto checked = core::reject_reparse_points(files, target); !checked)
            return checked;
        auto entry = files.status(target);
        if (entry && entry->kind == platform::EntryKind::directory)
            return fail(msg::kTargetIsFolder);
        if (!target.has_parent_path())
            return fail(msg::kNoParent);
        if (auto created = core::create_directories(files, target.parent_path()); !created)
            return created;
        const bool present = entry && entry->kind != platform::EntryKind::missing;
        std::optional<fs::path> backup;
        if (present) {
            fs::path old = temp / ("old-" + std::to_string(i));
            // a replaced file keeps its place until the new one is renamed over it, so that its
            // path holds the old or the new bytes at every moment; a removed one simply moves aside
            auto kept = writes[i].content ? content::keep_backup(files, target, old) : files.rename(target, old);
            if (!kept)
                return kept;
            backup = std::move(old);
        }
        undo.push_back(content::FileUndo{target, backup});
        if (writes[i].content)
            if (auto moved = files.rename(temp / ("new-" + std::to_string(i)), target); !moved)
                return moved;
    }
    return ok();
}

}  // namespace

Result<void> write_instance_files(platform::Files& files, const fs::path& root, std::vector<InstanceWrite> writes)
{
    auto made = files.make_temp_dir(root);
    if (!made)
        return std::move(made).error();
    const fs::path temp = *made;
    if (auto staged = stage(files, temp, writes); !staged) {
        (void)files.remove_all(temp);
        return staged;
    }
    std::vector<content::FileUndo> undo;
    undo.reserve(writes.size());
    auto applied = apply(files, root, temp, writes, undo);
    if (applied) {
        (void)files.remove_all(temp);
        return ok();
    }
    if (content::roll_back(files, undo) == 0) {
        (void)files.remove_all(temp);
        return applied;
    }
    return fail(applied.error().message + " " + msg::kBackupKept + temp.string());
}

}  // namespace prism
