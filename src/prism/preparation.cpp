#include "prism/preparation.hpp"

#include "bridge/operation_lock.hpp"
#include "content/file_set.hpp"
#include "content/paths.hpp"
#include "core/ascii.hpp"
#include "core/data_dir.hpp"
#include "core/file_errors.hpp"
#include "core/json_members.hpp"
#include "core/temp_dir.hpp"
#include "core/utf8.hpp"
#include "core/uuid.hpp"
#include "prism/banner.hpp"
#include "prism/config_files.hpp"
#include "prism/game_mods.hpp"
#include "prism/instance_files.hpp"
#include "prism/manifest.hpp"
#include "prism/messages.hpp"

#include <map>
#include <set>

namespace prism {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr const char* kDefaultLoaderVersion = "0.19.5";
constexpr std::uint64_t kContentFileLimit = 536'870'912;     // 512 MiB
constexpr std::uint64_t kContentTotalLimit = 2'147'483'648;  // 2 GiB
constexpr const char* kBannerGamePath = "config/kest-banner-selection.json";

using FileSet = std::map<std::string, std::string>;
// Path -> sha512_hex of its bytes in the new file set: each file is hashed once.
using Digests = std::map<std::string, std::string>;

constexpr std::string_view kStagingPrefix = ".kest-stage-";

struct Checked {
    std::string id;
    std::string folder_name;
    std::string loader_version;
    std::uint64_t memory = 0;
    std::string name;
};

Result<Checked> check_instance(const json& instance)
{
    Checked checked;
    const std::string* id = core::json_text_ref(instance, "id");
    if (!id)
        return fail(msg::kMissingId);
    const auto uuid = core::parse_uuid(*id);
    if (!uuid)
        return fail(core::kInvalidInstanceId);
    checked.id = *id;
    checked.folder_name = "Kest-" + core::hyphenated_lower(*uuid);

    const std::string* version = core::json_text_ref(instance, "version");
    const std::string* loader = core::json_text_ref(instance, "loader");
    if (!version || *version != "26.3" || !loader || *loader != "fabric")
        return fail(msg::kVersionGate);

    checked.loader_version = kDefaultLoaderVersion;
    if (const std::string* loader_version = core::json_text_ref(instance, "loaderVersion");
        loader_version && !loader_version->empty()) {
        if (loader_version->size() > 64 || find_invalid_version_char(*loader_version))
            return fail(msg::kBadLoaderVersion);
        checked.loader_version = *loader_version;
    }

    const json* memory = core::json_member(instance, "memory");
    // a negative number is read as a signed integer, a fraction or exponent as a float
    if (!memory || !memory->is_number_integer() || memory->get<std::int64_t>() < 2 || memory->get<std::int64_t>() > 32)
        return fail(msg::kBadMemory);
    checked.memory = memory->get<std::uint64_t>();

    const json* name = core::json_member(instance, "name");
    if (!name || !is_valid_instance_name(*name))
        return fail(msg::kBadName);
    checked.name = name->get<std::string>();
    return checked;
}

Result<FileSet> collect_content(platform::Files& files, const json& instance, const fs::path& content_folder, Digests& digests)
{
    const json* content = core::json_member(instance, "content");
    if (!content || !content->is_array())
        return fail(msg::kNoContent);
    FileSet file_set;
    std::set<std::string> seen;
    std::uint64_t total = 0;
    for (const auto& item : *content) {
        if (!item.is_object())
            return fail(msg::kNotInstalled);
        if (const json* enabled = core::json_member(item, "enabled"); enabled && enabled->is_boolean() && !enabled->get<bool>())
            continue;
        if (const std::string* type = core::json_text_ref(item, "type"); type && *type == "modpack")
            continue;
        if (const std::string* status = core::json_text_ref(item, "status"); !status || *status != "installed")
            return fail(msg::kNotInstalled);
        const json* listed = core::json_member(item, "files");
        if (!listed || !listed->is_array())
            return fail(msg::kNoFileList);
        for (const auto& file : *listed) {
            const std::string* path = file.is_object() ? core::json_text_ref(file, "path") : nullptr;
            if (!path)
                return fail(msg::kNoFilePath);
            if (auto valid = content::validate_content_path(*path); !valid)
                return std::move(valid).error();
            const std::string lower = core::ascii_lower(*path);
            if (!seen.insert(lower).second)
                return fail(msg::kDuplicatePath);
            if (lower.starts_with("mods/kest-core"))
                return fail(msg::kPrivateMod);
            auto bytes = core::read_file_limited(files, content_folder / *path, kContentFileLimit);
            if (!bytes)
                return std::move(bytes).error();
            total += bytes->size();
            if (total > kContentTotalLimit)
                return fail(msg::kTooLarge);
            const std::string* expected = core::json_text_ref(file, "sha512");
            std::string digest = sha512_hex(*bytes);
            if (!expected || digest_differs(digest, *expected))
                return fail(msg::kBadChecksum);
            digests[*path] = std::move(digest);
            file_set[*path] = std::move(*bytes);
        }
    }
    return file_set;
}

bool has_fabric_api(const FileSet& file_set)
{
    for (const auto& [path, bytes] : file_set) {
        (void)bytes;
        if (core::ascii_lower(path).starts_with("mods/fabric-api-"))
            return true;
    }
    return false;
}

bool is_missing(platform::Files& files, const fs::path& path)
{
    auto there = files.status(path);
    return !there || there->kind == platform::EntryKind::missing;
}

// Digest of the file at `path` in the game folder, or none when nothing is there.
Result<std::optional<std::string>> present_digest(platform::Files& files, const fs::path& path)
{
    if (auto refused = core::reject_reparse_points(files, path); !refused)
        return std::move(refused).error();
    if (is_missing(files, path))
        return std::optional<std::string>();
    auto bytes = core::read_file_limited(files, path, kContentFileLimit);
    if (!bytes)
        return std::move(bytes).error();
    return std::optional<std::string>(sha512_hex(*bytes));
}

Result<void> check_conflicts(platform::Files& files, const fs::path& game_folder, const Digests& new_set,
                             const std::map<std::string, std::string>& old_set)
{
    for (const auto& [path, digest] : new_set) {
        auto present = present_digest(files, game_folder / path);
        if (!present)
            return std::move(present).error();
        if (!*present || **present == digest)
            continue;
        const auto recorded = old_set.find(path);
        if (recorded != old_set.end() && recorded->second == **present)
            continue;
        return fail(path + msg::kChangedBeforeWrite);
    }
    for (const auto& [path, digest] : old_set) {
        if (auto valid = content::validate_content_path(path); !valid)
            return std::move(valid).error();
        if (auto refused = core::reject_reparse_points(files, game_folder / path); !refused)
            return refused;
        if (new_set.count(path))
            continue;
        auto present = present_digest(files, game_folder / path);
        if (!present)
            return std::move(present).error();
        if (*present && **present != digest)
            return fail(path + msg::kChangedBeforeRemove);
    }
    return ok();
}

// Files the launcher placed that the user switched off in Prism, which appends ".disabled" to
// the name: both names stay as they are, and the record keeps the file as placed, so that it
// is handled as before once the user switches it on again.
std::set<std::string> switched_off_in_prism(platform::Files& files, const fs::path& game_folder, const FileSet& new_set,
                                            const std::map<std::string, std::string>& old_set)
{
    std::set<std::string> switched_off;
    for (const auto& [path, bytes] : new_set) {
        (void)bytes;
        if (old_set.count(path) && is_missing(files, game_folder / path) &&
            !is_missing(files, game_folder / (path + ".disabled")))
            switched_off.insert(path);
    }
    return switched_off;
}

// The preparation's steps, in the order they run: read the record, stage the work folder, plan
// the writes, commit them, hand the instance over.

// What the caller gives.
struct Source {
    const fs::path& content_folder;
    const json& instance;
    const std::optional<json>& banner;
};

// Where the writes go: the target itself, or a staging folder while the instance is new.
struct WorkFolder {
    fs::path target;
    std::optional<core::TempDir> staging;

