#include "discord/presence_worker.hpp"

#include "core/build_settings.hpp"
#include "core/uuid.hpp"
#include "platform/local_socket.hpp"
#include "platform/process_info.hpp"

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <random>
#include <variant>

namespace discord {

namespace {

using json = nlohmann::json;
using namespace asio::experimental::awaitable_operators;

constexpr const char* kTimedOut = "timed out";
constexpr const char* kPermissionDenied = "permission denied";
constexpr const char* kConnectionAborted = "connection aborted";

template <typename T>
asio::awaitable<Result<T>> within(std::chrono::steady_clock::duration limit, asio::awaitable<Result<T>> work)
{
    asio::steady_timer deadline(co_await asio::this_coro::executor, limit);
    auto first = co_await (std::move(work) || deadline.async_wait(asio::use_awaitable));
    if (first.index() == 1)
        co_return fail(kTimedOut);
    co_return std::get<0>(std::move(first));
}

std::optional<std::string> text_member(const json& document, const char* key)
{
    if (!document.is_object())
        return std::nullopt;
    const auto found = document.find(key);
    if (found == document.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// The next op-1 document; pings are answered on the way, an ERROR event or another op ends it.
asio::awaitable<Result<json>> next_document(IpcPipe& pipe)
{
    for (;;) {
        auto frame = co_await read_frame(pipe);
        if (!frame)
            co_return frame.error();
        if (frame->op == kOpPing) {
            if (auto pong = co_await write_frame(pipe, kOpPong, std::move(frame->body)); !pong)
                co_return pong.error();
            continue;
        }
        if (frame->op != kOpFrame)
            co_return fail(kConnectionAborted);
        json document = json::parse(frame->body, nullptr, false);
        if (document.is_discarded())
            co_return fail(kInvalidData);
        if (text_member(document, "evt") == "ERROR")
            co_return fail(kPermissionDenied);
        co_return document;
    }
}

asio::awaitable<Result<void>> await_acknowledgement(IpcPipe& pipe, std::string nonce)
{
    for (;;) {
        auto document = co_await next_document(pipe);
        if (!document)
            co_return document.error();
        if (text_member(*document, "nonce") == nonce && text_member(*document, "cmd") == "SET_ACTIVITY")
            co_return ok();
    }
}

asio::awaitable<void> clear_activity(IpcPipe& pipe, std::int64_t start_time)
{
    // Given up after 500 ms; whatever happens, the pipe is closed next.
    (void)co_await within(kClearingWrite,
                          write_json_frame(pipe, kOpFrame, set_activity_request(random_nonce(), start_time, false)));
}

}  // namespace

std::int64_t presence_start_time()
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                             .count();
    return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

std::string random_nonce()
{
    auto uuid = core::random_uuid_v4();
    if (!uuid) {
        // a nonce needs no secrecy: without the secure source a request still gets one
        core::Uuid bytes{};
        std::random_device device;
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(device());
        uuid = core::as_uuid_v4(bytes);
    }
    return core::hyphenated_lower(*uuid);
}

json handshake_document() { return json{{"client_id", core::build::kDiscordApplicationId}, {"v", 1}}; }

json set_activity_request(const std::string& nonce, std::int64_t start_time, bool enabled)
{
    json activity = nullptr;
    if (enabled) {
        activity = json{
            {"buttons", json::array({json{{"label", kButtonLabel}, {"url", core::build::kDownloadPage}}})},
            {"details", kDetails},
            {"state", kState},
            {"timestamps", json{{"start", start_time}}},
            {"type", 0},
        };
    }
    return json{
        {"args", json{{"activity", std::move(activity)}, {"pid", platform::current_process_id()}}},
        {"cmd", "SET_ACTIVITY"},
        {"nonce", nonce},
    };
}

std::optional<IpcPipe> open_ipc_pipe(const asio::any_io_executor& executor)
{
    for (const auto& folder : platform::ipc_socket_folders()) {
        for (int digit = 0; digit <= 9; ++digit) {
            auto descriptor = platform::connect_own_socket(folder / ("discord-ipc-" + std::to_string(digit)));
            if (!descriptor)
                continue;
            IpcPipe pipe(executor);
            std::error_code error;
            pipe.assign(asio::local::stream_protocol(), *descriptor, error);
            if (error) {
                platform::close_socket(*descriptor);
                continue;
            }
            return pipe;
        }
    }
    return std::nullopt;
}

asio::awaitable<CommandError> run_presence_session(IpcPipe& pipe, ConnectedFlag connected, std::int64_t start_time)
{
    if (auto sent = co_await write_json_frame(pipe, kOpHandshake, handshake_document()); !sent)
        co_return sent.error();

    auto ready = co_await within(kReplyWait, read_frame(pipe));
    if (!ready)
        co_return ready.error();
    if (ready->op != kOpFrame)
        co_return fail(kInvalidData);
    const json ready_document = json::parse(ready->body, nullptr, false);
    if (ready_document.is_discarded() || text_member(ready_document, "evt") != "READY")
        co_return fail(kInvalidData);

    const std::string nonce = random_nonce();
    if (auto sent = co_await write_json_frame(pipe, kOpFrame, set_activity_request(nonce, start_time, true)); !sent)
        co_return sent.error();
    if (auto acknowledged = co_await within(kReplyWait, await_acknowledgement(pipe, nonce)); !acknowledged)
        co_return acknowledged.error();

    connected->store(true);
    for (;;) {
        auto document = co_await next_document(pipe);
        if (!document)
            co_return document.error();
    }
}

asio::awaitable<void> run_presence_worker(core::WatchReceiver<bool> receiver, ConnectedFlag connected)
{
    const std::int64_t start_time = presence_start_time();
    const auto executor = co_await asio::this_coro::executor;
    for (;;) {
        connected->store(false);
        if (!receiver.borrow_and_update()) {
            if (!co_await receiver.changed())
                co_return;
            continue;
        }
        if (auto pipe = open_ipc_pipe(executor)) {
            // A change of the switch drops the session at whatever it awaits.
            (void)co_await (run_presence_session(*pipe, connected, start_time) || receiver.changed());
            connected->store(false);
            co_await clear_activity(*pipe, start_time);
            std::error_code ignored;
            pipe->close(ignored);
        }
        // Changes made up to this read count as seen: a quick off and on during the session or
        // its clearing still gets the full pause before the next connection.
        if (!receiver.borrow_and_update())
            continue;
        asio::steady_timer pause(executor, kRetryPause);
        auto woke = co_await (pause.async_wait(asio::use_awaitable) || receiver.changed());
        if (woke.index() == 1 && !std::get<1>(woke))
            co_return;
    }
}

}  // namespace discord
