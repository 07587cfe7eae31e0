#include "prism/discovery.hpp"

#include "core/ascii.hpp"
#include "core/build_settings.hpp"
#include "core/data_dir.hpp"
#include "core/file_errors.hpp"
#include "core/runtime.hpp"
#include "core/strict_json.hpp"
#include "core/utf8.hpp"
#include "platform/prism_places.hpp"
#include "prism/game_mods.hpp"
#include "prism/messages.hpp"

#include <filesystem>
#include <system_error>

namespace prism {

namespace fs = std::filesystem;
using bridge::json;
using bridge::ordered_json;

namespace {

// Holds a path and nothing else; the bound keeps a FIFO or a huge file from stalling the search.
constexpr std::uint64_t kPrismPathLimit = 65'536;

std::optional<fs::path> remembered_choice(platform::Files& files, const fs::path& data_folder)
{
    auto bytes = core::read_file_limited(files, data_folder / kPrismPathFile, kPrismPathLimit);
    if (!bytes || !core::is_valid_utf8(*bytes))
        return std::nullopt;
    auto document = core::parse_json(*bytes);
    if (!document || !document->is_object())
        return std::nullopt;
    const auto executable = document->find("executable");
    if (executable == document->end() || !executable->is_string())
        return std::nullopt;
    fs::path path(executable->get<std::string>());
    if (!is_prism_executable(path))
        return std::nullopt;
    return path;
}

}  // namespace

bool is_prism_executable(const fs::path& path)
{
    if (!platform::is_absolute_path(path))
        return false;
    std::error_code error;
    const auto status = fs::status(path, error);
    if (error || status.type() != fs::file_type::regular)
        return false;
    const std::string name = path.filename().string();
    const std::string expected = platform::prism_executable_name();
    return name.size() == expected.size() && core::ascii_lower(name) == core::ascii_lower(expected);
}

std::optional<fs::path> find_prism_executable(platform::Files& files, const fs::path& data_folder,
                                              const std::vector<fs::path>& standard_places)
{
    if (auto chosen = remembered_choice(files, data_folder))
        return chosen;
    for (const auto& candidate : standard_places)
        if (is_prism_executable(candidate))
            return candidate;
    return std::nullopt;
}

std::optional<fs::path> find_prism_executable(platform::Files& files, const fs::path& data_folder)
{
    return find_prism_executable(files, data_folder, platform::prism_candidates());
}

std::string pick_executable_text() { return std::string("Bitte die Datei ") + platform::prism_executable_name() + " auswählen."; }

Result<ordered_json> prism_status_record(platform::Files& files)
{
    auto data = core::data_dir(files);
    if (!data)
        return std::move(data).error();
    const auto found = find_prism_executable(files, *data);
    ordered_json record = ordered_json::object();
    record["executable"] = found ? ordered_json(core::lossy_utf8(found->native())) : ordered_json(nullptr);
    record["dataDirectory"] = core::lossy_utf8((*data / "prism").native());
    record["coreVersion"] = kCoreVersion;
    return record;
}

Result<std::optional<std::string>> choose_prism_blocking(platform::Files& files, platform::FileDialog& dialog)
{
    platform::FileDialogRequest request{msg::kDialogTitle, msg::kDialogFilter, platform::prism_dialog_patterns()};
    auto picked = dialog.pick_file(request);
    if (!picked)
        return std::move(picked).error();
    if (!*picked)
        return std::optional<std::string>();
    const fs::path path = **picked;
    if (!is_prism_executable(path))
        return fail(pick_executable_text());
    // JSON text holds only valid UTF-8; a name that isn't can't be stored without loss
    if (!core::is_valid_utf8(path.native()))
        return fail(pick_executable_text());
    auto data = core::data_dir(files);
    if (!data)
        return std::move(data).error();
    const fs::path file = *data / kPrismPathFile;
    if (auto refused = core::reject_reparse_points(files, file); !refused)
        return std::move(refused).error();
    const std::string text = path.native();
    const json record = {{"executable", text}};
    if (auto written = files.write_file(file, record.dump(-1, ' ', false, json::error_handler_t::strict)); !written)
        return std::move(written).error();
    return std::optional<std::string>(text);
}

bridge::CommandResult prism_status(bridge::SyncCall call)
{
    auto record = prism_status_record(call.app.files());
    if (!record)
        return std::move(record).error();
    return bridge::record_reply(*record);
}

asio::awaitable<bridge::CommandResult> choose_prism(bridge::AsyncCall call)
{
    bridge::App& app = call.app;
    auto chosen = co_await core::run_blocking([&app]() { return choose_prism_blocking(app.files(), app.file_dialog()); });
    if (!chosen)
        co_return std::move(chosen).error();
    if (!*chosen)
        co_return bridge::null_reply();
    co_return bridge::text_reply(**chosen);
}

bridge::CommandResult open_prism_download(bridge::SyncCall call)
{
    if (auto opened = call.app.desktop().open_url(core::build::kPrismDownloadPage); !opened)
        return std::move(opened).error();
    return bridge::null_reply();
}

}  // namespace prism