    bool is_new() const { return staging.has_value(); }
    const fs::path& path() const { return staging ? staging->path() : target; }
    fs::path game() const { return path() / "minecraft"; }
};

struct Plan {
    std::vector<InstanceWrite> writes;
    // "instance.cfg" of a new instance, written once the folder has its name
    std::optional<InstanceWrite> after_rename;
};

// The new file set with the embedded game mods, and the digest of each file.
struct NewFiles {
    FileSet bytes;
    Digests digests;
};

Result<Checked> read_instance(platform::Files& files, const fs::path& content_folder, const json& instance)
{
    if (!instance.is_object())
        return fail(msg::kMissingId);
    auto checked = check_instance(instance);
    if (!checked)
        return checked;
    // what it copies from is what the interface believes installed
    if (auto undone = content::undo_interrupted_file_sets(files, content_folder); !undone)
        return std::move(undone).error();
    return checked;
}

Result<WorkFolder> stage(platform::Files& files, const fs::path& prism_root, const std::string& folder_name)
{
    const fs::path instances = prism_root / "instances";
    WorkFolder work{instances / folder_name, std::nullopt};
    if (auto refused = core::reject_reparse_points(files, work.target); !refused)
        return std::move(refused).error();
    if (auto created = core::create_directories(files, instances); !created)
        return std::move(created).error();
    // what killed preparations left there; Prism would list one that held a whole instance
    core::remove_stale_temp_dirs(files, instances, kStagingPrefix);
    if (!is_missing(files, work.target)) {
        if (auto undone = undo_interrupted_writes(files, work.target); !undone)
            return std::move(undone).error();
    } else {
        auto made = core::TempDir::create_in(files, instances, kStagingPrefix);
        if (!made)
            return std::move(made).error();
        work.staging.emplace(std::move(*made));
    }
    if (auto refused = core::reject_reparse_points(files, work.game()); !refused)
        return std::move(refused).error();
    return work;
}

// What the record of an existing instance says the launcher placed; nothing for a new one.
Result<std::map<std::string, std::string>> read_placed_files(platform::Files& files, const WorkFolder& work,
                                                             const std::string& owner)
{
    if (work.is_new())
        return std::map<std::string, std::string>();
    auto bytes = core::read_file_limited(files, work.path() / kManifestFile, kManifestLimit);
    if (!bytes)
        return std::move(bytes).error();
    auto manifest = parse_manifest(*bytes);
    if (!manifest)
        return fail(msg::kNotOurs);
    if (manifest->owner != owner)
        return fail(msg::kOtherOwner);
    return std::move(manifest->files);
}

void add_embedded(NewFiles& fresh, const char* path, std::string_view archive)
{
    fresh.bytes[path] = std::string(archive);
    fresh.digests[path] = sha512_hex(archive);
}

Result<NewFiles> collect_new_files(platform::Files& files, const Source& source)
{
    NewFiles fresh;
    auto content = collect_content(files, source.instance, source.content_folder, fresh.digests);
    if (!content)
        return std::move(content).error();
    fresh.bytes = std::move(*content);
    add_embedded(fresh, kCoreModPath, core_mod_archive());
    if (!has_fabric_api(fresh.bytes))
        add_embedded(fresh, kFabricApiPath, fabric_api_archive());
    return fresh;
}

// Refuses to replace or remove what the user changed in Prism; gives the files the user switched
// off there, whose recorded digests stay.
Result<std::set<std::string>> settle_with_game_folder(platform::Files& files, const fs::path& game, NewFiles& fresh,
                                                      const std::map<std::string, std::string>& old_set)
{
    if (auto conflicts = check_conflicts(files, game, fresh.digests, old_set); !conflicts)
        return std::move(conflicts).error();
    std::set<std::string> switched_off = switched_off_in_prism(files, game, fresh.bytes, old_set);
    for (const auto& path : switched_off)
        fresh.digests[path] = old_set.at(path);
    return switched_off;
}

// The banner choice and "mmc-pack.json", which a new instance gets and an existing one must match.
Result<void> plan_prism_records(platform::Files& files, const Source& source, const Checked& checked, const WorkFolder& work,
                                std::vector<InstanceWrite>& writes)
{
    if (source.banner) {
        auto selection = encode_banner_selection(*source.banner);
        if (!selection)
            return std::move(selection).error();
        writes.push_back(InstanceWrite{kBannerInstancePath, std::move(*selection)});
    }
    if (is_missing(files, work.path() / kManifestFile)) {
        writes.push_back(InstanceWrite{kMmcPackFile, new_mmc_pack(checked.loader_version)});
        return ok();
    }
    return check_mmc_pack(files, work.path(), checked.loader_version);
}

// Every file of the new set but the switched-off ones, and the removal of each placed file the
// new set lacks.
void plan_game_files(NewFiles& fresh, const std::map<std::string, std::string>& old_set,
                     const std::set<std::string>& switched_off, std::vector<InstanceWrite>& writes)
{
    for (auto& [path, bytes] : fresh.bytes)
        if (!switched_off.count(path))
            writes.push_back(InstanceWrite{"minecraft/" + path, std::move(bytes)});
    for (const auto& [path, digest] : old_set) {
        (void)digest;
        if (!fresh.bytes.count(path))
            writes.push_back(InstanceWrite{"minecraft/" + path, std::nullopt});
    }
}

Result<Plan> plan_writes(platform::Files& files, const Source& source, const Checked& checked, const WorkFolder& work)
{
    auto old_set = read_placed_files(files, work, checked.id);
    if (!old_set)
        return std::move(old_set).error();
    auto fresh = collect_new_files(files, source);
    if (!fresh)
        return std::move(fresh).error();
    auto switched_off = settle_with_game_folder(files, work.game(), *fresh, *old_set);
    if (!switched_off)
        return std::move(switched_off).error();
    if (auto created = core::create_directories(files, work.game()); !created)
        return std::move(created).error();

    Plan plan;
    if (auto records = plan_prism_records(files, source, checked, work, plan.writes); !records)
        return std::move(records).error();
    // a modpack file at the banner's path would undo the user's choice
    const auto banner_wins = source.banner ? std::optional<std::string>(kBannerGamePath) : std::nullopt;
    if (auto copies = plan_override_copies(files, source.instance, source.content_folder, work.game(), banner_wins, plan.writes);
        !copies)
        return std::move(copies).error();
    plan_game_files(*fresh, *old_set, *switched_off, plan.writes);
    plan.writes.push_back(InstanceWrite{kManifestFile, write_manifest_json(Manifest{checked.id, std::move(fresh->digests)})});
    auto cfg = plan_instance_cfg(files, work.path(), checked.name, checked.memory);
    if (!cfg)
        return std::move(cfg).error();
    // Prism takes every folder holding "instance.cfg" for an instance, hidden ones too: a new
    // instance gets it only under its own name
    if (work.is_new())
        plan.after_rename = std::move(*cfg);
    else
        plan.writes.push_back(std::move(*cfg));
    return plan;
}

Result<void> commit(platform::Files& files, WorkFolder& work, Plan plan)
{
    if (auto written = write_instance_files(files, work.path(), std::move(plan.writes)); !written)
        return written;
    if (!work.is_new())
        return ok();
    // never replaces a folder that appeared at the target meanwhile
    if (auto moved = bridge::rename_no_replace(files, work.staging->path(), work.target); !moved)
        return moved;
    if (auto written = write_instance_files(files, work.target, {std::move(*plan.after_rename)}); !written) {
        // back under the staging name, which goes with its content
        if (!bridge::rename_no_replace(files, work.target, work.staging->path()))
            work.staging->keep();
        return written;
    }
    work.staging->keep();
    return ok();
}

PreparedInstance handed_over(const Checked& checked, const fs::path& target)
{
    return PreparedInstance{checked.folder_name, core::lossy_utf8((target / "minecraft").native()), msg::kHandOver};
}

}  // namespace

