#include "content/toggle.hpp"

#include "bridge/operation_lock.hpp"
#include "content/instance_folder.hpp"
#include "content/messages.hpp"
#include "content/paths.hpp"
#include "core/ascii.hpp"
#include "core/data_dir.hpp"
#include "core/runtime.hpp"

#include <set>

namespace content {

using core::ascii_lower;

namespace {

namespace fs = std::filesystem;
using platform::EntryKind;

bool is_switchable(std::string_view lower)
{
    if (lower.size() < 5)
        return false;
    if (lower.starts_with("mods/"))
        return lower.ends_with(".jar");
    return (lower.starts_with("resourcepacks/") || lower.starts_with("shaderpacks/")) && lower.ends_with(".zip");
}

struct Move {
    fs::path source;
    fs::path target;
};

}  // namespace

Result<void> toggle_content(platform::Files& files, const fs::path& instance_folder, const std::vector<std::string>& paths,
                            bool enabled)
{
    std::vector<Move> undo;
    std::set<std::string> seen;
    auto switch_all = [&]() -> Result<void> {
        for (const auto& path : paths) {
            if (auto valid = validate_modpack_path(path); !valid)
                return valid.error();
            std::string lower = ascii_lower(path);
            if (!is_switchable(lower) || !seen.insert(std::move(lower)).second)
                return fail(msg::kToggleKind);
            const fs::path on = instance_folder / path;
            const fs::path off = instance_folder / (path + ".disabled");
            if (auto refused = core::reject_reparse_points(files, on); !refused)
                return refused;
            if (auto refused = core::reject_reparse_points(files, off); !refused)
                return refused;
            const fs::path& source = enabled ? off : on;
            const fs::path& target = enabled ? on : off;

            auto source_info = files.status(source);
            if (!source_info)
                return source_info.error();
            auto target_info = files.status(target);
            if (source_info->kind == EntryKind::missing && target_info && target_info->kind == EntryKind::file)
                continue;  // already in the requested state
            if (source_info->kind != EntryKind::file)
                return fail(msg::kContentMissing + path);
            if (!target_info)
                return target_info.error();
            if (target_info->kind != EntryKind::missing)
                return fail(msg::kTargetExists + path);
            // no replace: a file that appeared at the target since the check stays as it is
            if (auto moved = bridge::rename_no_replace(files, source, target); !moved)
                return moved;
            undo.push_back(Move{source, target});
        }
        return ok();
    };

    auto switched = switch_all();
    if (switched)
        return ok();
    bool complete = true;
    for (auto move = undo.rbegin(); move != undo.rend(); ++move)
        if (!bridge::rename_no_replace(files, move->target, move->source))
            complete = false;
    if (complete)
        return switched;
    return fail(switched.error().message + msg::kToggleUndoIncomplete);
}

asio::awaitable<bridge::CommandResult> set_content_enabled(bridge::AsyncCall call)
{
    auto instance_id = call.args.text("instanceId");
    if (!instance_id)
        co_return instance_id.error();
    auto paths = call.args.texts("paths");
    if (!paths)
        co_return paths.error();
    auto enabled = call.args.flag("enabled");
    if (!enabled)
        co_return enabled.error();

    if (paths->size() > kMaxToggledFiles)
        co_return fail(msg::kTooManyModFiles);
    auto work = co_await begin_instance_work(call, *instance_id, msg::kToggleBusy);
    if (!work)
        co_return std::move(work).error();
    const std::filesystem::path& folder = work->folder;
    platform::Files& files = call.app.files();
    const bool on = *enabled;
    if (auto switched = co_await core::run_blocking(
            [&files, &folder, &paths, on] { return toggle_content(files, folder, *paths, on); });
        !switched)
        co_return std::move(switched).error();
    co_return bridge::null_reply();
}

}  // namespace content
