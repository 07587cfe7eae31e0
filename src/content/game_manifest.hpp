#pragma once
// The Minecraft version list: Mojang's version manifest, parsed and handed on with sorted keys.

#include "lib/bridge.hpp"

#include <asio/awaitable.hpp>

namespace lib {

inline constexpr const char* kGameManifestUrl = "https://piston-meta.mojang.com/mc/game/version_manifest_v2.json";

// The command body: no arguments.
asio::awaitable<CommandResult> get_game_manifest(AsyncCall call);

}  // namespace lib
