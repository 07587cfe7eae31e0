#pragma once
// Which Microsoft application ID the sign-in uses, and the commands around it.

#include "bridge/bridge.hpp"
#include "platform/files.hpp"

#include <optional>
#include <string>

namespace auth {

inline constexpr const char* kAuthConfigFile = "auth-config.json";
inline constexpr const char* kLoginMarkerFile = "microsoft-login-working.json";
inline constexpr std::uint64_t kAuthConfigLimit = 64 * 1024;
inline constexpr std::uint64_t kLoginMarkerLimit = 512;

// The custom ID of "auth-config.json" exactly as stored, else the built-in one; none when that
// candidate is no UUID. Every problem with the file means the built-in candidate.
std::optional<std::string> client_id_in_use(platform::Files& files);

// False once a sign-in worked with `client_id`, as the sign-in marker records it.
bool preview_allowed(platform::Files& files, const std::optional<std::string>& client_id);

// {"configured":…,"clientId":…,"previewAllowed":…}
std::string write_auth_configuration_json(const std::optional<std::string>& client_id, bool preview);

bridge::CommandResult auth_configuration(bridge::SyncCall call);
bridge::CommandResult set_microsoft_client_id(bridge::SyncCall call);
bridge::CommandResult open_minecraft_review(bridge::SyncCall call);

}  // namespace auth
