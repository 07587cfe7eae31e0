#pragma once
// What the steps of a sign-in share: the one HTTP client of a run, the token endpoint's form
// request, the reading of a service's JSON reply, the texts of a refused Minecraft services login.

#include "core/form.hpp"
#include "core/http_client.hpp"
#include "core/http_reply.hpp"
#include "platform/result.hpp"

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace auth {

using json = nlohmann::json;

inline constexpr long kRequestTimeoutSeconds = 25;
inline constexpr const char* kTokenScope = "XboxLive.signin offline_access";

// User agent, 25 s per request, no redirects, default TLS checks.
Result<core::http::Client> auth_http_client(const core::http::HttpTransport& transport);

// The rule for a reply that read_service_json judges: the body of a failed status stays unread.
core::http::GatherRule service_json_rule();

// The JSON of a body that was read whole; discarded for any other body or no JSON.
json whole_body_json(const core::http::Gathered& reply);

// The JSON value of a successful reply (any type), or the label's two failure texts.
// `reply` must have had a status (no_reply is the caller's own case).
Result<json> read_service_json(const core::http::Gathered& reply, std::string_view label);

// One request of a sign-in step.
struct ServiceStep {
    core::http::Request::Method method = core::http::Request::Method::get;
    std::string address;
    std::vector<std::string> headers;
    std::string body;
    core::http::GatherRule rule;
    const char* unreachable = "";  // the text when no reply came (or the address is none)
};

// The reply of a step once a status came.
asio::awaitable<Result<core::http::Gathered>> ask_service(core::http::Client& client, ServiceStep step);

// Microsoft's token endpoint given the form: its JSON reply, `unreachable` when no reply came, or
// the label's failure texts.
asio::awaitable<Result<json>> post_token_form(core::http::Client& client, core::FormPairs form, const char* unreachable,
                                              const char* label);

// The text for a refused Minecraft services login; `body` is null when it was no JSON.
std::string minecraft_login_error(std::uint16_t status, const json& body);

CommandError message_error(std::string_view text);

}  // namespace auth
