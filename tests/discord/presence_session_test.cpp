#include "core/build_settings.hpp"
#include "discord/io_helpers.hpp"
#include "discord/ipc_frame.hpp"
#include "discord/presence_worker.hpp"
#include "platform/process_info.hpp"

#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

namespace {

using discord::IpcPipe;
using nlohmann::json;

constexpr std::int64_t kStart = 1767225600;

std::string text(const Result<discord::Frame>& frame) { return frame ? frame->body : "<" + frame.error().message + ">"; }

struct SessionRun {
    std::string ended_with;
    bool connected_at_end = false;
    std::chrono::steady_clock::duration took{};
};

// The session, then the end of the launcher's side, so that the peer's last read ends too.
asio::awaitable<CommandError> session_then_close(IpcPipe* pipe, discord::ConnectedFlag connected)
{
    auto ended = co_await discord::run_presence_session(*pipe, connected, kStart);
    pipe->close();
    co_return ended;
}

// Runs a session against `script`, which plays Discord on the other end of a socket pair.
template <typename Script, typename Record>
SessionRun run_session(Script script, Record* record)
{
    asio::io_context io;
    auto pair = test_io::connected_pair(io);
    auto connected = std::make_shared<std::atomic<bool>>(false);
    asio::co_spawn(io, script(std::move(pair.far), connected, record), asio::detached);
    const auto began = std::chrono::steady_clock::now();
    auto ended = test_io::run(io, session_then_close(&pair.near, connected));
    return SessionRun{ended.message, connected->load(), std::chrono::steady_clock::now() - began};
}

std::string ready_body() { return R"({"cmd":"DISPATCH","data":{"v":1},"evt":"READY","nonce":null})"; }

std::string acknowledgement(const std::string& nonce)
{
    return json{{"cmd", "SET_ACTIVITY"}, {"evt", nullptr}, {"nonce", nonce}}.dump();
}

std::string nonce_of(const Result<discord::Frame>& request)
{
    return json::parse(text(request), nullptr, false).value("nonce", "");
}

asio::awaitable<std::string> next_line(IpcPipe& pipe)
{
    auto frame = co_await discord::read_frame(pipe);
    co_return std::to_string(frame ? frame->op : 99) + " " + text(frame);
}

struct HappyRecord {
    std::vector<std::string> seen;
    bool connected_before_ack = true;
    bool connected_after_ack = false;
};

asio::awaitable<void> happy_peer(IpcPipe pipe, discord::ConnectedFlag connected, HappyRecord* record)
{
    record->seen.push_back(co_await next_line(pipe));
    (void)co_await discord::write_frame(pipe, discord::kOpFrame, ready_body());

    auto request = co_await discord::read_frame(pipe);
    record->seen.push_back(std::to_string(request ? request->op : 99) + " " + text(request));
    const std::string nonce = nonce_of(request);
    std::string shouted = nonce;
    for (auto& c : shouted)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    // Two pings, an unrelated event and an acknowledgement of another nonce come first.
    (void)co_await discord::write_frame(pipe, discord::kOpPing, std::string(R"({"n":1})"));
    (void)co_await discord::write_frame(pipe, discord::kOpFrame, std::string(R"({"cmd":"DISPATCH","evt":"ACTIVITY_JOIN"})"));
    (void)co_await discord::write_frame(pipe, discord::kOpFrame, acknowledgement(shouted));
    (void)co_await discord::write_frame(pipe, discord::kOpPing, std::string());
    for (int i = 0; i < 2; ++i)
        record->seen.push_back(co_await next_line(pipe));
    record->connected_before_ack = connected->load();
    (void)co_await discord::write_frame(pipe, discord::kOpFrame, acknowledgement(nonce));
    // A pong after the acknowledgement shows the session went on to its connected phase.
    (void)co_await discord::write_frame(pipe, discord::kOpPing, std::string("last"));
    record->seen.push_back(co_await next_line(pipe));
    record->connected_after_ack = connected->load();
    pipe.close();
}

using Step = std::pair<std::uint32_t, std::string>;
constexpr std::uint32_t kRawBytes = ~0u;
constexpr std::uint32_t kAcknowledge = ~1u;

struct ViolationScript {
    std::vector<Step> before_request;  // sent after the handshake
    std::vector<Step> after_request;   // sent after the activity request
    bool got_request = false;
};

asio::awaitable<void> send_step(IpcPipe& pipe, Step step, std::string nonce)
{
    if (step.first == kRawBytes)
        (void)co_await asio::async_write(pipe, asio::buffer(step.second), asio::use_awaitable);
    else if (step.first == kAcknowledge)
        (void)co_await discord::write_frame(pipe, discord::kOpFrame, acknowledgement(nonce));
    else
        (void)co_await discord::write_frame(pipe, step.first, step.second);
}

asio::awaitable<void> violating_peer(IpcPipe pipe, discord::ConnectedFlag, ViolationScript* script)
{
    (void)co_await discord::read_frame(pipe);
    for (const auto& step : script->before_request)
        co_await send_step(pipe, step, "");
    auto request = co_await discord::read_frame(pipe);
    script->got_request = request.has_value();
    const std::string nonce = nonce_of(request);
    for (const auto& step : script->after_request)
        co_await send_step(pipe, step, nonce);
    // Stay open: the session has to end by itself.
    (void)co_await discord::read_frame(pipe);
}

}  // namespace

