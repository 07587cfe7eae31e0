#include "prism/config_files.hpp"

#include "content/paths.hpp"
#include "core/data_dir.hpp"
#include "core/file_errors.hpp"
#include "core/strict_json.hpp"
#include "core/utf8.hpp"
#include "prism/messages.hpp"

namespace prism {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr std::uint64_t kConfigLimit = 1'048'576;
constexpr std::uint64_t kOverrideLimit = 8'388'608;

std::string_view line_key(std::string_view line)
{
    const auto eq = line.find('=');
    return core::trim_unicode_whitespace(eq == std::string_view::npos ? line : line.substr(0, eq));
}

std::vector<std::string> split_lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        std::size_t stop = end;
        if (stop > start && text[stop - 1] == '\r')
            --stop;
        lines.emplace_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

bool is_section_line(std::string_view line)
{
    const auto trimmed = core::trim_unicode_whitespace(line);
    return !trimmed.empty() && trimmed.front() == '[';
}

// Prism reads quoted values in the Qt form only when the file says so with this key.
bool general_has_config_version(const std::vector<std::string>& lines, std::size_t general)
{
    for (std::size_t i = general + 1; i < lines.size() && !is_section_line(lines[i]); ++i)
        if (line_key(lines[i]) == "ConfigVersion")
            return true;
    return false;
}

}  // namespace

std::string new_mmc_pack(std::string_view loader_version)
{
    ordered_json pack = {
        {"components",
         {
             {{"important", true}, {"uid", "net.minecraft"}, {"version", "26.3"}},
             {{"uid", "net.fabricmc.intermediary"}, {"version", "26.3"}},
             {{"uid", "net.fabricmc.fabric-loader"}, {"version", std::string(loader_version)}},
         }},
        {"formatVersion", 1},
    };
    return pack.dump(2, ' ', false, ordered_json::error_handler_t::replace);
}

bool has_component(const json& components, std::string_view uid, std::string_view version)
{
    if (!components.is_array())
        return false;
    for (const auto& component : components) {
        if (!component.is_object())
            continue;
        const auto u = component.find("uid");
        const auto v = component.find("version");
        const auto disabled = component.find("disabled");
        if (u == component.end() || !u->is_string() || u->get_ref<const std::string&>() != uid)
            continue;
        if (v == component.end() || !v->is_string() || v->get_ref<const std::string&>() != version)
            continue;
        if (disabled != component.end() && disabled->is_boolean() && disabled->get<bool>())
            continue;
        return true;
    }
    return false;
}

Result<void> check_mmc_pack(platform::Files& files, const fs::path& work_folder, std::string_view loader_version)
{
    auto bytes = core::read_file_limited(files, work_folder / kMmcPackFile, kConfigLimit);
    if (!bytes)
        return std::move(bytes).error();
    auto pack = core::parse_json(*bytes);
    if (!pack)
        return std::move(pack).error();
    if (!pack->is_object() || !pack->contains("components") || !(*pack)["components"].is_array())
        return fail(msg::kBadProfile);
    const json& components = (*pack)["components"];
    if (!has_component(components, "net.minecraft", "26.3") ||
        !has_component(components, "net.fabricmc.fabric-loader", loader_version))
        return fail(msg::kVersionChanged);
    return ok();
}

Result<void> plan_override_copies(platform::Files& files, const json& instance, const fs::path& content_folder,
                                  const fs::path& game_folder, const std::optional<std::string>& skip,
                                  std::vector<InstanceWrite>& plan)
{
    const auto overrides = instance.find("overrides");
    if (overrides == instance.end() || !overrides->is_array())
        return ok();
    for (const auto& element : *overrides) {
        const json* path = element.is_object() && element.contains("path") ? &element["path"] : nullptr;
        if (!path || !path->is_string())
            return fail(msg::kBadOverride);
        const std::string& text = path->get_ref<const std::string&>();
        if (text.size() < 7 || (!text.starts_with("config/") && text != "options.txt"))
            continue;
        auto checked = content::validate_modpack_path(text);
        if (!checked)
            return std::move(checked).error();
        const fs::path destination = game_folder / text;
        if (auto refused = core::reject_reparse_points(files, destination); !refused)
            return refused;
        if (skip && *skip == text)
            continue;
        auto there = files.status(destination);
        if (there && there->kind != platform::EntryKind::missing)
            continue;
        const fs::path source = content_folder / text;
        if (!core::is_regular_file_followed(files, source))
            continue;
        auto bytes = core::read_file_limited(files, source, kOverrideLimit);
        if (!bytes)
            return std::move(bytes).error();
        plan.push_back(InstanceWrite{"minecraft/" + text, std::move(*bytes)});
    }
    return ok();
}

std::optional<std::size_t> find_general_section(const std::vector<std::string>& lines)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (core::trim_unicode_whitespace(lines[i]) == "[General]")
            return i;
    return std::nullopt;
}

bool keep_instance_cfg_line(std::string_view line)
{
    const auto key = line_key(line);
    return key != "name" && key != "OverrideMemory" && key != "MinMemAlloc" && key != "MaxMemAlloc";
}

std::string append_newline(std::string text)
{
    text.push_back('\n');
    return text;
}

std::string instance_cfg_name_line(std::string_view name)
{
    std::string escaped;
    for (const char c : name) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else
            escaped.push_back(c);
    }
    return "name=\"Kest \xC2\xB7 " + escaped + "\"";
}

Result<std::string> updated_instance_cfg(std::string_view current, std::string_view name, std::uint64_t memory)
{
    std::vector<std::string> kept;
    for (auto& line : split_lines(current))
        if (keep_instance_cfg_line(line))
            kept.push_back(std::move(line));
    const auto general = find_general_section(kept);
    if (!general)
        return fail(msg::kBadInstanceCfg);
    std::vector<std::string> inserted;
    if (!general_has_config_version(kept, *general))
        inserted.emplace_back(kConfigVersionLine);
    inserted.push_back(instance_cfg_name_line(name));
    inserted.emplace_back("OverrideMemory=true");
    inserted.emplace_back("MinMemAlloc=512");
    inserted.push_back("MaxMemAlloc=" + std::to_string(memory * 1024));
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(*general) + 1, inserted.begin(), inserted.end());
    std::string text;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            text.push_back('\n');
        text += kept[i];
    }
    return append_newline(std::move(text));
}

Result<InstanceWrite> plan_instance_cfg(platform::Files& files, const fs::path& work_folder, std::string_view name,
                                        std::uint64_t memory)
{
    const fs::path path = work_folder / kInstanceCfgFile;
    std::string current = kDefaultInstanceCfg;
    auto there = files.status(path);
    if (there && there->kind != platform::EntryKind::missing) {
        auto bytes = core::read_file_limited(files, path, kConfigLimit);
        if (!bytes)
            return std::move(bytes).error();
        if (auto bad = core::find_utf8_error(*bytes))
            return fail(core::utf8_error_text(*bad));
        current = std::move(*bytes);
    }
    auto text = updated_instance_cfg(current, name, memory);
    if (!text)
        return std::move(text).error();
    return InstanceWrite{kInstanceCfgFile, std::move(*text)};
}

}  // namespace prism
