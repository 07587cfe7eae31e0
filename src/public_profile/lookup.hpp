#pragma once
// Any player's public profile and skin by player name, without a sign-in.

#include "bridge/bridge.hpp"
#include "core/http_client.hpp"
#include "core/http_reply.hpp"
#include "platform/result.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace public_profile {

using json = nlohmann::json;

inline constexpr std::size_t kProfileCap = 16384;
inline constexpr std::size_t kSessionCap = 65536;
inline constexpr std::size_t kSkinCap = 1048576;

struct PublicProfile {
    std::string id;
    std::string name;
    std::string skin;
    std::string skinModel;
};

// 3 to 16 bytes of A-Z, a-z, 0-9 and "_".
bool is_valid_player_name(std::string_view name);

// The body of a successful reply within its cap, or the lookup's text.
Result<std::string> read_capped_body(const core::http::Gathered& reply);

// The address of a skin on the texture host, its scheme set to HTTPS.
Result<core::http::Url> validate_skin_url(std::string_view text);

const json* find_textures_property(const json* properties);
std::optional<std::string> property_value(const json* property);

// A PNG of 64 × 32 or 64 × 64 by its signature and header.
bool check_skin_png(std::string_view bytes);

std::string write_public_profile_json(const PublicProfile& profile);

asio::awaitable<Result<PublicProfile>> lookup(std::string name, const core::http::HttpTransport& transport);

asio::awaitable<bridge::CommandResult> lookup_public_profile(bridge::AsyncCall call);

}  // namespace public_profile
