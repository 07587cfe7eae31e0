#pragma once
// Display texts of failures shared by every subsystem, and the bounded file read.

#include "platform/files.hpp"
#include "platform/result.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace core {

inline constexpr const char* kFileTooLarge = "Datei überschreitet die erlaubte Größe.";

// "<message> (os error N)" for a system error, else the error's description.
std::string io_error_text(const std::error_code& error);

// A task of the blocking pool that ended by throwing: "task 7 panicked", "task 7 panicked with
// message \"...\""
std::string task_error_text(std::uint64_t task_id, std::string_view panic_message = {});

// The whole file when it has at most `limit` bytes: the link check on the path first; the
// file is opened without following a link and must be a regular file, and at most limit + 1
// bytes are read, so a FIFO or a device neither hangs nor reads without end.
Result<std::string> read_file_limited(platform::Files& files, const std::filesystem::path& path, std::uint64_t limit);

// Whether `path` is an existing regular file, links followed: a link to a file counts, so that
// the read that follows refuses it instead of the file being passed over.
bool is_regular_file_followed(platform::Files& files, const std::filesystem::path& path);

}  // namespace core