TEST(PresenceSession, AcknowledgedActivityWithPingsAndStrayFrames)
{
    HappyRecord record;
    const auto run = run_session(happy_peer, &record);
    const auto& seen = record.seen;

    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], std::string("0 {\"client_id\":\"") + core::build::kDiscordApplicationId + "\",\"v\":1}");
    const std::regex request(
        std::string(R"(1 \{"args":\{"activity":\{"buttons":\[\{"label":"Kest herunterladen","url":")") +
        core::build::kDownloadPage +
        R"("\}\],"details":"Im Launcher","state":"Idling","timestamps":\{"start":1767225600\},"type":0\},"pid":)" +
        std::to_string(platform::current_process_id()) +
        R"(\},"cmd":"SET_ACTIVITY","nonce":"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"\})");
    EXPECT_TRUE(std::regex_match(seen[1], request)) << seen[1];
    EXPECT_EQ(seen[2], "4 {\"n\":1}");
    EXPECT_EQ(seen[3], "4 ");
    EXPECT_EQ(seen[4], "4 last");
    EXPECT_FALSE(record.connected_before_ack);
    EXPECT_TRUE(record.connected_after_ack);
    EXPECT_EQ(run.ended_with, discord::kUnexpectedEnd);
}

TEST(PresenceSession, EndsAtOnceOnProtocolViolations)
{
    const std::string header_65537 = test_io::le32(1) + test_io::le32(65537);
    const Step ready{discord::kOpFrame, ready_body()};
    const struct {
        const char* name;
        std::vector<Step> before_request;
        std::vector<Step> after_request;
        bool reaches_ack;
    } cases[] = {
        {"a ping instead of READY", {{discord::kOpPing, "{}"}}, {}, false},
        {"READY under op 2", {{2, ready_body()}}, {}, false},
        {"READY that is not JSON", {{discord::kOpFrame, "{evt:READY"}}, {}, false},
        {"another event instead of READY", {{discord::kOpFrame, R"({"evt":"ACTIVITY_JOIN"})"}}, {}, false},
        {"an oversized frame instead of READY", {{kRawBytes, header_65537}}, {}, false},
        {"an ERROR event before the acknowledgement",
         {ready},
         {{discord::kOpFrame, R"({"cmd":"SET_ACTIVITY","evt":"ERROR","data":{"code":4000}})"}},
         false},
        {"the close op before the acknowledgement", {ready}, {{2, "{}"}}, false},
        {"a body that is not JSON before the acknowledgement", {ready}, {{discord::kOpFrame, "not json"}}, false},
        {"an oversized frame before the acknowledgement", {ready}, {{kRawBytes, header_65537}}, false},
        {"an ERROR event while connected", {ready}, {{kAcknowledge, ""}, {discord::kOpFrame, R"({"evt":"ERROR"})"}}, true},
        {"an unknown op while connected", {ready}, {{kAcknowledge, ""}, {5, "{}"}}, true},
        {"a body that is not JSON while connected", {ready}, {{kAcknowledge, ""}, {discord::kOpFrame, "]"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViolationScript script{c.before_request, c.after_request};
        const auto run = run_session(violating_peer, &script);
        EXPECT_FALSE(run.ended_with.empty());
        EXPECT_EQ(run.connected_at_end, c.reaches_ack);
        EXPECT_EQ(script.got_request, !c.after_request.empty());
        EXPECT_LT(run.took, std::chrono::seconds(2));
    }
}
