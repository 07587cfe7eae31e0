#pragma once
// The shared state objects that the bridge hands every command, as the launcher holds them.

#include "auth/auth_state.hpp"
#include "bridge/bridge.hpp"
#include "discord/presence_state.hpp"
#include "shell/app_context.hpp"
#include "shell/plugin_commands.hpp"

namespace fakes {

struct SharedState {
    bridge::AppLocks locks;
    auth::AuthState auth;
    discord::PresenceState presence;
    shell::AppContext context = shell::build_app_context(shell::embedded_assets());
    shell::PluginState plugins{context};
    bridge::Shared shared{locks, auth, presence, plugins};
};

}  // namespace fakes
