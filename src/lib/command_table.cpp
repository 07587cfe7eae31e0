// The launcher's commands by exact name; each row points at its body.

#include "lib/bridge.hpp"

#include "discord/commands.hpp"

namespace lib {

namespace {

const CommandRow kCommands[] = {
    {"", nullptr, nullptr},
    {"discord_presence_status", discord::discord_presence_status, nullptr},
    {"set_discord_presence", discord::set_discord_presence, nullptr},
};

}  // namespace

std::span<const CommandRow> command_table() { return {kCommands + 1, std::size(kCommands) - 1}; }

}  // namespace lib
