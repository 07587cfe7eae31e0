#include "discord/commands.hpp"

#include "discord/presence_state.hpp"

namespace discord {

lib::CommandResult set_discord_presence(lib::SyncCall call)
{
    auto enabled = call.args.flag("enabled");
    if (!enabled)
        return enabled.error();
    PresenceState& state = call.shared.presence;
    (void)set_presence_enabled(*state.presence_switch, *enabled);
    if (!*enabled)
        state.connected->store(false);
    return lib::null_reply();
}

lib::CommandResult discord_presence_status(lib::SyncCall call)
{
    const PresenceState& state = call.shared.presence;
    const bool enabled = state.presence_switch->get();
    if (!enabled)
        return lib::text_reply("disabled");
    return lib::text_reply(state.connected->load() ? "connected" : "waiting");
}

}  // namespace discord
