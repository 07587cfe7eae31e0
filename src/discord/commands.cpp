#include "discord/commands.hpp"

#include "discord/presence_state.hpp"

namespace discord {

bridge::CommandResult set_discord_presence(bridge::SyncCall call)
{
    auto enabled = call.args.flag("enabled");
    if (!enabled)
        return enabled.error();
    PresenceState& state = call.shared.presence;
    (void)set_presence_enabled(*state.presence_switch, *enabled);
    if (!*enabled)
        state.connected->store(false);
    return bridge::null_reply();
}

bridge::CommandResult discord_presence_status(bridge::SyncCall call)
{
    const PresenceState& state = call.shared.presence;
    const bool enabled = state.presence_switch->get();
    if (!enabled)
        return bridge::text_reply("disabled");
    return bridge::text_reply(state.connected->load() ? "connected" : "waiting");
}

}  // namespace discord
