#pragma once
// The shared state objects that the bridge hands every command, as the launcher holds them.

#include "auth/auth_state.hpp"
#include "bridge/bridge.hpp"
#include "discord/presence_state.hpp"

namespace fakes {

struct SharedState {
    bridge::AppLocks locks;
    auth::AuthState auth;
    discord::PresenceState presence;
    bridge::Shared shared{locks, auth, presence};
};

}  // namespace fakes
