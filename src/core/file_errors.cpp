#include "core/file_errors.hpp"

#include "core/data_dir.hpp"

#include <nlohmann/json.hpp>

namespace core {

std::string io_error_text(const std::error_code& error)
{
    if (error.category() == std::system_category() || error.category() == std::generic_category())
        return platform::os_error_text(error.value());
    return error.message();
}

std::string task_error_text(std::uint64_t task_id, std::string_view panic_message)
{
    const std::string task = "task " + std::to_string(task_id);
    if (panic_message.empty())
        return task + " panicked";
    // the message quoted as a debug string
    return task + " panicked with message " +
           nlohmann::json(std::string(panic_message)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<std::string> read_file_limited(platform::Files& files, const std::filesystem::path& path, std::uint64_t limit)
{
    if (auto checked = reject_reparse_points(files, path); !checked)
        return std::move(checked).error();
    auto bytes = files.read_limited(path, limit);
    if (!bytes)
        return std::move(bytes).error();
    if (bytes->size() > limit)
        return fail(kFileTooLarge);
    return bytes;
}

bool is_regular_file_followed(platform::Files& files, const std::filesystem::path& path)
{
    auto entry = files.status_followed(path);
    return entry && entry->kind == platform::EntryKind::file;
}

}  // namespace core
