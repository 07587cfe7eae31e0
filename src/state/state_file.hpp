#pragma once
// "state.json" in the data folder: the interface's document, stored byte for byte, with a
// backup of the previous text and a replace through one rename.

#include "bridge/app_locks.hpp"
#include "core/saved_state.hpp"
#include "platform/files.hpp"
#include "platform/result.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace state {

using bridge::AppLocks;

using core::kStateLimit;
inline constexpr const char* kStateTooLargeToLoad = "Die lokale Konfiguration überschreitet 32 MB und wurde nicht geladen.";
inline constexpr const char* kStateTooLargeToSave = "Die lokale Konfiguration überschreitet 32 MB.";
inline constexpr const char* kUnknownStateFormat = "Unbekanntes Konfigurationsformat.";
inline constexpr const char* kInvalidUtf8Stream = "stream did not contain valid UTF-8";

// The stored text, or nothing when no document is stored yet.
Result<std::optional<std::string>> load_state(platform::Files& files, AppLocks& locks);

// Checks, backs up the current file and replaces it.
Result<void> save_state(platform::Files& files, AppLocks& locks, std::string_view document);

// Temporary files of the data folder (".tmp" and six letters or digits) last changed this long
// ago are left over from a save that did not finish; younger ones may belong to a save running
// in another process.
inline constexpr std::chrono::minutes kStaleTemporaryAge{10};
void remove_stale_temporaries(platform::Files& files, const std::filesystem::path& dir,
                              std::chrono::system_clock::time_point now);

// The two halves of a save without the lock, apart for measuring.
Result<void> check_state_document(std::string_view document);
Result<void> write_state_document(platform::Files& files, std::string_view document);

}  // namespace state
