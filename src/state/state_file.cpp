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

CommandError at_path(CommandError error, const fs::path& path)
{
    return fail(error.message + " at path " + quoted(path));
}

}  // namespace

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

    // no backup before the first save
    if (auto entry = files.status(path); entry && entry->kind != platform::EntryKind::missing) {
        if (auto copied = files.copy_file(path, backup); !copied)
            return copied;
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
