#pragma once
// Starting programs with an argument vector.

#include "platform/result.hpp"

#include <string>
#include <vector>

namespace platform {

// Starts argv[0] (looked up on PATH) with the launcher's environment and standard streams;
// a detached thread reaps it. Fails with the system's error text.
Result<void> spawn_detached(const std::vector<std::string>& argv);

}  // namespace platform
