// The launcher's commands by exact name; each row points at its body.

#include "lib/bridge.hpp"

namespace lib {

namespace {

const CommandRow kCommands[] = {
    {"", nullptr, nullptr},
};

}  // namespace

std::span<const CommandRow> command_table() { return {kCommands + 1, std::size(kCommands) - 1}; }

}  // namespace lib
