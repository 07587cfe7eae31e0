#include "discord/presence_state.hpp"

#include "lib/runtime.hpp"

namespace discord {

std::shared_ptr<PresenceState> presence_state_new()
{
    auto state = std::make_shared<PresenceState>();
    // Starts the runtime; the presence worker joins it with its own change.
    (void)lib::runtime();
    return state;
}

}  // namespace discord
