#include "shell/app_context.hpp"

#include "core/build_settings.hpp"
#include "shell/icon_resource.hpp"

#include <charconv>

namespace shell {

namespace build = core::build;
using core::kApplicationId;

std::string content_security_policy(std::string_view api, std::string_view cdn)
{
    const std::string a(api), c(cdn);
    const std::pair<const char*, std::string> directives[] = {
        {"default-src", "'self'"},
        {"script-src", "'self'"},
        {"style-src", "'self' 'unsafe-inline'"},
        {"img-src", "'self' data: blob: " + c},
        {"connect-src", std::string(build::kIpcScheme) + " " + build::kIpcOrigin + " " + a + " " + c},
        {"font-src", "'self'"},
        {"object-src", "'none'"},
        {"frame-src", "'none'"},
        {"base-uri", "'self'"},
    };
    std::string policy;
    for (const auto& [name, sources] : directives) {
        if (!policy.empty())
            policy += "; ";
        policy += std::string(name) + " " + sources;
    }
    return policy;
}

std::optional<SemanticVersion> parse_semantic_version(std::string_view text)
{
    SemanticVersion version;
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        version.build = std::string(text.substr(plus + 1));
        text = text.substr(0, plus);
    }
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        version.pre = std::string(text.substr(dash + 1));
        text = text.substr(0, dash);
    }
    unsigned* parts[] = {&version.major, &version.minor, &version.patch};
    for (size_t i = 0; i < 3; ++i) {
        const auto dot = text.find('.');
        const std::string_view part = i < 2 ? text.substr(0, dot) : text;
        if (part.empty() || (part.size() > 1 && part[0] == '0') || (i < 2 && dot == std::string_view::npos))
            return std::nullopt;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), *parts[i]);
        if (error != std::errc() || end != part.data() + part.size())
            return std::nullopt;
        if (i < 2)
            text = text.substr(dot + 1);
    }
    return version;
}

AppContext build_app_context(const AssetTable& assets)
{
    AppContext context;
    AppConfig& config = context.config;
    config.product_name = kProductName;
    config.version = kVersion;
    config.identifier = kApplicationId;

    platform::WindowSettings& window = config.main_window;
    window.label = "main";
    window.title = kProductName;
    window.width = 1440;
    window.height = 940;
    window.min_width = 960;
    window.min_height = 720;
    window.centered = true;
    window.decorations = false;
    window.transparent = true;
    window.focused = true;
    window.resizable = true;
    window.visible = true;
    window.developer_tools = build::kDeveloperTools;
    window.zoom_hotkeys = false;
    config.main_window_effect = WindowEffect{"acrylic", {6, 10, 18, 18}, false};
    for (int i = 0; i < 3; ++i)
        window.opaque_background[i] = config.main_window_effect.tint[i];

    config.content_security_policy = content_security_policy(build::kModrinthApiOrigin, build::kModrinthCdnOrigin);
    config.dev_server = DevServer{"http", "127.0.0.1", 1420, "/"};
    config.frontend_dist = "../dist";
    config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"};
    config.updater.endpoints = {build::kUpdateEndpointRelease, build::kUpdateEndpointSite};
    config.updater.public_key = build::kUpdaterPublicKey;
    config.updater.signed_version_required = true;
    config.updater.windows_install_mode = "passive";

    context.assets = &assets;
    context.window_icon = platform::decode_icon_file(icon_group_resource());
    context.package = PackageInfo{kProductName, parse_semantic_version(kVersion).value_or(SemanticVersion{}), "",
                                  "Kest Client desktop launcher", "lumo-client"};
    context.permissions = build_permission_table();
    return context;
}

}  // namespace shell
