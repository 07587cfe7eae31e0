#pragma once
// "state.json" in the data folder: the interface's document, stored byte for byte, with a
// backup of the previous text and a replace through one rename.

#include "lib/app_locks.hpp"
#include "platform/files.hpp"
#include "platform/result.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lib {

inline constexpr std::uint64_t kStateLimit = 33554432;  // 32 MiB, both directions
inline constexpr const char* kStateTooLargeToLoad = "Die lokale Konfiguration überschreitet 32 MB und wurde nicht geladen.";
inline constexpr const char* kStateTooLargeToSave = "Die lokale Konfiguration überschreitet 32 MB.";
inline constexpr const char* kUnknownStateFormat = "Unbekanntes Konfigurationsformat.";
inline constexpr const char* kInvalidUtf8Stream = "stream did not contain valid UTF-8";

// The stored text, or nothing when no document is stored yet.
Result<std::optional<std::string>> load_state(platform::Files& files, AppLocks& locks);

// Checks, backs up the current file and replaces it.
Result<void> save_state(platform::Files& files, AppLocks& locks, std::string_view document);

// The saved document as one JSON value, for the services that read it on their own: without
// the lock, at most 32 MiB, through the bounded read.
Result<nlohmann::json> read_saved_state(platform::Files& files);

// The two halves of a save without the lock, apart for measuring.
Result<void> check_state_document(std::string_view document);
Result<void> write_state_document(platform::Files& files, std::string_view document);

}  // namespace lib
