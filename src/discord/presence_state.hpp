#pragma once
// The presence switch and the worker's connection flag.

#include "lib/watch_cell.hpp"

#include <atomic>
#include <memory>

namespace discord {

struct PresenceState {
    lib::WatchCell<bool> enabled{false};
    std::shared_ptr<std::atomic<bool>> connected = std::make_shared<std::atomic<bool>>(false);
};

// Builds the state with the switch off and starts the presence worker on the async runtime.
std::shared_ptr<PresenceState> presence_state_new();

}  // namespace discord
