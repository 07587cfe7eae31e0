#include "discord/ipc_frame.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/read.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <array>

namespace discord {

namespace {

constexpr auto kTuple = asio::experimental::as_tuple(asio::use_awaitable);

CommandError io_failure(const std::error_code& error)
{
    if (error == asio::error::eof)
        return fail(kUnexpectedEnd);
    return fail(error.message());
}

std::uint32_t read_le32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void write_le32(unsigned char* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

asio::awaitable<Result<Frame>> read_frame(IpcPipe& pipe)
{
    std::array<unsigned char, 8> header{};
    auto [header_error, header_read] = co_await asio::async_read(pipe, asio::buffer(header), kTuple);
    if (header_error)
        co_return io_failure(header_error);
    Frame frame;
    frame.op = read_le32(header.data());
    const std::uint32_t length = read_le32(header.data() + 4);
    if (length > kMaxFrameBody)
        co_return fail(kInvalidData);
    frame.body.assign(length, '\0');
    if (length > 0) {
        auto [body_error, body_read] = co_await asio::async_read(pipe, asio::buffer(frame.body), kTuple);
        if (body_error)
            co_return io_failure(body_error);
    }
    co_return frame;
}

asio::awaitable<Result<void>> write_frame(IpcPipe& pipe, std::uint32_t op, std::string body)
{
    if (body.size() > kMaxFrameBody)
        co_return fail(kInvalidData);
    std::array<unsigned char, 8> header{};
    write_le32(header.data(), op);
    write_le32(header.data() + 4, static_cast<std::uint32_t>(body.size()));
    const std::array<asio::const_buffer, 2> parts{asio::buffer(header), asio::buffer(body)};
    auto [error, written] = co_await asio::async_write(pipe, parts, kTuple);
    if (error)
        co_return io_failure(error);
    co_return ok();
}

asio::awaitable<Result<void>> write_json_frame(IpcPipe& pipe, std::uint32_t op, nlohmann::json value)
{
    std::string body;
    try {
        // nlohmann::json keeps object keys in a std::map, so they come out sorted.
        body = value.dump();
    } catch (const nlohmann::json::exception&) {
        co_return fail(kInvalidData);
    }
    co_return co_await write_frame(pipe, op, std::move(body));
}

}  // namespace discord
