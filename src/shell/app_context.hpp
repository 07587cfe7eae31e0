#pragma once
// The compiled-in application configuration, assembled once at start-up.

#include "core/build_settings.hpp"
#include "core/data_dir.hpp"
#include "platform/icon_images.hpp"
#include "platform/web_view.hpp"
#include "shell/assets.hpp"
#include "shell/permissions.hpp"

#include <optional>
#include <string>
#include <vector>

namespace shell {

inline constexpr const char* kProductName = "Kest Client";
using core::kApplicationId;
// from the repository's VERSION file
using core::build::kUserAgent;
using core::build::kVersion;

struct SemanticVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    std::string pre;
    std::string build;
};

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string package_name;
};

struct WindowEffect {
    std::string effect;          // "acrylic"
    unsigned char tint[4] = {};  // r g b a
    bool interactive = false;
};

struct UpdaterSettings {
    std::vector<std::string> endpoints;
    std::string public_key;
    bool signed_version_required = true;
    std::string windows_install_mode;
};

struct DevServer {
    std::string scheme;
    std::string host;
    int port = 0;
    std::string path;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    platform::WindowSettings main_window;
    WindowEffect main_window_effect;
    bool file_drop = true;
    bool shadow = true;
    std::string content_security_policy;
    DevServer dev_server;
    std::string frontend_dist;
    std::vector<std::string> bundle_icons;
    UpdaterSettings updater;
};

struct AppContext {
    AppConfig config;
    // the images of the icon group; none when they could not be read
    std::optional<std::vector<platform::IconImage>> window_icon;
    PackageInfo package;
    PermissionTable permissions;
    const AssetTable* assets = nullptr;
};

// The nine directives, joined by "; ".
std::string content_security_policy(std::string_view modrinth_api_origin, std::string_view modrinth_cdn_origin);

std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

AppContext build_app_context(const AssetTable& assets);

}  // namespace shell
