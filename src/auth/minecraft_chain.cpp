/*
 * Turns a Microsoft access token into a Minecraft session with four service requests in a fixed
 * order, followed by an optional skin download. Each step passes a token from the previous reply
 * to the next one: the Xbox user Token goes into the XSTS body, the XSTS Token and user hash form
 * the identity token for the login, and the Minecraft access_token becomes the bearer header for
 * the profile request. All requests go through ask_service on one client, and the first failure
 * ends the chain with a text from messages.hpp. A skin is downloaded only from the configured
 * texture host, and only a PNG body is kept.
 */
#include "auth/minecraft_chain.hpp"

#include "auth/messages.hpp"
#include "auth/service_client.hpp"
#include "core/base64.hpp"
#include "core/build_settings.hpp"
#include "core/http_reply.hpp"
#include "core/json_members.hpp"

#include <chrono>

namespace auth {

namespace http = core::http;
using ordered_json = nlohmann::ordered_json;

namespace {

// 1048576 bytes is 1024 × 1024. According to the default case in fetch_skin_data_url, a larger
// skin is dropped without an error.
constexpr std::size_t kSkinCap = 1048576;
constexpr const char* kJsonType = "Content-Type: application/json";

using core::json_member;

std::optional<std::string> text_member(const json* value, const char* key) { return core::json_text(value, key); }

// The JSON of a body that was read whole, else null.
json body_json(const http::Gathered& reply)
{
    json value = whole_body_json(reply);
    // A parse failure becomes JSON null, so minecraft_login_error sees a non-object and decides
    // from the status alone.
    return value.is_discarded() ? json(nullptr) : value;
}

// Chooses the text for a refused XSTS reply from its XErr member. Only two values have their own
// text, and only when XErr is stored as an unsigned number. A signed, floating or missing XErr
// falls through to the general refusal.
std::string xsts_refusal(const json& body)
{
    const json* code = json_member(&body, "XErr");
    if (code && code->is_number_unsigned()) {
        const auto value = code->get<std::uint64_t>();
        if (value == 2148916238u)
            return msg::kFamilyApproval;
        if (value == 2148916233u)
            return std::string(msg::kNoXboxProfile) + core::build::kXboxWebsiteHost + msg::kNoXboxProfileEnd;
    }
    return msg::kXstsRefused;
}

// data_url stays empty when there is no skin, the host is another one, or the body is not a PNG.
// model is "slim" only when variant is exactly "SLIM".
struct Skin {
    std::optional<std::string> data_url;
    std::string model = "default";
};

// Returns a Skin with default values when there is no skins array, no url, a foreign or empty
// host, or a reply that is not complete. It fails only for an unparsable url, no reply, or a read
// failure.
asio::awaitable<Result<Skin>> fetch_skin_data_url(http::Client& client, const json& profile)
{
    Skin skin;
    const json* chosen = pick_active_skin(json_member(&profile, "skins"));
    if (!chosen)
        co_return skin;
    // A missing variant compares unequal to the engaged optional, so model stays "default". The
    // match is case-sensitive.
    if (text_member(chosen, "variant") == std::optional<std::string>("SLIM"))
        skin.model = "slim";
    const auto address = text_member(chosen, "url");
    if (!address)
        co_return skin;
    auto url = http::Url::parse(*address);
    if (!url)
        co_return fail(msg::kBadSkinAddress);
    // Restricts the download to the texture host from the build settings. Any other host skips the
    // skin without an error.
    if (url->host().empty() || url->host() != core::build::kMinecraftTextureHost)
        co_return skin;
    (void)url->set_scheme("https");
    http::Request request;
    // The request holds a pointer to url, so url has to live until gather_async completes.
    request.url = &*url;
    const auto gathered = co_await http::gather_async(client, std::move(request), http::GatherRule{http::is_success, kSkinCap});
    if (!gathered)
        co_return gathered.error();
    const http::Gathered& reply = *gathered;
    switch (reply.end) {
    case http::Gathered::End::no_reply: co_return fail(msg::kSkinNotLoaded);
    case http::Gathered::End::read_failed: co_return fail(msg::kSkinNotRead);
    case http::Gathered::End::complete: break;
    default: co_return skin;  // another status, or too large
    }
    // Compares the body with the 8-byte PNG file signature. Any other body leaves data_url empty
    // and still succeeds.
    if (reply.body.starts_with(std::string_view("\x89PNG\r\n\x1A\n", 8)))
        skin.data_url = "data:image/png;base64," + core::encode_base64(reply.body);
    co_return skin;
}

}  // namespace

const json* pick_active_skin(const json* skins)
{
    if (!skins || !skins->is_array() || skins->empty())
        return nullptr;
    for (const auto& skin : *skins)
        if (text_member(&skin, "state") == std::optional<std::string>("ACTIVE"))
            return &skin;
    // Falls back to the first element even when its state is not ACTIVE or is missing.
    return &skins->front();
}

// ordered_json keeps insertion order, so the output starts with Properties, then RelyingParty,
// then TokenType. The Microsoft token is sent behind a "d=" prefix as RpsTicket.
std::string xbox_user_body(const std::string& microsoft_token)
{
    ordered_json body;
    body["Properties"]["AuthMethod"] = "RPS";
    body["Properties"]["RpsTicket"] = "d=" + microsoft_token;
    body["Properties"]["SiteName"] = core::build::kXboxSiteName;
    body["RelyingParty"] = core::build::kXboxRelyingParty;
    body["TokenType"] = "JWT";
    // dump(-1) gives compact output with no indentation. error_handler_t::replace puts U+FFFD in
    // place of invalid UTF-8 in a token instead of throwing.
    return body.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string xsts_body(const std::string& user_token)
{
    ordered_json body;
    body["Properties"]["SandboxId"] = "RETAIL";
    // UserTokens is a one-element array that holds the Xbox user token from step 1.
    body["Properties"]["UserTokens"] = ordered_json::array({user_token});
    body["RelyingParty"] = core::build::kMinecraftRelyingParty;
    body["TokenType"] = "JWT";
    return body.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string minecraft_login_body(const std::string& user_hash, const std::string& xsts_token)
{
    ordered_json body;
    // Example: user hash "abc" and XSTS token "t" give the identity token "XBL3.0 x=abc;t".
    body["identityToken"] = "XBL3.0 x=" + user_hash + ";" + xsts_token;
    return body.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::uint64_t seconds_since_epoch()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // Clamps a clock set before 1970 to 0 rather than wrapping a negative count into a huge
    // unsigned value.
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

asio::awaitable<Result<MinecraftSession>> sign_in_minecraft(http::Client& client, std::string microsoft_token)
{
    constexpr auto kPost = http::Request::Method::post;

    // 1. Xbox Live user authentication
    ServiceStep user_step{kPost,
                          core::build::kXboxUserAuthUrl,
                          {kJsonType},
                          xbox_user_body(microsoft_token),
                          service_json_rule(),
                          msg::kXboxUnreachable};
    // Step 1 uses service_json_rule, so read_service_json turns a non-success status into the
    // Xbox-labelled status text.
    const auto user = co_await ask_service(client, std::move(user_step));
    if (!user)
        co_return user.error();
    auto user_json = read_service_json(*user, msg::kLabelXbox);
    if (!user_json)
        co_return std::move(user_json).error();
    const auto user_token = text_member(&*user_json, "Token");
    if (!user_token)
        co_return fail(msg::kNoXboxToken);

    // 2. XSTS, its body read whatever the status
    ServiceStep xsts_step{kPost, core::build::kXstsAuthorizeUrl, {kJsonType}, xsts_body(*user_token), {}, msg::kXstsUnreachable};
    const auto xsts = co_await ask_service(client, std::move(xsts_step));
    if (!xsts)
        co_return xsts.error();
    // The XSTS body has to parse even on failure, because xsts_refusal reads XErr from it. An
    // unparsable body is reported as kXstsInvalid before the status is checked.
    const json xsts_json = whole_body_json(*xsts);
    if (xsts_json.is_discarded())
        co_return fail(msg::kXstsInvalid);
    if (!http::is_success(xsts->status))
        co_return fail(xsts_refusal(xsts_json));
    const auto xsts_token = text_member(&xsts_json, "Token");
    if (!xsts_token)
        co_return fail(msg::kNoXstsToken);
    const json* xui = json_member(json_member(&xsts_json, "DisplayClaims"), "xui");
    // The user hash is uhs of the first element of DisplayClaims.xui. An xui that is not an array
    // or is empty gives kNoUserHash.
    const auto user_hash = xui && xui->is_array() && !xui->empty() ? text_member(&xui->front(), "uhs") : std::nullopt;
    if (!user_hash)
        co_return fail(msg::kNoUserHash);

    // 3. Minecraft services login
    ServiceStep login_step{kPost, core::build::kMinecraftLoginUrl, {kJsonType}, minecraft_login_body(*user_hash, *xsts_token),
                           {},    msg::kMinecraftUnreachable};
    const auto login = co_await ask_service(client, std::move(login_step));
    if (!login)
        co_return login.error();
    // The login body never fails the step by itself: a bad body becomes null and the error text
    // falls back on the status.
    const json login_json = body_json(*login);
    if (!http::is_success(login->status))
        co_return fail(minecraft_login_error(static_cast<std::uint16_t>(login->status), login_json));
    const auto access_token = text_member(&login_json, "access_token");
    if (!access_token)
        co_return fail(msg::kNoMinecraftSession);

    // 4. the profile, with the Minecraft token
    ServiceStep profile_step{
        http::Request::Method::get, core::build::kMinecraftProfileUrl, {"Authorization: Bearer " + *access_token}, {},
        service_json_rule(),        msg::kProfileUnreachable};
    const auto profile = co_await ask_service(client, std::move(profile_step));
    if (!profile)
        co_return profile.error();
    // 404 is checked before read_service_json so that a missing Java Edition profile gets its own
    // text instead of the generic status text.
    if (profile->status == 404)
        co_return fail(msg::kNoJavaProfile);
    auto profile_json = read_service_json(*profile, msg::kLabelProfile);
    if (!profile_json)
        co_return std::move(profile_json).error();
    const auto id = text_member(&*profile_json, "id");
    if (!id)
        co_return fail(msg::kNoPlayerId);
    const auto name = text_member(&*profile_json, "name");
    if (!name)
        co_return fail(msg::kNoPlayerName);

    // 5. the skin, without the bearer header
    auto skin = co_await fetch_skin_data_url(client, *profile_json);
    if (!skin)
        co_return std::move(skin).error();

    // The Account gets the profile id and name, the skin data URL and model, and the sign-in time
    // in seconds. The Minecraft access token is kept next to it.
    co_return MinecraftSession{Account{*id, *name, std::move(skin->data_url), skin->model, seconds_since_epoch()}, *access_token};
}

}  // namespace auth
