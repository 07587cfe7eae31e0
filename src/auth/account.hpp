#pragma once
// The signed-in player's record, "account.json", the sign-in marker and the stored credential.

#include "auth/auth_state.hpp"
#include "bridge/bridge.hpp"
#include "platform/files.hpp"
#include "platform/result.hpp"
#include "platform/secrets.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace auth {

struct Account {
    std::string id;
    std::string name;
    std::optional<std::string> skin;  // "data:image/png;base64,…"
    std::string skinModel;            // "default" or "slim"
    std::uint64_t authenticatedAt = 0;
};

inline constexpr const char* kAccountFile = "account.json";

inline constexpr const char* kCredentialService = "LumoClient";
inline constexpr const char* kCredentialUser = "microsoft-refresh-token";
inline constexpr std::size_t kCredentialUnitLimit = 1280;  // UTF-16 code units

// Compact, keys in field order, "skin" null when absent; fails on text that is not UTF-8.
Result<std::string> write_account_json(const Account& account);

// "account.json" through a synced temporary file and one rename, then the marker naming the
// ID in use (left alone when there is none).
Result<void> save_account(platform::Files& files, const Account& account);

// {"clientId":…,"refreshToken":…}
std::string write_stored_credential(const std::string& client_id, const std::string& refresh_token);

enum class CredentialStatus { ok, absent, failed };

struct CredentialRead {
    CredentialStatus status = CredentialStatus::failed;
    std::string secret;
};

// The one entry of the refresh token: service "LumoClient", user "microsoft-refresh-token".
class CredentialEntry {
public:
    explicit CredentialEntry(platform::Secrets& secrets) : m_secrets(secrets) {}
    CredentialRead read();
    // A secret of more than 1,280 UTF-16 code units, or no UTF-8, fails without touching the store.
    CredentialStatus write(const std::string& secret);
    CredentialStatus remove();

private:
    platform::Secrets& m_secrets;
};

// Touches nothing; the store is reached by the entry's calls.
Result<CredentialEntry> open_credential_entry(platform::Secrets& secrets = platform::real_secrets());

// With the session lock held: the credential of `client_id` and `refresh_token`, the Minecraft
// token in memory, then "account.json". Reaches the secret store and the disk: call it on the
// blocking pool. `not_stored` is the text for a credential that could not be written.
Result<void> store_session(SessionGuard& session, bridge::App& app, const std::string& client_id,
                           const std::string& refresh_token, const std::string& minecraft_token, const Account& account,
                           const char* not_stored);

// A sign-in's reply: the account record.
bridge::CommandResult account_reply(const Account& account);

}  // namespace auth