ordered_json prepared_instance_record(const PreparedInstance& prepared)
{
    ordered_json record = ordered_json::object();
    record["instanceId"] = prepared.instance_id;
    record["gameDirectory"] = prepared.game_directory;
    record["message"] = prepared.message;
    return record;
}

std::optional<std::size_t> find_invalid_version_char(std::string_view version)
{
    for (std::size_t i = 0; i < version.size(); ++i) {
        const char c = version[i];
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                             c == '_';
        if (!allowed)
            return i;
    }
    return std::nullopt;
}

bool is_valid_instance_name(const json& name)
{
    if (!name.is_string())
        return false;
    const std::string& text = name.get_ref<const std::string&>();
    if (text.empty() || text.size() > 192)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        // U+0080 to U+009F
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return false;
    }
    return true;
}

Result<PreparedInstance> prepare_prism_instance(platform::Files& files, const fs::path& content_folder,
                                                const fs::path& prism_root, const json& instance,
                                                const std::optional<json>& banner)
{
    auto checked = read_instance(files, content_folder, instance);
    if (!checked)
        return std::move(checked).error();
    auto work = stage(files, prism_root, checked->folder_name);
    if (!work)
        return std::move(work).error();
    auto plan = plan_writes(files, Source{content_folder, instance, banner}, *checked, *work);
    if (!plan)
        return std::move(plan).error();
    if (auto committed = commit(files, *work, std::move(*plan)); !committed)
        return std::move(committed).error();
    return handed_over(*checked, work->target);
}

}  // namespace prism
