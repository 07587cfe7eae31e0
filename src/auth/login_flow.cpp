#include "auth/login_flow.hpp"

#include "auth/account.hpp"
#include "auth/configuration.hpp"
#include "auth/messages.hpp"
#include "auth/minecraft_chain.hpp"
#include "auth/service_client.hpp"
#include "core/base64.hpp"
#include "core/build_settings.hpp"
#include "core/form.hpp"
#include "core/http_reply.hpp"
#include "core/runtime.hpp"
#include "core/utf8.hpp"
#include "core/uuid.hpp"
#include "platform/descriptors.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/read.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <array>

namespace auth {

namespace http = core::http;
using namespace asio::experimental::awaitable_operators;
using namespace std::chrono_literals;

namespace {

// Each operation yields an (error, values) tuple instead of throwing, so the races against timers
// below can inspect the outcome.
constexpr auto kTuple = asio::experimental::as_tuple(asio::use_awaitable);
// Reading stops once the head reaches this size, even without a blank line. It can overshoot by up
// to one piece: at 8,000 bytes, one more 1,024-byte read gives 9,024 before the loop breaks.
constexpr std::size_t kHeadLimit = 8192;
constexpr std::size_t kReadPiece = 1024;
// The accept waits at most one second at a time, so the loop rechecks the generation and the
// deadline at least about once a second.
constexpr auto kAcceptWait = 1s;
constexpr auto kReadLimit = 3s;
constexpr auto kWriteLimit = 2s;

bool same_secret(std::string_view a, std::string_view b)
{
    // CRYPTO_memcmp's time does not depend on where the bytes differ. Only the length comparison
    // is made in the ordinary way.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The value of the one pair called `name`; none for no pair or several.
std::optional<std::string> single_query_value(const core::FormPairs& pairs, std::string_view name)
{
    // A repeated name yields none even when both values match, so "state=x&state=x" fails the
    // state check.
    std::optional<std::string> found;
    for (const auto& [key, value] : pairs) {
        if (key != name)
            continue;
        if (found)
            return std::nullopt;
        found = value;
    }
    return found;
}

asio::awaitable<std::optional<std::string>> read_callback_request(asio::ip::tcp::socket& socket)
{
    asio::steady_timer limit(socket.get_executor(), kReadLimit);
    std::string head;
    std::array<char, kReadPiece> piece{};
    for (;;) {
        // One 3-second timer covers the whole head, not each read. Index 1 means the timer
        // finished first.
        auto read = co_await (socket.async_read_some(asio::buffer(piece), kTuple) || limit.async_wait(kTuple));
        if (read.index() == 1)
            co_return std::nullopt;
        const auto [error, count] = std::get<0>(read);
        // End of stream ends the read, and the bytes gathered so far are still parsed.
        if (error == asio::error::eof)
            break;
        if (error)
            co_return std::nullopt;
        head.append(piece.data(), count);
        if (head.find("\r\n\r\n") != std::string::npos || head.size() >= kHeadLimit)
            break;
    }
    co_return request_target(head);
}

asio::awaitable<void> write_callback_reply(asio::ip::tcp::socket& socket, CallbackOutcome::Kind kind)
{
    const std::string reply = callback_reply(kind);
    asio::steady_timer limit(socket.get_executor(), kWriteLimit);
    (void)co_await (asio::async_write(socket, asio::buffer(reply), kTuple) || limit.async_wait(kTuple));
    asio::error_code ignored;
    socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    socket.close(ignored);
}

Result<std::shared_ptr<PendingLogin>> prepare_login(const asio::any_io_executor& executor, const std::string& client_id,
                                                    std::uint64_t generation, std::string& address)
{
    asio::ip::tcp::acceptor listener(executor);
    asio::error_code error;
    const asio::ip::tcp::endpoint loopback(asio::ip::make_address_v4("127.0.0.1"), 0);
    listener.open(loopback.protocol(), error);
    if (!error && !platform::set_close_on_exec(listener.native_handle()))
        error = asio::error::bad_descriptor;
    if (!error)
        listener.bind(loopback, error);
    if (!error)
        listener.listen(asio::socket_base::max_listen_connections, error);
    if (error)
        return fail(msg::kListenerFailed);
    // The chosen port is only known after bind, so the redirect address is built from the endpoint
    // read back here.
    const auto local = listener.local_endpoint(error);
    if (error)
        return fail(msg::kLoginNotPrepared);

    // The redirect names "localhost" while the listener is bound to 127.0.0.1.
    const std::string redirect_uri = "http://localhost:" + std::to_string(local.port()) + "/callback";
    const auto state = core::random_uuid_v4();
    const auto first = core::random_uuid_v4();
    const auto second = core::random_uuid_v4();
    if (!state || !first || !second)
        return fail(msg::kLoginNotPrepared);
    // The verifier joins the simple_lower texts of two separate random UUIDs. If any of the three
    // random values fails, nothing is opened or stored.
    const std::string code_verifier = core::simple_lower(*first) + core::simple_lower(*second);
    auto url = authorize_url(client_id, redirect_uri, core::hyphenated_lower(*state), code_verifier);
    if (!url)
        return std::move(url).error();
    address = std::move(*url);
    // The deadline stays empty here. begin_microsoft_login sets it only when the login enters the
    // slot, so browser start-up time does not count against it.
    return std::make_shared<PendingLogin>(PendingLogin{
        std::move(listener), client_id, code_verifier, core::hyphenated_lower(*state), redirect_uri, {}, generation});
}

// The code for the tokens: access token and refresh token.
asio::awaitable<Result<std::pair<std::string, std::string>>> exchange_authorization_code(http::Client& client,
                                                                                         const PendingLogin& pending,
                                                                                         const std::string& code)
{
    // named: g++ 12 destroys a class temporary inside a co_await expression twice
    core::FormPairs form{
        {"grant_type", "authorization_code"},   {"client_id", pending.client_id},         {"code", code},
        {"redirect_uri", pending.redirect_uri}, {"code_verifier", pending.code_verifier}, {"scope", kTokenScope}};
    auto value = co_await post_token_form(client, std::move(form), msg::kMicrosoftUnreachable, msg::kLabelMicrosoft);
    if (!value)
        co_return std::move(value).error();
    // find is called only on an object. Any other reply, or a missing or non-string
    // "access_token", gives kNoAccessToken. The refresh token is checked separately so its absence
    // has its own message.
    const auto access = value->is_object() ? value->find("access_token") : value->end();
    if (!value->is_object() || access == value->end() || !access->is_string())
        co_return fail(msg::kNoAccessToken);
    const auto refresh = value->find("refresh_token");
    if (refresh == value->end() || !refresh->is_string())
        co_return fail(msg::kNoRefreshToken);
    co_return std::make_pair(access->get<std::string>(), refresh->get<std::string>());
}

// Takes the session lock and does the store's and the disk's work: call it on the blocking pool,
// where the lock is taken and released on one thread.
Result<void> commit_sign_in(AuthState& state, bridge::App& app, const std::string& client_id, std::uint64_t generation,
                            const std::string& refresh_token, const MinecraftSession& session)
{
    // This early check avoids waiting for the session lock when the sign-in is already cancelled.
    // lock_session_if_current checks again once the lock is held.
    if (state.login_generation.load() != generation)
        return fail(msg::kLoginCancelled);
    auto guard = lock_session_if_current(state, generation);
    if (!guard)
        return std::move(guard).error();
    return store_session(*guard, app, client_id, refresh_token, session.access_token, session.account, msg::kStoreWriteFailed);
}

}  // namespace

std::string code_challenge(std::string_view code_verifier)
{
    // SHA-256 of the verifier's bytes, sent as the S256 challenge. The 32-byte digest becomes 43
    // unpadded base64url characters.
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(code_verifier.data()), code_verifier.size(), digest.data());
    return core::encode_base64url_unpadded(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

Result<std::string> authorize_url(const std::string& client_id, const std::string& redirect_uri, const std::string& state,
                                  const std::string& code_verifier)
{
    auto base = http::Url::parse(std::string(core::build::kMicrosoftOAuthBase) + "/authorize");
    if (!base)
        return fail(msg::kPreparationFailed);
    return base->text() + "?" +
           core::form_urlencode({{"client_id", client_id},
                                 {"response_type", "code"},
                                 {"response_mode", "query"},
                                 {"redirect_uri", redirect_uri},
                                 {"scope", kTokenScope},
                                 {"state", state},
                                 {"code_challenge", code_challenge(code_verifier)},
                                 {"code_challenge_method", "S256"},
                                 {"prompt", "select_account"}});
}

CallbackOutcome parse_callback_target(std::string_view target, std::string_view expected_state)
{
    // Only origin-form targets are accepted. A leading "//" would make the prefixed URL read the
    // rest as a host.
    if (target.empty() || target.front() != '/' || target.starts_with("//"))
        return {};
    auto url = http::Url::parse("http://localhost" + std::string(target));
    if (!url || url->path() != "/callback")
        return {};
    const auto pairs = core::form_urldecode(url->query().value_or(""));
    const auto state = single_query_value(pairs, "state");
    // A wrong or repeated state makes the request invalid: it gets a 400 and the wait goes on for
    // the real callback.
    if (!state || !same_secret(*state, expected_state))
        return {};
    // An "error" pair wins over a code, so a request carrying both counts as denied.
    if (single_query_value(pairs, "error"))
        return {CallbackOutcome::Kind::denied, {}};
    // An empty or repeated code counts as invalid, not as a code.
    if (auto code = single_query_value(pairs, "code"); code && !code->empty())
        return {CallbackOutcome::Kind::code, std::move(*code)};
    return {};
}

std::string callback_reply(CallbackOutcome::Kind kind)
{
    const bool invalid = kind == CallbackOutcome::Kind::invalid;
    // A code gets the arrival page, an invalid request the plain text with a 400, and a denial the
    // cancellation page.
    const std::string_view body = kind == CallbackOutcome::Kind::code ? msg::kPageArrived
                                  : invalid                           ? msg::kTextNotOurs
                                                                      : msg::kPageCancelled;
    std::string reply = invalid ? "HTTP/1.1 400 Bad Request\r\n" : "HTTP/1.1 200 OK\r\n";
    reply += "Content-Type: text/html; charset=utf-8\r\n";
    reply += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    reply += "Cache-Control: no-store\r\n";
    reply += "Referrer-Policy: no-referrer\r\n";
    reply += "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'\r\n";
    reply += "Connection: close\r\n\r\n";
    reply += body;
    return reply;
}

std::optional<std::string> request_target(std::string_view head)
{
    // Non-UTF-8 or empty input yields none before any splitting.
    if (head.empty() || !core::is_valid_utf8(head))
        return std::nullopt;
    // Only the first line counts; a trailing CR from CRLF is removed so it does not stick to the
    // last word.
    std::string_view line = head.substr(0, head.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // words split at runs of white space
    std::vector<std::string_view> words;
    std::size_t at = 0;
    // At most three words are taken and the rest of the line is ignored, so "GET /callback?x
    // HTTP/1.1 extra" is still accepted.
    while (words.size() < 3) {
        at = line.find_first_not_of(" \t\r\f\v", at);
        if (at == std::string_view::npos)
            break;
        // find_first_of returns npos for the last word; min turns that into the line's end.
        const std::size_t end = std::min(line.find_first_of(" \t\r\f\v", at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    // The method and version must match exactly and case-sensitively, so "get" or "HTTP/1.0" is
    // refused.
    if (words.size() < 3 || words[0] != "GET" || words[2] != "HTTP/1.1")
        return std::nullopt;
    return std::string(words[1]);
}

asio::awaitable<Result<std::string>> wait_for_callback(PendingLogin& pending, AuthState& state)
{
    const auto executor = co_await asio::this_coro::executor;
    for (;;) {
        // Rechecked on every pass, so a cancel or expiry ends the wait within about one accept
        // period.
        if (state.login_generation.load() != pending.generation)
            co_return fail(msg::kLoginCancelled);
        if (state.clock() >= pending.deadline)
            co_return fail(msg::kLoginExpired);
        asio::ip::tcp::socket socket(executor);
        asio::steady_timer wait(executor, kAcceptWait);
        auto accepted = co_await (pending.listener.async_accept(socket, kTuple) || wait.async_wait(kTuple));
        // The timer won, meaning no connection this second: back to the generation and deadline
        // checks.
        if (accepted.index() == 1)
            continue;
        // An accept error ends the wait for good rather than retrying.
        if (std::get<0>(std::get<0>(accepted)))
            co_return fail(msg::kNoCallback);
        (void)platform::set_close_on_exec(socket.native_handle());
        // A request that is not the expected callback still gets its reply, then the loop accepts
        // the next connection.
        const auto target = co_await read_callback_request(socket);
        const CallbackOutcome outcome = target ? parse_callback_target(*target, pending.state) : CallbackOutcome{};
        co_await write_callback_reply(socket, outcome.kind);
        if (outcome.kind == CallbackOutcome::Kind::code)
            co_return outcome.code;
        if (outcome.kind == CallbackOutcome::Kind::denied)
            co_return fail(msg::kLoginDenied);
    }
}

asio::awaitable<bridge::CommandResult> begin_microsoft_login(bridge::AsyncCall call)
{
    AuthState& state = call.shared.auth;
    bridge::App& app = call.app;
    // The client ID is read on the blocking pool because it touches the disk.
    auto client_id = co_await core::run_blocking([&app]() -> Result<std::string> {
        auto id = client_id_in_use(app.files());
        if (!id)
            return fail(msg::kNotConfigured);
        return std::move(*id);
    });
    if (!client_id)
        co_return std::move(client_id).error();
    // the session lock waits for a sign-out's store work, so the pool takes it
    auto generation = co_await core::run_blocking([&state]() -> Result<std::uint64_t> {
        // Returns the new generation: a counter at 4 becomes 5, and 5 is what this login carries.
        auto session = state.minecraft_token.lock(msg::kSessionBusy);
        if (!session)
            return std::move(session).error();
        return state.login_generation.fetch_add(1) + 1;
    });
    if (!generation)
        co_return std::move(generation).error();
    std::string address;
    auto pending = prepare_login(co_await asio::this_coro::executor, *client_id, *generation, address);
    if (!pending)
        co_return std::move(pending).error();
    // The browser opens before the login is stored. If that fails, the pending login and its
    // listener are destroyed on return.
    if (auto opened = co_await core::run_blocking([&app, &address] { return app.desktop().open_url(address); }); !opened)
        co_return fail(msg::kBrowserNotOpened);
    std::shared_ptr<PendingLogin> replaced;
    {
        auto slot = login_lock_busy(state.pending_login.lock(msg::kLoginBusy));
        if (!slot)
            co_return std::move(slot).error();
        // A cancel or a newer begin may have raised the generation since it was taken; checking
        // under the slot lock keeps a stale login out of the slot.
        if (state.login_generation.load() != *generation)
            co_return fail(msg::kLoginCancelled);
        (*pending)->deadline = state.clock() + std::chrono::seconds(kLoginLifetimeSeconds);
        // replaced keeps the previous login alive until after the slot lock is released, and its
        // listener closes at the end of this scope.
        replaced = std::exchange(**slot, std::move(*pending));
    }
    co_return bridge::Reply{"{\"expiresIn\":" + std::to_string(kLoginLifetimeSeconds) + "}"};
}

asio::awaitable<bridge::CommandResult> complete_microsoft_login(bridge::AsyncCall call)
{
    AuthState& state = call.shared.auth;
    // Held until the coroutine ends, so a second complete waits for this one and then finds the
    // slot empty unless a new begin refilled it.
    auto sign_in = co_await state.sign_in_lock.lock();
    std::shared_ptr<PendingLogin> pending;
    {
        auto slot = state.pending_login.lock(msg::kLoginBusy);
        if (!slot)
            co_return std::move(slot).error();
        // Taking the login out of the slot makes it this call's alone; a begin arriving later
        // cannot destroy it under the wait.
        pending = std::exchange(**slot, nullptr);
    }
    if (!pending)
        co_return fail(msg::kNoLoginPending);
    auto code = co_await wait_for_callback(*pending, state);
    if (!code)
        co_return std::move(code).error();
    // Rechecked after the callback, since a cancel may have come while the browser was open.
    if (state.login_generation.load() != pending->generation)
        co_return fail(msg::kLoginCancelled);
    bridge::App& app = call.app;
    auto client = co_await core::run_blocking([&app] { return auth_http_client(app.transport()); });
    if (!client)
        co_return std::move(client).error();
    auto tokens = co_await exchange_authorization_code(*client, *pending, *code);
    if (!tokens)
        co_return std::move(tokens).error();
    auto session = co_await sign_in_minecraft(*client, tokens->first);
    if (!session)
        co_return std::move(session).error();
    // The commit runs on the pool, where its session lock is taken and released on one thread.
    if (auto committed = co_await core::run_blocking(
            [&] { return commit_sign_in(state, app, pending->client_id, pending->generation, tokens->second, *session); });
        !committed)
        co_return std::move(committed).error();
    co_return account_reply(session->account);
}

asio::awaitable<bridge::CommandResult> cancel_microsoft_login(bridge::AsyncCall call)
{
    AuthState& state = call.shared.auth;
    // a commit holds the session lock across its write to the store, which may wait for an
    // unlock: the pool takes the lock
    auto cancelled = co_await core::run_blocking([&state]() -> bridge::CommandResult {
        // Waits for any commit holding the session lock. If the cancel gets the lock first, the
        // raised generation makes that commit fail. If the commit gets it first, its sign-in
        // completes and only the slot is cleared here.
        auto session = state.minecraft_token.lock(msg::kSessionBusy);
        if (!session)
            return std::move(session).error();
        if (auto cleared = clear_pending_login(state); !cleared)
            return std::move(cleared).error();
        return bridge::null_reply();
    });
    co_return cancelled;
}

}  // namespace auth
