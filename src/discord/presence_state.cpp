#include "discord/presence_state.hpp"

#include "core/runtime.hpp"
#include "discord/presence_worker.hpp"

#include <asio/co_spawn.hpp>
#include <asio/strand.hpp>

namespace discord {

std::shared_ptr<PresenceState> presence_state_new()
{
    auto state = std::make_shared<PresenceState>();
    // Its own strand: the worker's waits and the cancellation of the losing side of `||` then
    // never run at the same time. Detached: nothing keeps or awaits the task.
    asio::co_spawn(asio::make_strand(core::runtime().io()),
                   run_presence_worker(core::WatchReceiver<bool>(state->presence_switch), state->connected),
                   [](std::exception_ptr) {});
    return state;
}

bool set_presence_enabled(core::WatchCell<bool>& presence_switch, bool enabled) { return presence_switch.set(enabled); }

}  // namespace discord
