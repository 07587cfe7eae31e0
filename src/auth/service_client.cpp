#include "auth/service_client.hpp"

#include "core/ascii.hpp"
#include "core/build_settings.hpp"

namespace auth {

namespace http = core::http;

Result<http::Client> auth_http_client(const http::HttpTransport& transport)
{
    auto client = http::Client::build(
        http::Settings{.user_agent = core::build::kUserAgent, .timeout_seconds = kRequestTimeoutSeconds}, transport);
    if (!client)
        return message_error(kNetworkNotReady);
    return client;
}

http::GatherRule service_json_rule() { return http::GatherRule{http::is_success}; }

Result<json> read_service_json(const http::Gathered& reply, std::string_view label)
{
    if (!http::is_success(reply.status))
        return fail(std::string(label) + " fehlgeschlagen (HTTP " + std::to_string(reply.status) +
                    "). Bitte die App-Registrierung und Verbindung prüfen.");
    if (reply.end != http::Gathered::End::complete)
        return fail(std::string(label) + ": ungültige Antwort des Dienstes.");
    json value = json::parse(reply.body, nullptr, false);
    if (value.is_discarded())
        return fail(std::string(label) + ": ungültige Antwort des Dienstes.");
    return value;
}

asio::awaitable<Result<json>> post_token_form(http::Client& client, core::FormPairs form, const char* unreachable,
                                              const char* label)
{
    auto url = http::Url::parse(std::string(core::build::kMicrosoftOAuthBase) + "/token");
    if (!url)
        co_return fail(unreachable);
    http::Request request{
        http::Request::Method::post, &*url, {"Content-Type: application/x-www-form-urlencoded"}, core::form_urlencode(form)};
    auto rule = service_json_rule();
    const auto reply = co_await http::gather_async(client, std::move(request), std::move(rule));
    if (!reply)
        co_return reply.error();
    if (reply->end == http::Gathered::End::no_reply)
        co_return fail(unreachable);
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
    if (status == 403 && (reason == "ACCOUNT_BANNED" || reason == "ACCOUNT_SUSPENDED"))
        return "Minecraft Services meldet eine Kontosperre. Bitte den offiziellen Minecraft-Support kontaktieren.";
    std::string message;
    if (body.is_object()) {
        const auto found = body.find("errorMessage");
        if (found != body.end() && found->is_string())
            message = core::ascii_lower(found->get<std::string>());
    }
    if (status == 403) {
        if (message.find("invalid app registration") != std::string::npos)
            return "Minecraft-App-Freigabe fehlt. Kests registrierte App muss zusätzlich vom Minecraft-Team zugelassen "
                   "werden. Die Microsoft-Anmeldung und Xbox-Prüfung waren erfolgreich.";
        return "Minecraft Services verweigert den Zugriff (HTTP 403). Die Antwort nennt keine eindeutig zuordenbare "
               "Ursache; eine fehlende App-Freigabe ist möglich.";
    }
    if (status == 429)
        return "Minecraft Services erhält gerade zu viele Anfragen. Bitte später erneut versuchen.";
    if (status >= 500 && status <= 599)
        return "Minecraft Services ist gerade nicht verfügbar. Bitte später erneut versuchen.";
    return "Minecraft-Anmeldung fehlgeschlagen (HTTP " + std::to_string(status) +
           "). Bitte erneut versuchen oder den Minecraft-Support kontaktieren.";
}

CommandError message_error(std::string_view text) { return CommandError{std::string(text)}; }

}  // namespace auth
