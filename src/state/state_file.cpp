#include "state/state_file.hpp"

#include "core/data_dir.hpp"
#include "core/file_errors.hpp"
#include "core/strict_json.hpp"
#include "core/temp_dir.hpp"
#include "core/utf8.hpp"

namespace state {

using bridge::AppLocks;
using core::JsonCheck;
using core::check_json;
using core::kStateLimit;

namespace fs = std::filesystem;

namespace {

// The path as a quoted debug string: backslashes and quotes escaped.
std::string quoted(const fs::path& path)
{
    std::string text = "\"";
    for (const char c : path.string()) {
        if (c == '\\' || c == '"')
            text.push_back('\\');
        text.push_back(c);
    }
    return text + "\"";
}

CommandError at_path(CommandError error, const fs::path& path) { return fail(error.message + " at path " + quoted(path)); }

// Refreshes the backup from the current file: a second name for its bytes (a hard link where the
// file system has them, else a byte copy) is renamed over the backup, so that the backup is at
// every moment an old or a new whole file. The link keeps the old bytes because "state.json" is
// only ever replaced by rename, never rewritten in place.
Result<void> refresh_backup(platform::Files& files, const fs::path& dir, const fs::path& path, const fs::path& backup,
                            bool regular)
{
    // only a regular file is linked; the copy refuses anything else with the system's text
    auto linked = regular ? files.link_temp_file(path, dir) : Result<std::optional<fs::path>>(std::nullopt);
    if (!linked)
        return std::move(linked).error();
    auto copy = *linked ? Result<fs::path>(std::move(**linked)) : files.copy_temp_file(path, dir);
    if (!copy)
        return std::move(copy).error();
    core::TempFileGuard guard(files, *copy);
    if (auto renamed = files.rename(*copy, backup); !renamed)
        return renamed;
    guard.release();
    return ok();
}

}  // namespace

void remove_stale_temporaries(platform::Files& files, const fs::path& dir, std::chrono::system_clock::time_point now)
{
    core::remove_temp_files(files, dir, now - kStaleTemporaryAge);
}

Result<std::optional<std::string>> load_state(platform::Files& files, AppLocks& locks)
{
    auto lock = locks.state_file_lock.lock(bridge::kPoisonedLock);
    if (!lock)
        return std::move(lock).error();
    auto dir = core::data_dir(files);
    if (!dir)
        return std::move(dir).error();
    const fs::path path = *dir / "state.json";
    if (auto checked = core::reject_reparse_points(files, path); !checked)
        return std::move(checked).error();

    auto entry = files.status(path);
    if (entry && entry->kind == platform::EntryKind::missing)
        return std::optional<std::string>();
    if (entry && entry->kind == platform::EntryKind::file && entry->size > kStateLimit)
        return fail(kStateTooLargeToLoad);
    auto bytes = files.read_limited(path, kStateLimit);
    if (!bytes) {
        // gone between the two looks
        auto again = files.status(path);
        if (again && again->kind == platform::EntryKind::missing)
            return std::optional<std::string>();
        return std::move(bytes).error();
    }
    if (bytes->size() > kStateLimit)
        return fail(kStateTooLargeToLoad);
    if (!core::is_valid_utf8(*bytes))
        return fail(kInvalidUtf8Stream);
    return std::optional<std::string>(std::move(*bytes));
}

Result<void> check_state_document(std::string_view document)
{
    if (document.size() > kStateLimit)
        return fail(kStateTooLargeToSave);
    const JsonCheck check = check_json(document);
    if (check.error)
        return fail(core::json_error_text(*check.error));
    if (!check.schema_version_one)
        return fail(kUnknownStateFormat);
    return ok();
}

Result<void> write_state_document(platform::Files& files, std::string_view document)
{
    auto dir = core::data_dir(files);
    if (!dir)
        return std::move(dir).error();
    const fs::path path = *dir / "state.json";
    const fs::path backup = *dir / "state.backup.json";
    if (auto checked = core::reject_reparse_points(files, path); !checked)
        return checked;
    if (auto checked = core::reject_reparse_points(files, backup); !checked)
        return checked;

    // what a save killed half-way left behind
    remove_stale_temporaries(files, *dir, std::chrono::system_clock::now());

    // no backup before the first save
    if (auto entry = files.status(path); entry && entry->kind != platform::EntryKind::missing) {
        if (auto refreshed = refresh_backup(files, *dir, path, backup, entry->kind == platform::EntryKind::file); !refreshed)
            return refreshed;
    }

    fs::path attempted;
    auto temp = files.create_temp_file(*dir, attempted);
    if (!temp)
        return at_path(std::move(temp).error(), attempted);
    core::TempFileGuard guard(files, (*temp)->path());
    if (auto written = (*temp)->write(document); !written)
        return at_path(std::move(written).error(), (*temp)->path());
    // fsync before rename, or a crash can leave an empty file
    if (auto synced = (*temp)->sync(); !synced)
        return synced;
    if (auto renamed = files.rename((*temp)->path(), path); !renamed)
        return fail("failed to persist temporary file: " + renamed.error().message);
    guard.release();
    return ok();
}

Result<void> save_state(platform::Files& files, AppLocks& locks, std::string_view document)
{
    auto lock = locks.state_file_lock.lock(bridge::kPoisonedLock);
    if (!lock)
        return std::move(lock).error();
    if (auto checked = check_state_document(document); !checked)
        return checked;
    return write_state_document(files, document);
}

}  // namespace state
