#include "auth/messages.hpp"
#include "auth/service_client.hpp"

#include <gtest/gtest.h>

namespace {

using core::http::Gathered;
using End = Gathered::End;

constexpr const char* kBan = "Minecraft Services meldet eine Kontosperre. Bitte den offiziellen Minecraft-Support kontaktieren.";
constexpr const char* kApproval =
    "Minecraft-App-Freigabe fehlt. Kests registrierte App muss zusätzlich vom Minecraft-Team zugelassen werden. Die "
    "Microsoft-Anmeldung und Xbox-Prüfung waren erfolgreich.";
constexpr const char* kGeneric403 =
    "Minecraft Services verweigert den Zugriff (HTTP 403). Die Antwort nennt keine eindeutig zuordenbare Ursache; eine "
    "fehlende App-Freigabe ist möglich.";
constexpr const char* kRate = "Minecraft Services erhält gerade zu viele Anfragen. Bitte später erneut versuchen.";
constexpr const char* kDown = "Minecraft Services ist gerade nicht verfügbar. Bitte später erneut versuchen.";

std::string other(int status)
{
    return "Minecraft-Anmeldung fehlgeschlagen (HTTP " + std::to_string(status) +
           "). Bitte erneut versuchen oder den Minecraft-Support kontaktieren.";
}

TEST(MinecraftLoginError, FirstMatchingRuleGivesTheText)
{
    const struct {
        std::uint16_t status;
        const char* body;
        std::string text;
    } cases[] = {
        {403, R"({"details":{"reason":"ACCOUNT_BANNED"}})", kBan},
        {403, R"({"details":{"reason":"ACCOUNT_SUSPENDED"},"errorMessage":"Invalid app registration"})", kBan},
        {403, R"({"details":{"reason":"account_banned"}})", kGeneric403},
        {403, R"({"details":{"reason":"account_banned"},"errorMessage":"x INVALID APP REGISTRATION y"})", kApproval},
        {403, R"({"errorMessage":"Invalid App Registration, see https://aka.ms/AppRegInfo"})", kApproval},
        {403, R"({"errorMessage":"invalid app"})", kGeneric403},
        {403, R"({"errorMessage":403})", kGeneric403},
        {403, R"({"details":"ACCOUNT_BANNED"})", kGeneric403},
        {403, R"(["ACCOUNT_BANNED"])", kGeneric403},
        {403, "null", kGeneric403},
        {429, R"({"details":{"reason":"ACCOUNT_BANNED"}})", kRate},
        {500, "{}", kDown},
        {599, "{}", kDown},
        {600, "{}", other(600)},
        {401, R"({"errorMessage":"invalid app registration"})", other(401)},
        {400, "null", other(400)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(auth::minecraft_login_error(c.status, nlohmann::json::parse(c.body)), c.text) << c.status << " " << c.body;
}

TEST(ReadServiceJson, SuccessRangeThenWholeJsonElseTheLabelsTexts)
{
    const std::string status_text = "Xbox-Anmeldung fehlgeschlagen (HTTP {}). Bitte die App-Registrierung und Verbindung prüfen.";
    auto status_form = [&](int status) {
        std::string text = status_text;
        return text.replace(text.find("{}"), 2, std::to_string(status));
    };
    const std::string invalid = "Xbox-Anmeldung: ungültige Antwort des Dienstes.";
    const struct {
        Gathered reply;
        std::optional<std::string> text;  // none: parsed
    } cases[] = {
        {{End::complete, 200, R"({"Token":"t"})"}, std::nullopt},
        {{End::complete, 299, " [1, 2] \n"}, std::nullopt},
        {{End::complete, 200, "null"}, std::nullopt},
        {{End::not_read, 199, ""}, status_form(199)},
        {{End::not_read, 300, ""}, status_form(300)},
        {{End::not_read, 302, ""}, status_form(302)},
        {{End::not_read, 503, ""}, status_form(503)},
        {{End::complete, 200, ""}, invalid},
        {{End::complete, 200, "<html>"}, invalid},
        {{End::complete, 200, "{} {}"}, invalid},
        {{End::read_failed, 200, ""}, invalid},
    };
    for (const auto& c : cases) {
        auto value = auth::read_service_json(c.reply, auth::msg::kLabelXbox);
        if (c.text) {
            ASSERT_FALSE(value) << c.reply.body;
            EXPECT_EQ(value.error().message, *c.text);
        } else {
            ASSERT_TRUE(value) << c.reply.body;
            EXPECT_EQ(*value, nlohmann::json::parse(c.reply.body));
        }
    }
    EXPECT_FALSE(auth::service_json_rule().read_body(404));
    EXPECT_TRUE(auth::service_json_rule().read_body(204));
}

}  // namespace
