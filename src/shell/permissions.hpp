#pragma once
// Shell commands the page may call: the resolved grant of the window "main".

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct PermissionEntry {
    std::vector<std::string> windows;  // label patterns
    std::vector<std::string> webviews;
    bool local = true;  // admits only our own page
};

struct PermissionTable {
    std::map<std::string, std::vector<PermissionEntry>, std::less<>> allowed;
    std::map<std::string, std::vector<PermissionEntry>, std::less<>> denied;
};

PermissionTable build_permission_table();

// Admission of a "plugin:" command; false means "Command {name} not allowed by ACL".
bool is_admitted(const PermissionTable& table, std::string_view name, std::string_view window_label,
                 std::string_view webview_label, bool from_own_page);

std::string not_allowed_text(std::string_view name);
std::string not_found_text(std::string_view name);

}  // namespace shell
