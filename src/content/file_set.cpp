#include "content/file_set.hpp"

#include "bridge/operation_lock.hpp"
#include "content/messages.hpp"
#include "core/data_dir.hpp"
#include "core/file_errors.hpp"
#include "core/json_members.hpp"
#include "core/strict_json.hpp"
#include "core/temp_dir.hpp"

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <shared_mutex>

namespace content {

using core::create_directories;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::EntryKind;

constexpr const char* kJournal = "journal";
constexpr std::uint64_t kJournalLimit = 64 * 1024 * 1024;

// Running commits hold it shared; a roll-back of interrupted ones holds it alone, so that it
// never takes the journal of a commit of this process for one that a kill ended.
std::shared_mutex& commits_running()
{
    static std::shared_mutex running;
    return running;
}

std::string file_set_kept(const std::string& error, const fs::path& backup)
{
    return error + msg::kRollbackIncomplete + backup.string();
}

std::vector<FileUndo> undo_list(const fs::path& root, const fs::path& backup, const std::vector<JournalStep>& steps,
                                std::size_t count)
{
    std::vector<FileUndo> undo;
    undo.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        undo.push_back(
            FileUndo{root / steps[i].path, steps[i].backup ? std::optional<fs::path>(backup / *steps[i].backup) : std::nullopt});
    return undo;
}

Result<void> write_journal(platform::Files& files, const fs::path& root, const fs::path& backup,
                           const std::vector<JournalStep>& steps)
{
    json list = json::array();
    for (const auto& step : steps)
        list.push_back({{"backup", step.backup ? json(*step.backup) : json(nullptr)}, {"path", step.path}});
    std::string text;
    try {
        text = json{{"steps", std::move(list)}}.dump();
    } catch (const json::exception& error) {
        return fail(error.what());
    }
    // written and synced under a name of its own first: under its own name it is always whole
    auto written = files.write_temp_file(backup, text);
    if (!written)
        return written.error();
    // only this commit writes into its backup folder
    if (auto placed = bridge::rename_no_replace(files, *written, backup / kJournal); !placed)
        return placed;
    // its name, and the backup folder's, on the disk before the first step
    if (auto synced = files.sync_directory(backup); !synced)
        return synced;
    return files.sync_directory(root);
}

Result<std::vector<JournalStep>> read_journal(platform::Files& files, const fs::path& backup)
{
    auto bytes = core::read_file_limited(files, backup / kJournal, kJournalLimit);
    if (!bytes)
        return bytes.error();
    auto value = core::parse_json(*bytes);
    if (!value)
        return value.error();
    const json* list = core::json_member(*value, "steps");
    if (!list || !list->is_array())
        return fail(msg::kJournalUnreadable);
    std::vector<JournalStep> steps;
    for (const auto& step : *list) {
        const std::string* path = core::json_text_ref(step, "path");
        const json* kept = core::json_member(step, "backup");
        if (!path || !kept || !(kept->is_string() || kept->is_null()))
            return fail(msg::kJournalUnreadable);
        steps.push_back(
            JournalStep{*path, kept->is_string() ? std::optional<std::string>(kept->get<std::string>()) : std::nullopt});
    }
    return steps;
}

}  // namespace

Result<void> roll_back(platform::Files& files, const std::vector<FileUndo>& undo)
{
    Result<void> first = ok();
    auto note = [&first](Result<void> step) {
        if (!step && first)
            first = std::move(step);
    };
    for (auto entry = undo.rbegin(); entry != undo.rend(); ++entry) {
        if (entry->backup) {
            auto kept = files.status(*entry->backup);
            if (!kept)
                note(kept.error());
            else if (kept->kind != EntryKind::missing)
                note(files.rename(*entry->backup, entry->destination));
            continue;
        }
        auto info = files.status(entry->destination);
        if (!info)
            note(info.error());
        else if (info->kind != EntryKind::missing)
            note(files.remove_file(entry->destination));
    }
    return first;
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

Result<void> commit_steps(platform::Files& files, const fs::path& root, core::TempDir& held,
                          const std::vector<JournalStep>& steps, const std::function<Result<void>(std::size_t)>& apply,
                          KeptText kept)
{
    std::shared_lock running(commits_running());
    const fs::path backup = held.path();
    if (auto journaled = write_journal(files, root, backup, steps); !journaled) {
        (void)files.remove_all(backup);
        return journaled;
    }
    std::size_t reached = 0;
    Result<void> applied = ok();
    while (applied && reached < steps.size())
        applied = apply(reached++);
    // the journal's removal completes the commit: until then a kill means it is rolled back
    if (applied)
        applied = files.remove_file(backup / kJournal);
    if (applied) {
        (void)files.remove_all(backup);
        return ok();
    }
    // a journal left behind would undo later commits of the same paths
    if (!roll_back(files, undo_list(root, backup, steps, reached)) || !files.remove_file(backup / kJournal)) {
        // no longer held: the next command tries the roll-back again
        held.keep();
        return fail(kept(applied.error().message, backup));
    }
    (void)files.remove_all(backup);
    return applied;
}

Result<void> undo_interrupted_commits(platform::Files& files, const fs::path& root, KeptText kept)
{
    std::unique_lock alone(commits_running());
    auto entries = files.list_directory(root);
    if (!entries)
        return entries.error();
    for (const auto& entry : *entries) {
        if (entry.kind != EntryKind::directory || !core::is_temp_name(entry.name, core::kTempPrefix))
            continue;
        const fs::path backup = root / entry.name;
        // held by a running command, of this process or another: not ours to touch
        const auto claim = core::claim_unheld(files, backup);
        if (!claim)
            continue;
        auto journal = files.status(backup / kJournal);
        const bool journaled = !journal || journal->kind != EntryKind::missing;
        // without a journal: a staging folder, or a commit that ended or had not begun; without
        // locks it may be a live one
        if (!journaled && claim->state() == platform::FileLock::State::lockless)
            continue;
        if (journaled) {
            auto steps = read_journal(files, backup);
            if (!steps)
                return fail(kept(steps.error().message, backup));
            if (auto undone = roll_back(files, undo_list(root, backup, *steps, steps->size())); !undone)
                return fail(kept(undone.error().message, backup));
            if (auto removed = files.remove_file(backup / kJournal); !removed)
                return fail(kept(removed.error().message, backup));
        }
        (void)files.remove_all(backup);
    }
    return ok();
}

Result<void> write_file_set(platform::Files& files, const fs::path& target, const fs::path& staging,
                            const std::vector<std::string>& paths)
{
    auto backup = core::TempDir::create_in(files, target);
    if (!backup)
        return backup.error();

    // every check and every backup before the first file moves
    std::vector<JournalStep> steps;
    steps.reserve(paths.size());
    auto plan = [&]() -> Result<void> {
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
            std::optional<std::string> saved;
            if (info->kind != EntryKind::missing) {
                saved = std::to_string(i);
                if (auto kept = keep_backup(files, destination, backup->path() / *saved); !kept)
                    return kept;
            }
            steps.push_back(JournalStep{paths[i], std::move(saved)});
        }
        return ok();
    };
    if (auto planned = plan(); !planned)
        return planned;
    // one rename replaces the old file: the path holds the old or the new bytes at every moment
    return commit_steps(
        files, target, *backup, steps,
        [&](std::size_t i) { return files.rename(staging / std::to_string(i), target / paths[i]); }, file_set_kept);
}

Result<void> undo_interrupted_file_sets(platform::Files& files, const fs::path& target)
{
    return undo_interrupted_commits(files, target, file_set_kept);
}

}  // namespace content
