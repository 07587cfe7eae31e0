#include "content/game_manifest.hpp"

#include "content/messages.hpp"
#include "core/http_client.hpp"
#include "core/runtime.hpp"

namespace content {

namespace http = core::http;

using bridge::json;
using core::http::HttpTransport;

namespace {

constexpr long kTimeoutSeconds = 20;
constexpr long kMaxRedirects = 10;

// The whole body in memory; the timeout is its only bound.
class WholeBody final : public http::BodyReceiver {
public:
    Result<void> on_head(const http::ResponseHead& head) override
    {
        if (head.status >= 400)
            return fail(msg::kManifestStatus);
        return ok();
    }
    Result<void> on_chunk(std::string_view chunk) override
    {
        m_body.append(chunk);
        return ok();
    }
    const std::string& body() const { return m_body; }

private:
    std::string m_body;
};

Result<json> fetch_manifest(const HttpTransport& transport)
{
    auto client = http::Client::build(
        http::Settings{.timeout_seconds = kTimeoutSeconds, .follow_redirects = true, .max_redirects = kMaxRedirects}, transport);
    if (!client)
        return client.error();
    auto url = http::Url::parse(kGameManifestUrl);
    if (!url)
        return url.error();
    WholeBody body;
    const auto outcome = client->get(*url, body);
    if (!outcome.ok()) {
        switch (outcome.failure().stage) {
        case http::FailureStage::before_reply: return fail(msg::kManifestUnreachable);
        case http::FailureStage::body: return fail(msg::kManifestInvalid);
        case http::FailureStage::receiver: return fail(outcome.failure().text);
        }
    }
    json value = json::parse(body.body(), nullptr, false);
    if (value.is_discarded())
        return fail(msg::kManifestInvalid);
    return value;
}

}  // namespace

asio::awaitable<bridge::CommandResult> get_game_manifest(bridge::AsyncCall call)
{
    auto manifest = co_await core::run_blocking([&transport = call.app.transport()] { return fetch_manifest(transport); });
    if (!manifest)
        co_return std::move(manifest).error();
    co_return bridge::json_reply(*manifest);
}

}  // namespace content
