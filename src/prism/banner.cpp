/*
 * Publishes the user's banner choice from the saved settings to the game client, and reads back
 * the client's report on it. The choice is checked and turned into one compact JSON text. That
 * text is written first to the shared KestClient folder under roaming app data, then into each
 * "Kest-" instance folder that has a manifest. The status side reads banner-status.json from the
 * same shared folder and keeps three of its members. The two command handlers at the end run these
 * on the app's files and pass any failure back as the command's error.
 */
#include "prism/banner.hpp"

#include "core/data_dir.hpp"
#include "core/file_errors.hpp"
#include "core/json_members.hpp"
#include "core/saved_state.hpp"
#include "core/strict_json.hpp"
#include "core/utf8.hpp"
#include "core/uuid.hpp"
#include "platform/environment.hpp"
#include "prism/instance_files.hpp"
#include "prism/manifest.hpp"
#include "prism/messages.hpp"

namespace prism {

namespace fs = std::filesystem;
using bridge::json;
using bridge::ordered_json;

namespace {

constexpr std::size_t kPixelsLength = 655'360;
// Largest banner-status.json that is read, in bytes.
constexpr std::uint64_t kStatusLimit = 4'096;

bool is_base64_char(unsigned char c)
{
    // The padding character '=' is not accepted, so valid custom pixels contain no padding.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The owner text as the folder name carries it: hyphenated lower case when it is a UUID.
std::string owner_folder_form(const std::string& owner)
{
    // Text that parses as a UUID is rewritten hyphenated and lower case, so an owner stored in
    // another UUID form still matches its folder name; any other text is used as it stands.
    const auto uuid = core::parse_uuid(owner);
    return uuid ? core::hyphenated_lower(*uuid) : owner;
}

}  // namespace

Result<std::string> encode_banner_selection(const json& banner)
{
    const std::string* preset = core::json_text_ref(banner, "preset");
    if (!preset)
        return fail(msg::kBannerPresetMissing);
    // Any preset outside this list is refused before anything is written.
    static constexpr std::string_view kPresets[] = {"none", "kest", "ice", "aurora", "sunset", "custom"};
    bool known = false;
    for (const auto name : kPresets)
        known |= *preset == name;
    if (!known)
        return fail(msg::kBannerPresetUnknown);
    const std::string* pixels = core::json_text_ref(banner, "pixels");
    const bool custom = *preset == "custom";
    if (custom) {
        // Only the custom preset needs pixels, and their length must be exactly kPixelsLength; for
        // the other presets the pixels member is not checked.
        bool valid = pixels && pixels->size() == kPixelsLength;
        for (std::size_t i = 0; valid && i < pixels->size(); ++i)
            valid = is_base64_char(static_cast<unsigned char>((*pixels)[i]));
        if (!valid)
            return fail(msg::kBannerPixels);
    }
    const std::string* revision = core::json_text_ref(banner, "revision");
    if (!revision)
        return fail(msg::kBannerRevisionMissing);
    if (!core::parse_uuid(*revision))
        return fail(msg::kBannerRevisionInvalid);
    // Keys come in the order pixels, preset, revision, and pixels is emptied unless the preset is
    // custom. The dump has no indentation, and the strict handler makes it throw on a string that
    // is not valid UTF-8 instead of replacing bytes.
    ordered_json selection = {{"pixels", custom ? *pixels : std::string()}, {"preset", *preset}, {"revision", *revision}};
    return selection.dump(-1, ' ', false, ordered_json::error_handler_t::strict);
}

Result<fs::path> shared_client_dir(platform::Files& files)
{
    const auto roaming = platform::roaming_app_data();
    if (!roaming)
        return fail(core::kUnknownPath);
    fs::path folder = *roaming / "KestClient";
    // The path is checked before any directory is created under it.
    if (auto refused = core::reject_reparse_points(files, folder); !refused)
        return std::move(refused).error();
    if (auto created = core::create_directories(files, folder); !created)
        return std::move(created).error();
    return folder;
}

Result<void> publish_banner_selection(platform::Files& files)
{
    auto data = core::data_dir(files);
    if (!data)
        return std::move(data).error();
    auto state = core::read_saved_state(files);
    if (!state)
        return std::move(state).error();
    const json* settings = core::json_member(*state, "settings");
    const json* banner = settings ? core::json_member(*settings, "banner") : nullptr;
    // A missing settings or banner member is passed on as a null value and goes through the same
    // checks.
    auto selection = encode_banner_selection(banner ? *banner : json(nullptr));
    if (!selection)
        return std::move(selection).error();
    auto shared = shared_client_dir(files);
    if (!shared)
        return std::move(shared).error();
    // The shared copy is written before any instance, so a later failure in an instance leaves the
    // shared file already updated.
    if (auto written = write_instance_files(files, *shared, {InstanceWrite{"banner-selection.json", *selection}}); !written)
        return written;

    const fs::path instances = *data / "prism" / "instances";
    if (auto refused = core::reject_reparse_points(files, instances); !refused)
        return refused;
    auto folder = files.status(instances);
    // A missing instances folder, or one whose status cannot be read, means there is nothing more
    // to publish, not an error.
    if (!folder || folder->kind == platform::EntryKind::missing)
        return ok();
    auto listing = files.list_directory(instances);
    if (!listing)
        return std::move(listing).error();
    for (const auto& item : *listing) {
        const fs::path entry = instances / item.name;
        const std::string text = core::lossy_utf8(item.name);
        if (!text.starts_with("Kest-"))
            continue;
        if (auto refused = core::reject_reparse_points(files, entry); !refused)
            return refused;
        // A "Kest-" folder without a regular manifest file is skipped.
        if (!core::is_regular_file_followed(files, entry / kManifestFile))
            continue;
        auto bytes = core::read_file_limited(files, entry / kManifestFile, kManifestLimit);
        if (!bytes)
            return std::move(bytes).error();
        auto manifest = parse_manifest(*bytes);
        if (!manifest)
            return std::move(manifest).error();
        // A folder whose name does not match its manifest owner stops the loop with an error, and
        // folders handled earlier keep the new selection.
        if (text != "Kest-" + owner_folder_form(manifest->owner))
            return fail(msg::kUnknownInstance);
        if (auto written = write_instance_files(files, entry, {InstanceWrite{kBannerInstancePath, *selection}}); !written)
            return written;
    }
    return ok();
}

Result<ordered_json> read_banner_status(platform::Files& files)
{
    auto shared = shared_client_dir(files);
    if (!shared)
        return std::move(shared).error();
    const fs::path path = *shared / "banner-status.json";
    auto there = files.status(path);
    // Before the client has written a status, or when its status cannot be read, the reply is
    // {"phase":"pending"}.
    if (!there || there->kind == platform::EntryKind::missing)
        return ordered_json{{"phase", "pending"}};
    auto bytes = core::read_file_limited(files, path, kStatusLimit);
    if (!bytes)
        return std::move(bytes).error();
    auto status = core::parse_json(*bytes);
    if (!status)
        return std::move(status).error();
    ordered_json reply = ordered_json::object();
    for (const char* key : {"modVersion", "phase", "revision"}) {
        const json* value = core::json_member(*status, key);
        // Each of the three keys is always in the reply, null when the file lacks it. The value
        // becomes ordered_json by being dumped and parsed again.
        reply[key] = value ? ordered_json::parse(value->dump()) : ordered_json(nullptr);
    }
    return reply;
}

bridge::CommandResult apply_banner_selection(bridge::SyncCall call)
{
    if (auto published = publish_banner_selection(call.app.files()); !published)
        return std::move(published).error();
    return bridge::null_reply();
}

bridge::CommandResult banner_status(bridge::SyncCall call)
{
    auto status = read_banner_status(call.app.files());
    if (!status)
        return std::move(status).error();
    return bridge::record_reply(*status);
}

}  // namespace prism
