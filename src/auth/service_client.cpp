/*
 * Shared request helpers for the sign-in services: building the HTTP client, sending one
 * ServiceStep and gathering its reply, reading a reply as JSON, posting a form to the Microsoft
 * token endpoint, and turning a failed Minecraft login into a user text. ask_service sends,
 * whole_body_json and read_service_json interpret the reply, and post_token_form combines them.
 */
#include "auth/service_client.hpp"

#include "auth/messages.hpp"
#include "core/ascii.hpp"
#include "core/build_settings.hpp"

namespace auth {

namespace http = core::http;

Result<http::Client> auth_http_client(const http::HttpTransport& transport)
{
    auto client = http::Client::build(
        http::Settings{.user_agent = core::build::kUserAgent, .timeout_seconds = kRequestTimeoutSeconds}, transport);
    // Any build failure is reported as the single network text, without its detail.
    if (!client)
        return message_error(msg::kNetworkNotReady);
    return client;
}

http::GatherRule service_json_rule() { return http::GatherRule{http::is_success}; }

json whole_body_json(const http::Gathered& reply)
{
    // A body that was not read completely is treated like invalid JSON.
    if (reply.end != http::Gathered::End::complete)
        return json::value_t::discarded;
    return json::parse(reply.body, nullptr, false);
}

Result<json> read_service_json(const http::Gathered& reply, std::string_view label)
{
    // The status is checked first, so a failed status gives the status text even when its body is
    // valid JSON.
    if (!http::is_success(reply.status))
        return fail(std::string(label) + msg::kStatusFailed + std::to_string(reply.status) + msg::kStatusFailedEnd);
    json value = whole_body_json(reply);
    if (value.is_discarded())
        return fail(std::string(label) + msg::kInvalidReply);
    return value;
}

asio::awaitable<Result<http::Gathered>> ask_service(http::Client& client, ServiceStep step)
{
    auto url = http::Url::parse(step.address);
    // An address that does not parse is reported with the step's unreachable text, the same as no
    // reply.
    if (!url)
        co_return fail(step.unreachable);
    http::Request request{step.method, &*url, std::move(step.headers), std::move(step.body)};
    auto reply = co_await http::gather_async(client, std::move(request), std::move(step.rule));
    // Only no_reply is converted here. Other ends, such as a failed read, go back to the caller to
    // handle.
    if (reply && reply->end == http::Gathered::End::no_reply)
        co_return fail(step.unreachable);
    co_return reply;
}

asio::awaitable<Result<json>> post_token_form(http::Client& client, core::FormPairs form, const char* unreachable,
                                              const char* label)
{
    ServiceStep step{http::Request::Method::post,
                     std::string(core::build::kMicrosoftOAuthBase) + "/token",
                     {"Content-Type: application/x-www-form-urlencoded"},
                     core::form_urlencode(form),
                     service_json_rule(),
                     unreachable};
    const auto reply = co_await ask_service(client, std::move(step));
    if (!reply)
        co_return reply.error();
    co_return read_service_json(*reply, label);
}

std::string minecraft_login_error(std::uint16_t status, const json& body)
{
    std::string reason;
    if (body.is_object()) {
        const auto details = body.find("details");
        if (details != body.end() && details->is_object()) {
            const auto found = details->find("reason");
            if (found != details->end() && found->is_string())
                reason = found->get<std::string>();
        }
    }
    // Checked before errorMessage. For example, a 403 with reason ACCOUNT_SUSPENDED gives
    // kAccountBanned whatever the message says.
    if (status == 403 && (reason == "ACCOUNT_BANNED" || reason == "ACCOUNT_SUSPENDED"))
        return msg::kAccountBanned;
    std::string message;
    if (body.is_object()) {
        const auto found = body.find("errorMessage");
        if (found != body.end() && found->is_string())
            message = core::ascii_lower(found->get<std::string>());
    }
    if (status == 403) {
        if (message.find("invalid app registration") != std::string::npos)
            return msg::kAppNotApproved;
        return msg::kAccessRefused;
    }
    if (status == 429)
        return msg::kTooManyRequests;
    if (status >= 500 && status <= 599)
        return msg::kServicesDown;
    // Any other status, for example 400, gets the generic text with the number inserted.
    return msg::kLoginFailed + std::to_string(status) + msg::kLoginFailedEnd;
}

CommandError message_error(std::string_view text) { return CommandError{std::string(text)}; }

}  // namespace auth
