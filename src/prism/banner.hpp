#pragma once
// The banner exchange with the in-game mod: the user's choice as a small JSON file in the
// shared "KestClient" folder and in every managed Prism instance, and the mod's status back.

#include "bridge/bridge.hpp"

#include <filesystem>
#include <string>

namespace prism {

inline constexpr const char* kBannerInstancePath = "minecraft/config/kest-banner-selection.json";

// The checked choice as compact {"pixels","preset","revision"}; pure.
Result<std::string> encode_banner_selection(const bridge::json& banner);

// "KestClient" in the roaming application-data folder, created if missing.
Result<std::filesystem::path> shared_client_dir(platform::Files& files);

Result<void> publish_banner_selection(platform::Files& files);
Result<bridge::ordered_json> read_banner_status(platform::Files& files);

bridge::CommandResult apply_banner_selection(bridge::SyncCall call);
bridge::CommandResult banner_status(bridge::SyncCall call);

}  // namespace prism
