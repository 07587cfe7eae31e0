#pragma once
// Running coroutines to the end on a test's own io_context.

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/local/connect_pair.hpp>
#include <asio/local/stream_protocol.hpp>

#include <optional>
#include <string>
#include <utility>

namespace test_io {

template <typename T>
asio::awaitable<void> store(asio::awaitable<T> work, std::optional<T>* out)
{
    out->emplace(co_await std::move(work));
}

// Runs `work` (and whatever else is queued on `io`) until everything is done.
template <typename T>
T run(asio::io_context& io, asio::awaitable<T> work)
{
    std::optional<T> out;
    asio::co_spawn(io, store(std::move(work), &out), asio::detached);
    io.run();
    io.restart();
    return std::move(*out);
}

struct Pair {
    asio::local::stream_protocol::socket near;
    asio::local::stream_protocol::socket far;
};

inline Pair connected_pair(asio::io_context& io)
{
    Pair pair{asio::local::stream_protocol::socket(io), asio::local::stream_protocol::socket(io)};
    asio::local::connect_pair(pair.near, pair.far);
    return pair;
}

// Everything `socket` receives until the other side closes.
inline std::string drain(asio::local::stream_protocol::socket& socket)
{
    std::string all;
    char chunk[4096];
    std::error_code error;
    for (;;) {
        const std::size_t n = socket.read_some(asio::buffer(chunk), error);
        all.append(chunk, n);
        if (error)
            return all;
    }
}

inline std::string le32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

}  // namespace test_io
