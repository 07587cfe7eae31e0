#include "content/paths.hpp"

#include "core/ascii.hpp"

#include "content/messages.hpp"

#include <array>

namespace content {

namespace {

constexpr std::size_t kMaxPathBytes = 239;

// CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, ASCII case ignored.
bool is_device_stem(std::string_view stem)
{
    const std::string lower = core::ascii_lower(stem);
    if (lower.size() == 3)
        return lower == "con" || lower == "prn" || lower == "aux" || lower == "nul";
    if (lower.size() == 4)
        return (lower.starts_with("com") || lower.starts_with("lpt")) && lower[3] >= '1' && lower[3] <= '9';
    return false;
}

bool is_safe_segment(std::string_view segment)
{
    if (segment.empty() || segment == "." || segment == "..")
        return false;
    if (segment.back() == ' ' || segment.back() == '.')
        return false;
    if (segment.find_first_of("<>\"|?*") != std::string_view::npos)
        return false;
    return !is_device_stem(segment.substr(0, segment.find('.')));
}

}  // namespace

Result<std::string> validate_modpack_path(std::string_view path)
{
    if (path.empty() || path.size() > kMaxPathBytes)
        return fail(msg::kInvalidPath);
    if (path.find_first_of(std::string_view(":\\\0", 3)) != std::string_view::npos)
        return fail(msg::kInvalidPath);
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('/', start);
        if (!is_safe_segment(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)))
            return fail(msg::kUnsafePath);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return std::string(path);
}

Result<std::string> validate_content_path(std::string_view path)
{
    auto valid = validate_modpack_path(path);
    if (!valid)
        return valid;
    constexpr std::array<std::string_view, 3> kFolders{"mods/", "resourcepacks/", "shaderpacks/"};
    for (const auto folder : kFolders)
        if (path.substr(0, folder.size()) == folder)
            return valid;
    return fail(msg::kNotContentFolder);
}

}  // namespace content
