#include "shell/command_table.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Dispatch takes the first row of a name, runs the body that is set and hands a window only to a
// synchronous body: a row outside these rules would be skipped, run nothing or never see its window.
TEST(CommandTable, EveryRowIsOneCallWithOneBody)
{
    std::set<std::string> names;
    for (const auto& row : shell::command_table()) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_TRUE(names.insert(std::string(row.name)).second) << "a second row of the name";
        EXPECT_NE(row.sync == nullptr, row.async == nullptr) << "exactly one body";
        if (row.async) {
            EXPECT_FALSE(row.needs_window) << "a task gets no window";
        }
        if (row.name.starts_with("plugin:window|")) {
            EXPECT_TRUE(row.needs_window);
        }
    }
}
