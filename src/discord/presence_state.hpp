#pragma once
// The presence switch and the worker's connection flag.

#include "core/watch_cell.hpp"

#include <atomic>
#include <memory>

namespace discord {

struct PresenceState {
    // The sending side of the switch; the worker holds the only receiver.
    std::shared_ptr<core::WatchCell<bool>> presence_switch = std::make_shared<core::WatchCell<bool>>(false);
    // True while Discord has acknowledged the activity of the current session.
    std::shared_ptr<std::atomic<bool>> connected = std::make_shared<std::atomic<bool>>(false);

    PresenceState() = default;
    PresenceState(const PresenceState&) = delete;
    PresenceState& operator=(const PresenceState&) = delete;
    // The switch goes with the state: the worker sees its cell closed and ends.
    ~PresenceState() { presence_switch->close(); }
};

// Builds the state with the switch off and starts the presence worker on the async runtime.
std::shared_ptr<PresenceState> presence_state_new();

// Stores `enabled` when it differs and wakes the worker; gives whether it stored a change.
bool set_presence_enabled(core::WatchCell<bool>& presence_switch, bool enabled);

}  // namespace discord
