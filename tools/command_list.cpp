// Build tool: writes the command table and the granted shell calls as JSON to the file named by
// its one argument, for the page's tests to check their names against.
//   {"commands": [{"name": "load_state", "runs": "sync", "window": false}, ...],
//    "granted": ["plugin:app|bundle_type", ...]}

#include "shell/command_table.hpp"
#include "shell/permissions.hpp"

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: command_list OUTPUT.json\n";
        return 2;
    }
    bridge::ordered_json list{{"commands", bridge::ordered_json::array()}, {"granted", bridge::ordered_json::array()}};
    for (const auto& row : shell::command_table())
        list["commands"].push_back(bridge::ordered_json{
            {"name", std::string(row.name)}, {"runs", row.async ? "async" : "sync"}, {"window", row.needs_window}});
    for (const auto& granted : shell::build_permission_table().allowed)
        list["granted"].push_back(granted.first);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << list.dump(2) << "\n";
    if (!out.flush()) {
        std::cerr << "command_list: " << argv[1] << " can't be written\n";
        return 1;
    }
    return 0;
}
