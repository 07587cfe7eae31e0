#include "shell/permissions.hpp"

#include <initializer_list>

namespace shell {

namespace {

struct Grant {
    std::string_view plugin;
    std::initializer_list<std::string_view> commands;
};

// The grant of "main": the core default sets, four window permissions, the updater's
// default set and the process restart. Nothing of the dialogs or the link opener.
const Grant kGrant[] = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows", "version",
      "shell_version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"process", {"restart"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"updater", {"check", "download", "download_and_install", "install"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window", {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
                "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
                "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
                "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
                "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
                "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
                "scale_factor",       "scene_identifier",   "theme",           "title"}},
    {"window", {"close", "minimize", "start_dragging", "toggle_maximize"}},
};

bool label_matches(const std::vector<std::string>& patterns, std::string_view label)
{
    for (const auto& pattern : patterns)
        if (pattern == label)
            return true;
    return false;
}

bool entry_matches(const PermissionEntry& entry, std::string_view window, std::string_view webview, bool own_page)
{
    return (label_matches(entry.windows, window) || label_matches(entry.webviews, webview)) && entry.local && own_page;
}

}  // namespace

PermissionTable build_permission_table()
{
    PermissionTable table;
    for (const auto& grant : kGrant)
        for (const auto command : grant.commands)
            table.allowed["plugin:" + std::string(grant.plugin) + "|" + std::string(command)] = {
                PermissionEntry{{"main"}, {}, true}};
    return table;
}

bool is_admitted(const PermissionTable& table, std::string_view name, std::string_view window_label,
                 std::string_view webview_label, bool from_own_page)
{
    if (const auto denied = table.denied.find(name); denied != table.denied.end())
        for (const auto& entry : denied->second)
            if (entry.local && from_own_page)
                return false;
    const auto allowed = table.allowed.find(name);
    if (allowed == table.allowed.end())
        return false;
    for (const auto& entry : allowed->second)
        if (entry_matches(entry, window_label, webview_label, from_own_page))
            return true;
    return false;
}

std::string not_allowed_text(std::string_view name) { return "Command " + std::string(name) + " not allowed by ACL"; }

std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace shell
