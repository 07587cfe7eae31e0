#include "public_profile/lookup.hpp"

#include "core/base64.hpp"
#include "core/build_settings.hpp"
#include "core/json_members.hpp"
#include "core/runtime.hpp"
#include "core/utf8.hpp"
#include "public_profile/messages.hpp"

#include <cstdint>

namespace public_profile {

namespace http = core::http;

namespace {

constexpr long kTimeoutSeconds = 20;

bool is_hex_id(const json& value)
{
    if (!value.is_string())
        return false;
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() != 32)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

using core::json_member;

std::uint32_t big_endian(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// GET; `not_found` gets its text for 404 and 204 before the body rule applies.
asio::awaitable<Result<std::string>> fetch(http::Client& client, const http::Url& url, std::size_t cap, const char* no_reply,
                                           const char* not_found = nullptr)
{
    http::Request request;
    request.url = &url;
    const auto reply = co_await http::gather_async(client, std::move(request), http::GatherRule{http::is_success, cap});
    if (!reply)
        co_return reply.error();
    if (reply->end == http::Gathered::End::no_reply)
        co_return fail(no_reply);
    if (not_found && (reply->status == 404 || reply->status == 204))
        co_return fail(not_found);
    co_return read_capped_body(*reply);
}

// GET of a JSON reply at `address`; `no_reply` also stands for an address that is none.
asio::awaitable<Result<json>> fetch_json(http::Client& client, std::string address, std::size_t cap, const char* no_reply,
                                         const char* bad_reply, const char* not_found = nullptr)
{
    auto url = http::Url::parse(address);
    if (!url)
        co_return fail(no_reply);
    auto body = co_await fetch(client, *url, cap, no_reply, not_found);
    if (!body)
        co_return std::move(body).error();
    json value = json::parse(*body, nullptr, false);
    if (value.is_discarded())
        co_return fail(bad_reply);
    co_return value;
}

}  // namespace

bool is_valid_player_name(std::string_view name)
{
    if (name.size() < 3 || name.size() > 16)
        return false;
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

Result<std::string> read_capped_body(const http::Gathered& reply)
{
    if (!http::is_success(reply.status))
        return fail(msg::kUnreachable);
    switch (reply.end) {
    case http::Gathered::End::complete: return reply.body;
    case http::Gathered::End::over_cap: return fail(msg::kTooLarge);
    default: return fail(msg::kUnreadable);
    }
}

Result<http::Url> validate_skin_url(std::string_view text)
{
    auto url = http::Url::parse(text);
    if (!url)
        return fail(msg::kBadSkinAddress);
    const std::string scheme = url->scheme();
    const std::string path = url->path();
    const bool accepted = (scheme == "https" || scheme == "http") && url->host() == core::build::kMinecraftTextureHost &&
                          url->user().empty() && !url->has_password() && !url->has_port() && path.starts_with("/texture/") &&
                          !url->has_query();
    if (!accepted)
        return fail(msg::kUnknownSkinSource);
    if (!url->set_scheme("https"))
        return fail(msg::kBadSkinAddress);
    return url;
}

const json* find_textures_property(const json* properties)
{
    if (!properties || !properties->is_array())
        return nullptr;
    for (const auto& element : *properties) {
        const json* name = json_member(&element, "name");
        if (name && name->is_string() && name->get_ref<const std::string&>() == "textures")
            return &element;
    }
    return nullptr;
}

std::optional<std::string> property_value(const json* property)
{
    const json* value = json_member(property, "value");
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

bool check_skin_png(std::string_view bytes)
{
    if (bytes.size() < 24)
        return false;
    if (!bytes.starts_with(std::string_view("\x89PNG\r\n\x1A\n", 8)) || bytes.substr(12, 4) != "IHDR")
        return false;
    const std::uint32_t height = big_endian(bytes, 20);
    return big_endian(bytes, 16) == 64 && (height == 32 || height == 64);
}

std::string write_public_profile_json(const PublicProfile& profile)
{
    nlohmann::ordered_json record;
    record["id"] = profile.id;
    record["name"] = profile.name;
    record["skin"] = profile.skin;
    record["skinModel"] = profile.skinModel;
    return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

asio::awaitable<Result<PublicProfile>> lookup(std::string name, const http::HttpTransport& transport)
{
    const std::string trimmed(core::trim_unicode_whitespace(name));
    if (!is_valid_player_name(trimmed))
        co_return fail(msg::kBadName);
    // building the first client loads libcurl
    auto client = co_await core::run_blocking([&transport]() -> Result<http::Client> {
        auto built = http::Client::build(
            http::Settings{.user_agent = core::build::kUserAgent, .timeout_seconds = kTimeoutSeconds}, transport);
        if (!built)
            return fail(msg::kNoNetwork);
        return built;
    });
    if (!client)
        co_return std::move(client).error();

    // named: g++ 12 destroys a class temporary inside a co_await expression twice
    std::string profile_address = core::build::kMojangProfileByNameUrl + trimmed;
    auto profile_reply = co_await fetch_json(*client, std::move(profile_address), kProfileCap, msg::kProfileNotLoaded,
                                             msg::kBadProfileReply, msg::kNameNotFound);
    if (!profile_reply)
        co_return std::move(profile_reply).error();
    const json& profile = *profile_reply;
    const json* id = json_member(&profile, "id");
    if (!id || !is_hex_id(*id))
        co_return fail(msg::kNoUuid);
    const json* found_name = json_member(&profile, "name");
    if (!found_name || !found_name->is_string() || !is_valid_player_name(found_name->get_ref<const std::string&>()))
        co_return fail(msg::kNoName);
    const std::string player_id = id->get<std::string>();

    std::string session_address = core::build::kMojangSessionProfileUrl + player_id;
    auto session_reply = co_await fetch_json(*client, std::move(session_address), kSessionCap, msg::kSkinProfileNotLoaded,
                                             msg::kBadSkinReply);
    if (!session_reply)
        co_return std::move(session_reply).error();
    const json& session = *session_reply;
    const json* session_id = json_member(&session, "id");
    if (!session_id || !session_id->is_string() || session_id->get_ref<const std::string&>() != player_id)
        co_return fail(msg::kSkinIdMismatch);

    const auto value = property_value(find_textures_property(json_member(&session, "properties")));
    if (!value)
        co_return fail(msg::kNoSkin);
    auto decoded = core::decode_base64_canonical(*value);
    if (!decoded)
        co_return fail(msg::kBadSkinData);
    const json textures = json::parse(*decoded, nullptr, false);
    if (textures.is_discarded())
        co_return fail(msg::kBadSkinData);
    const json* skin = json_member(json_member(&textures, "textures"), "SKIN");
    const json* url_text = json_member(skin, "url");
    if (!url_text || !url_text->is_string())
        co_return fail(msg::kNoSkinFile);
    auto skin_url = validate_skin_url(url_text->get_ref<const std::string&>());
    if (!skin_url)
        co_return std::move(skin_url).error();

    auto png = co_await fetch(*client, *skin_url, kSkinCap, msg::kSkinNotLoaded);
    if (!png)
        co_return std::move(png).error();
    if (!check_skin_png(*png))
        co_return fail(msg::kBadSkinImage);

    const json* model = json_member(json_member(skin, "metadata"), "model");
    const bool slim = model && model->is_string() && model->get_ref<const std::string&>() == "slim";
    co_return PublicProfile{player_id, found_name->get<std::string>(), "data:image/png;base64," + core::encode_base64(*png),
                            slim ? "slim" : "default"};
}

asio::awaitable<bridge::CommandResult> lookup_public_profile(bridge::AsyncCall call)
{
    auto name = call.args.text("name");
    if (!name)
        co_return std::move(name).error();
    auto profile = co_await lookup(std::move(*name), call.app.transport());
    if (!profile)
        co_return std::move(profile).error();
    co_return bridge::Reply{write_public_profile_json(*profile)};
}

}  // namespace public_profile
