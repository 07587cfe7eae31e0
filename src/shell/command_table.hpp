#pragma once
// Every call the page can make, by exact name.

#include "bridge/bridge.hpp"

#include <span>

namespace shell {

std::span<const bridge::CommandRow> command_table();

}  // namespace shell
