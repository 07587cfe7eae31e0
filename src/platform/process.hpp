#pragma once
// Starting programs with an argument vector; the running executable and its replacement.

#include "platform/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>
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

// A program to start: no shell, no lookup on PATH.
struct ProcessCommand {
    std::filesystem::path program;
    std::vector<std::string> args;  // after the program's own name
};

// A started child that nobody has waited for yet.
struct ChildProcess {
    long pid = 0;
};

// Starts the program with the launcher's environment and folder, its standard streams on
// the null device and no other descriptor of ours inherited.
Result<ChildProcess> spawn_quiet(const ProcessCommand& command);

// Waits for the child on one detached thread; how it ends is ignored.
Result<void> reap_in_background(ChildProcess child);

// Scans the running processes (zombies left out) for one whose name (the kernel's command name or the last
// component of its first argument) equals `name`, ASCII case ignored. Fails when the
// process list cannot be read.
Result<bool> is_program_running(std::string_view name);

}  // namespace platform
