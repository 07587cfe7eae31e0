#pragma once
// The Minecraft version list: Mojang's version manifest, parsed and handed on with sorted keys.

#include "bridge/bridge.hpp"

#include <asio/awaitable.hpp>

namespace content {

inline constexpr const char* kGameManifestUrl = "https://piston-meta.mojang.com/mc/game/version_manifest_v2.json";

// The command body: no arguments.
asio::awaitable<bridge::CommandResult> get_game_manifest(bridge::AsyncCall call);

}  // namespace content
