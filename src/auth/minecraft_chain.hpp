#pragma once
// From a Microsoft access token to a Minecraft session: Xbox Live, XSTS, the Minecraft services
// login, the profile and the active skin, one request after the other.

#include "auth/account.hpp"
#include "core/http_client.hpp"
#include "platform/result.hpp"

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <string>

namespace auth {

struct MinecraftSession {
    Account account;
    std::string access_token;
};

// The first element whose "state" is "ACTIVE", else the first; null for none.
const nlohmann::json* pick_active_skin(const nlohmann::json* skins);

// The compact bodies of the three POST requests.
std::string xbox_user_body(const std::string& microsoft_token);
std::string xsts_body(const std::string& user_token);
std::string minecraft_login_body(const std::string& user_hash, const std::string& xsts_token);

// Whole seconds since 1970 by the system clock; 0 before it.
std::uint64_t seconds_since_epoch();

asio::awaitable<Result<MinecraftSession>> sign_in_minecraft(core::http::Client& client, std::string microsoft_token);

}  // namespace auth
