#include "core/build_settings.hpp"
#include "discord/io_helpers.hpp"
#include "discord/ipc_frame.hpp"
#include "discord/presence_worker.hpp"

#include <asio/write.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Largest allocation while `g_watching` is set: shows that an announced length is checked
// before the body buffer exists.
namespace {
std::atomic<bool> g_watching{false};
std::atomic<std::size_t> g_largest{0};
}  // namespace

void* operator new(std::size_t size)
{
    if (g_watching.load(std::memory_order_relaxed)) {
        std::size_t seen = g_largest.load(std::memory_order_relaxed);
        while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
// The replacement new above takes its memory from malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace {

using discord::Frame;
using discord::kMaxFrameBody;
using test_io::le32;

std::string header(std::uint32_t op, std::uint32_t length) { return le32(op) + le32(length); }

// Feeds `bytes` and the end of the stream to read_frame; also gives what the read left unread.
struct ReadOutcome {
    Result<Frame> frame;
    std::string unread;
    std::size_t largest_allocation;
};

ReadOutcome read_from(const std::string& bytes)
{
    asio::io_context io;
    auto pair = test_io::connected_pair(io);
    asio::write(pair.far, asio::buffer(bytes));
    pair.far.shutdown(asio::socket_base::shutdown_send);
    g_largest = 0;
    g_watching = true;
    auto frame = test_io::run(io, discord::read_frame(pair.near));
    g_watching = false;
    return ReadOutcome{std::move(frame), test_io::drain(pair.near), g_largest.load()};
}

struct WriteOutcome {
    Result<void> written;
    std::string bytes;
};

WriteOutcome write_to(std::uint32_t op, std::string body)
{
    asio::io_context io;
    auto pair = test_io::connected_pair(io);
    auto written = test_io::run(io, discord::write_frame(pair.near, op, std::move(body)));
    pair.near.close();
    return WriteOutcome{std::move(written), test_io::drain(pair.far)};
}

std::string written_json(std::uint32_t op, nlohmann::json value)
{
    asio::io_context io;
    auto pair = test_io::connected_pair(io);
    auto written = test_io::run(io, discord::write_json_frame(pair.near, op, std::move(value)));
    EXPECT_TRUE(written);
    pair.near.close();
    return test_io::drain(pair.far);
}

}  // namespace

TEST(IpcFrame, HandshakeBytes)
{
    const std::string body = std::string(R"({"client_id":")") + core::build::kDiscordApplicationId + R"(","v":1})";
    EXPECT_EQ(written_json(discord::kOpHandshake, discord::handshake_document()), header(0, body.size()) + body);

    const std::string fixed = R"({"client_id":"1234567890123456789","v":1})";
    EXPECT_EQ(fixed.size(), 41u);
    EXPECT_EQ(written_json(0, {{"v", 1}, {"client_id", "1234567890123456789"}}),
              std::string("\x00\x00\x00\x00\x29\x00\x00\x00", 8) + fixed);
}

TEST(IpcFrame, JsonIsCompactWithSortedKeys)
{
    nlohmann::json request = nlohmann::json::object();
    request["cmd"] = "SET_ACTIVITY";
    request["args"] = {{"pid", 42}, {"activity", nullptr}};
    request["nonce"] = "n";
    const std::string body = R"({"args":{"activity":null,"pid":42},"cmd":"SET_ACTIVITY","nonce":"n"})";
    EXPECT_EQ(written_json(1, request), header(1, body.size()) + body);
}

TEST(IpcFrame, WritesUpToTheLimitAndRefusesBeyondIt)
{
    const struct {
        const char* name;
        std::size_t size;
        bool accepted;
    } cases[] = {
        {"empty body: the header only", 0, true},
        {"one byte", 1, true},
        {"exactly 65,536", kMaxFrameBody, true},
        {"65,537: nothing written", kMaxFrameBody + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body(c.size, 'x');
        auto outcome = write_to(7, body);
        if (c.accepted) {
            ASSERT_TRUE(outcome.written);
            EXPECT_EQ(outcome.bytes, header(7, c.size) + body);
        } else {
            ASSERT_FALSE(outcome.written);
            EXPECT_EQ(outcome.written.error().message, discord::kInvalidData);
            EXPECT_EQ(outcome.bytes, "");
        }
    }
}

TEST(IpcFrame, ReadsFrames)
{
    const struct {
        const char* name;
        std::string bytes;
        std::uint32_t op;
        std::string body;
        std::string unread;
    } cases[] = {
        {"op 1 with a 5-byte body", std::string("\x01\x00\x00\x00\x05\x00\x00\x00hello", 13), 1, "hello", ""},
        {"empty body", header(3, 0), 3, "", ""},
        {"large op value", header(0xfffffffe, 2) + "{}", 0xfffffffe, "{}", ""},
        {"exactly 65,536", header(1, kMaxFrameBody) + std::string(kMaxFrameBody, 'b'), 1, std::string(kMaxFrameBody, 'b'), ""},
        {"the next frame stays unread", header(1, 2) + "{}" + header(3, 0), 1, "{}", header(3, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = read_from(c.bytes);
        ASSERT_TRUE(outcome.frame) << outcome.frame.error().message;
        EXPECT_EQ(outcome.frame->op, c.op);
        EXPECT_EQ(outcome.frame->body, c.body);
        EXPECT_EQ(outcome.unread, c.unread);
    }
}

TEST(IpcFrame, ReadFailures)
{
    const struct {
        const char* name;
        std::string bytes;
        const char* failure;
        std::string unread;
    } cases[] = {
        {"nothing at all", "", discord::kUnexpectedEnd, ""},
        {"3 bytes of a header", std::string("\x01\x00\x00", 3), discord::kUnexpectedEnd, ""},
        {"7 bytes of a header", header(1, 5).substr(0, 7), discord::kUnexpectedEnd, ""},
        {"inside the body", header(1, 5) + "hel", discord::kUnexpectedEnd, ""},
        {"65,537 announced: refused after 8 bytes", header(1, kMaxFrameBody + 1) + "body", discord::kInvalidData, "body"},
        {"4 GiB announced", header(1, 0xffffffff) + "body", discord::kInvalidData, "body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = read_from(c.bytes);
        ASSERT_FALSE(outcome.frame);
        EXPECT_EQ(outcome.frame.error().message, c.failure);
        EXPECT_EQ(outcome.unread, c.unread);
    }
}

TEST(IpcFrame, LengthIsCheckedBeforeTheBufferIsMade)
{
    auto accepted = read_from(header(1, kMaxFrameBody) + std::string(kMaxFrameBody, 'b'));
    ASSERT_TRUE(accepted.frame);
    // The measurement sees the body buffer of an accepted frame...
    EXPECT_GE(accepted.largest_allocation, kMaxFrameBody);

    for (std::uint32_t announced : {std::uint32_t(kMaxFrameBody + 1), std::uint32_t(0xffffffff)}) {
        SCOPED_TRACE(announced);
        auto refused = read_from(header(1, announced) + std::string(100, 'b'));
        ASSERT_FALSE(refused.frame);
        // ...and nothing of that size for a refused one.
        EXPECT_LT(refused.largest_allocation, kMaxFrameBody);
    }
}
