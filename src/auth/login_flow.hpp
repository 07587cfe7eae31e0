#pragma once
// The Microsoft sign-in in the browser: begin opens a loopback listener and the authorize page,
// complete waits for the page's redirect, exchanges the code and commits the sign-in.

#include "auth/auth_state.hpp"
#include "bridge/bridge.hpp"

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace auth {

inline constexpr std::uint64_t kLoginLifetimeSeconds = 600;

// The authorize address with its nine query pairs, or the preparation text.
Result<std::string> authorize_url(const std::string& client_id, const std::string& redirect_uri, const std::string& state,
                                  const std::string& code_verifier);

// base64url of the verifier's SHA-256, unpadded.
std::string code_challenge(std::string_view code_verifier);

struct CallbackOutcome {
    enum class Kind { code, denied, invalid };
    Kind kind = Kind::invalid;
    std::string code;
};

CallbackOutcome parse_callback_target(std::string_view target, std::string_view expected_state);

// The whole reply for an outcome: head lines in order, then the page.
std::string callback_reply(CallbackOutcome::Kind kind);

// The target of the request line, or none for anything but "GET <target> HTTP/1.1" in UTF-8.
std::optional<std::string> request_target(std::string_view head);

asio::awaitable<Result<std::string>> wait_for_callback(PendingLogin& pending, AuthState& state);

asio::awaitable<bridge::CommandResult> begin_microsoft_login(bridge::AsyncCall call);
asio::awaitable<bridge::CommandResult> complete_microsoft_login(bridge::AsyncCall call);
asio::awaitable<bridge::CommandResult> cancel_microsoft_login(bridge::AsyncCall call);

}  // namespace auth
