#include "content/overrides.hpp"

#include "bridge/text_record.hpp"
#include "content/file_set.hpp"
#include "content/instance_folder.hpp"
#include "content/messages.hpp"
#include "content/paths.hpp"
#include "core/ascii.hpp"
#include "core/base64.hpp"
#include "core/data_dir.hpp"
#include "core/runtime.hpp"
#include "core/temp_dir.hpp"

#include <set>

namespace content {

using bridge::json;
using core::TempDir;
using core::ascii_lower;

std::optional<OverrideFile> read_override_file(const json& item, std::string& reason)
{
    auto values = bridge::read_text_record(item, "struct OverrideFile", {"path", "data"}, reason);
    if (!values)
        return std::nullopt;
    return OverrideFile{std::move((*values)[0]), std::move((*values)[1])};
}

Result<void> write_override_files(platform::Files& files, const std::filesystem::path& instance_folder,
                                  const std::vector<OverrideFile>& overrides)
{
    auto staging = TempDir::create_in(files, instance_folder);
    if (!staging)
        return staging.error();
    // counted after the folders exist, so the instance folder is there even then
    if (overrides.size() > kMaxOverrideFiles)
        return fail(msg::kTooManyOverrides);

    std::vector<std::string> commit_list;
    commit_list.reserve(overrides.size());
    std::set<std::string> seen;
    std::uint64_t total = 0;
    for (std::size_t index = 0; index < overrides.size(); ++index) {
        auto path = validate_modpack_path(overrides[index].path);
        if (!path)
            return path.error();
        if (!seen.insert(ascii_lower(*path)).second)
            return fail(msg::kDuplicateOverridePath);
        auto bytes = core::decode_base64_canonical(overrides[index].data);
        if (!bytes)
            return bytes.error();
        total += bytes->size();
        if (total > kMaxOverrideBytes)
            return fail(msg::kOverridesTooLarge);
        auto file = files.create_file(staging->path() / std::to_string(index));
        if (!file)
            return file.error();
        if (auto written = (*file)->write(*bytes); !written)
            return written;
        if (auto closed = (*file)->close(); !closed)
            return closed;
        commit_list.push_back(std::move(*path));
    }
    return write_file_set(files, instance_folder, staging->path(), commit_list);
}

asio::awaitable<bridge::CommandResult> write_overrides(bridge::AsyncCall call)
{
    auto instance_id = call.args.text("instanceId");
    if (!instance_id)
        co_return instance_id.error();
    auto overrides = call.args.list<OverrideFile>("files", read_override_file);
    if (!overrides)
        co_return overrides.error();

    auto work = co_await begin_instance_work(call, *instance_id, msg::kDownloadBusy);
    if (!work)
        co_return std::move(work).error();
    const std::filesystem::path& folder = work->folder;
    platform::Files& files = call.app.files();
    // staging, commit and their fsyncs block
    if (auto written = co_await core::run_blocking(
            [&files, &folder, &overrides] { return write_override_files(files, folder, *overrides); });
        !written)
        co_return std::move(written).error();
    co_return bridge::null_reply();
}

}  // namespace content
