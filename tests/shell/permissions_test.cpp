#include "shell/permissions.hpp"

#include <gtest/gtest.h>

TEST(Permissions, TheResolvedGrantHas101Commands)
{
    const auto table = shell::build_permission_table();
    EXPECT_EQ(table.allowed.size(), 101u);
    EXPECT_TRUE(table.denied.empty());
}

TEST(Permissions, AdmissionByNameWindowAndOrigin)
{
    const auto table = shell::build_permission_table();
    const struct {
        const char* name;
        const char* window;
        bool own_page;
        bool admitted;
    } cases[] = {
        {"plugin:window|start_dragging", "main", true, true},
        {"plugin:window|internal_toggle_maximize", "main", true, true},
        {"plugin:window|close", "main", true, true},
        {"plugin:window|minimize", "main", true, true},
        {"plugin:window|toggle_maximize", "main", true, true},
        {"plugin:event|listen", "main", true, true},
        {"plugin:event|unlisten", "main", true, true},
        {"plugin:resources|close", "main", true, true},
        {"plugin:updater|check", "main", true, true},
        {"plugin:updater|download_and_install", "main", true, true},
        {"plugin:process|restart", "main", true, true},
        {"plugin:window|start_dragging", "other", true, false},
        {"plugin:window|start_dragging", "main", false, false},
        {"plugin:window|maximize", "main", true, false},
        {"plugin:window|unmaximize", "main", true, false},
        {"plugin:process|exit", "main", true, false},
        {"plugin:dialog|message", "main", true, false},
        {"plugin:opener|open_url", "main", true, false},
        {"plugin:Window|start_dragging", "main", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from " + c.window);
        EXPECT_EQ(shell::is_admitted(table, c.name, c.window, c.window, c.own_page), c.admitted);
    }
    EXPECT_EQ(shell::not_allowed_text("plugin:process|exit"), "Command plugin:process|exit not allowed by ACL");
}
