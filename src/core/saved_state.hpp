#pragma once
// The saved state document as the services that read it on their own see it.

#include "platform/files.hpp"
#include "platform/result.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace core {

inline constexpr std::uint64_t kStateLimit = 33554432;  // 32 MiB, both directions

// "state.json" of the data folder as one JSON value: without the state file's lock, at most
// 32 MiB, through the bounded read.
Result<nlohmann::json> read_saved_state(platform::Files& files);

}  // namespace core
