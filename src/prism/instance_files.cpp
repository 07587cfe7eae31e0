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

// Every check, and the backup of every file to be replaced, before the first change; a file to
// be removed is moved aside by its own step.
Result<void> plan(platform::Files& files, const fs::path& root, const fs::path& temp, const std::vector<InstanceWrite>& writes,
                  std::vector<content::JournalStep>& steps)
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
        std::optional<std::string> backup;
        if (entry && entry->kind != platform::EntryKind::missing) {
            backup = "old-" + std::to_string(i);
            // a replaced file keeps its place until the new one is renamed over it, so that its
            // path holds the old or the new bytes at every moment
            if (writes[i].content)
                if (auto kept = content::keep_backup(files, target, temp / *backup); !kept)
                    return kept;
        }
        steps.push_back(content::JournalStep{writes[i].path, std::move(backup)});
    }
    return ok();
}

std::string backup_kept(const std::string& error, const fs::path& temp) { return error + " " + msg::kBackupKept + temp.string(); }

}  // namespace

Result<void> write_instance_files(platform::Files& files, const fs::path& root, std::vector<InstanceWrite> writes)
{
    auto made = core::TempDir::create_in(files, root);
    if (!made)
        return std::move(made).error();
    const fs::path temp = made->path();
    std::vector<content::JournalStep> steps;
    steps.reserve(writes.size());
    auto prepared = stage(files, temp, writes);
    if (prepared)
        prepared = plan(files, root, temp, writes, steps);
    if (!prepared)
        return prepared;
    auto apply = [&](std::size_t i) -> Result<void> {
        const fs::path target = root / writes[i].path;
        if (writes[i].content)
            return files.rename(temp / ("new-" + std::to_string(i)), target);
        // a removed file lies in the temporary folder until the commit ends
        return steps[i].backup ? files.rename(target, temp / *steps[i].backup) : ok();
    };
    return content::commit_steps(files, root, *made, steps, apply, backup_kept);
}

Result<void> undo_interrupted_writes(platform::Files& files, const fs::path& root)
{
    return content::undo_interrupted_commits(files, root, backup_kept);
}

}  // namespace prism
