#pragma once
// Starting programs with an argument vector; the running executable and its replacement.

#include "platform/result.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Starts argv[0] (looked up on PATH) with the launcher's environment and standard streams;
// a detached thread reaps it. Fails with the system's error text.
Result<void> spawn_detached(const std::vector<std::string>& argv);

// The absolute path of the running executable, as the system names it now.
Result<std::filesystem::path> executable_path();

// Gives a file the modes of a program (rwxr-xr-x).
Result<void> make_executable(const std::filesystem::path& path);

// Replaces this process by a fresh start of `program`, without arguments, with the same
// environment and standard streams. Returns only on failure.
Result<void> replace_process(const std::filesystem::path& program);

}  // namespace platform
