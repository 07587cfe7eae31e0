#pragma once
// The launcher's commands by exact name.

#include "bridge/bridge.hpp"

#include <span>

namespace shell {

std::span<const bridge::CommandRow> command_table();

}  // namespace shell
