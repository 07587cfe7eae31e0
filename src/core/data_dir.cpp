#include "core/data_dir.hpp"

#include "core/uuid.hpp"
#include "platform/environment.hpp"

namespace core {

namespace fs = std::filesystem;

Result<void> reject_reparse_points(platform::Files& files, const fs::path& path)
{
    fs::path prefix;
    for (const auto& component : path) {
        // "." inside a path names nothing new; a leading one is kept
        if (component == "." && !prefix.empty())
            continue;
        if (component.empty())
            continue;
        prefix /= component;
        auto entry = files.status(prefix);
        if (entry && entry->kind == platform::EntryKind::symlink)
            return fail(kLinkInPath);
    }
    return ok();
}

Result<void> create_directories(platform::Files& files, const fs::path& path)
{
    fs::path prefix;
    for (const auto& component : path) {
        if (component.empty())
            continue;
        prefix /= component;
        auto entry = files.status(prefix);
        if (entry && entry->kind == platform::EntryKind::directory)
            continue;
        if (auto created = files.create_directory(prefix); !created)
            return created;
    }
    return ok();
}

Result<fs::path> data_dir(platform::Files& files)
{
    const auto roaming = platform::roaming_app_data();
    if (!roaming)
        return fail(kUnknownPath);
    fs::path folder = *roaming / kApplicationId;
    if (auto checked = reject_reparse_points(files, folder); !checked)
        return std::move(checked).error();
    if (auto created = create_directories(files, folder); !created)
        return std::move(created).error();
    return folder;
}

Result<void> check_instance_id(std::string_view instance_id)
{
    if (!parse_uuid(instance_id))
        return fail(kInvalidInstanceId);
    return ok();
}

Result<fs::path> instance_dir(platform::Files& files, std::string_view instance_id)
{
    const auto uuid = parse_uuid(instance_id);
    if (!uuid)
        return fail(kInvalidInstanceId);
    auto data = data_dir(files);
    if (!data)
        return std::move(data).error();
    fs::path folder = *data / "instances" / hyphenated_lower(*uuid);
    if (auto checked = reject_reparse_points(files, folder); !checked)
        return std::move(checked).error();
    if (auto created = create_directories(files, folder); !created)
        return std::move(created).error();
    return folder;
}

}  // namespace core
