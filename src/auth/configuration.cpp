/*
 * Decides which Microsoft application ID the sign-in uses and serves the commands around it.
 * client_id_in_use reads the "clientId" of "auth-config.json" within a size bound and falls back
 * to the build-time ID; it only hands out text that parses as a UUID. preview_allowed compares
 * that ID with the one save_account recorded in the sign-in marker. set_microsoft_client_id
 * normalises the user's text and replaces "auth-config.json" through a temporary file and a
 * rename, so the next client_id_in_use call sees the new ID.
 */
#include "auth/configuration.hpp"

#include "auth/messages.hpp"
#include "core/build_settings.hpp"
#include "core/data_dir.hpp"
#include "core/file_errors.hpp"
#include "core/utf8.hpp"
#include "core/uuid.hpp"

namespace auth {

using bridge::json;

namespace {

std::string built_in_client_id() { return std::string(core::trim_unicode_whitespace(core::build::kDefaultMicrosoftClientId)); }

// The "clientId" text of a small JSON file, read as a regular file only and to a bound.
std::optional<std::string> stored_client_id(platform::Files& files, const std::filesystem::path& path, std::uint64_t limit)
{
    // A missing file, an oversized one, or one that is not a regular file all come back as none
    // here.
    auto bytes = core::read_file_limited(files, path, limit);
    if (!bytes)
        return std::nullopt;
    // Without exceptions, bad JSON parses to a discarded value, and the is_object test below
    // rejects it.
    const json document = json::parse(*bytes, nullptr, false);
    if (!document.is_object())
        return std::nullopt;
    const auto found = document.find("clientId");
    if (found == document.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

std::optional<std::string> client_id_in_use(platform::Files& files)
{
    std::optional<std::string> candidate;
    // With no data folder, or no usable "clientId", the built-in ID is the candidate.
    if (auto folder = core::data_dir(files))
        candidate = stored_client_id(files, *folder / kAuthConfigFile, kAuthConfigLimit);
    if (!candidate)
        candidate = built_in_client_id();
    // A stored string that is no UUID does not fall back to the built-in ID: the result is none. A
    // valid stored ID is returned exactly as written, untrimmed.
    if (!core::parse_uuid(*candidate))
        return std::nullopt;
    return candidate;
}

bool preview_allowed(platform::Files& files, const std::optional<std::string>& client_id)
{
    auto folder = core::data_dir(files);
    if (!folder)
        return false;
    const auto marker = *folder / kLoginMarkerFile;
    if (!core::reject_reparse_points(files, marker))
        return false;
    // An oversized regular marker file forbids the preview. A missing or unreadable marker allows
    // it, through the check below.
    if (auto info = files.status(marker); info && info->kind == platform::EntryKind::file && info->size > kLoginMarkerLimit)
        return false;
    const auto recorded = stored_client_id(files, marker, kLoginMarkerLimit);
    if (!recorded || !client_id)
        return true;
    // Example: the marker records ID A. With A still in use the result is false; after switching
    // to B it is true again.
    return *recorded != *client_id;
}

std::string write_auth_configuration_json(const std::optional<std::string>& client_id, bool preview)
{
    bridge::ordered_json record;
    record["configured"] = client_id.has_value();
    record["clientId"] = client_id ? bridge::ordered_json(*client_id) : bridge::ordered_json(nullptr);
    record["previewAllowed"] = preview;
    return record.dump();
}

bridge::CommandResult auth_configuration(bridge::SyncCall call)
{
    platform::Files& files = call.app.files();
    const auto client_id = client_id_in_use(files);
    return bridge::Reply{write_auth_configuration_json(client_id, preview_allowed(files, client_id))};
}

bridge::CommandResult set_microsoft_client_id(bridge::SyncCall call)
{
    auto text = call.args.text("clientId");
    if (!text)
        return std::move(text).error();
    // Surrounding Unicode white space is trimmed before parsing. The stored form is always
    // hyphenated lower case, whatever case or layout the user typed.
    const auto uuid = core::parse_uuid(core::trim_unicode_whitespace(*text));
    if (!uuid)
        return fail(msg::kClientIdNotUuid);
    platform::Files& files = call.app.files();
    auto folder = core::data_dir(files);
    if (!folder)
        return std::move(folder).error();
    bridge::ordered_json record;
    record["clientId"] = core::hyphenated_lower(*uuid);
    // beside the file and renamed over it, so a crash never leaves it half written
    auto temp = files.write_temp_file(*folder, record.dump());
    if (!temp)
        return fail(msg::kClientIdNotSaved);
    // A failed rename leaves the old file as it was and removes the temporary one.
    if (!files.rename(*temp, *folder / kAuthConfigFile)) {
        (void)files.remove_file(*temp);
        return fail(msg::kClientIdNotSaved);
    }
    return bridge::null_reply();
}

bridge::CommandResult open_minecraft_review(bridge::SyncCall call)
{
    if (!call.app.desktop().open_url(core::build::kMinecraftReviewFormUrl))
        return fail(msg::kReviewNotOpened);
    return bridge::null_reply();
}

}  // namespace auth
