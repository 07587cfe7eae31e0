#pragma once
// Frames of the Discord local IPC: op (u32 LE), length (u32 LE), then the JSON body.

#include "platform/result.hpp"

#include <asio/awaitable.hpp>
#include <asio/local/stream_protocol.hpp>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace discord {

// On Linux the Discord pipe is a Unix stream socket. Asio sends on sockets with MSG_NOSIGNAL,
// so a peer that has gone away gives a write error rather than SIGPIPE.
using IpcPipe = asio::local::stream_protocol::socket;

inline constexpr std::uint32_t kOpHandshake = 0;
inline constexpr std::uint32_t kOpFrame = 1;
inline constexpr std::uint32_t kOpPing = 3;
inline constexpr std::uint32_t kOpPong = 4;

// Largest body in either direction; a body of exactly this size passes.
inline constexpr std::size_t kMaxFrameBody = 65536;

// The failure kinds; nobody tells them apart, they only end the session.
inline constexpr const char* kInvalidData = "invalid data";
inline constexpr const char* kUnexpectedEnd = "unexpected end of file";

struct Frame {
    std::uint32_t op = 0;
    std::string body;
};

// Reads one whole frame. The length is checked before the body buffer exists.
asio::awaitable<Result<Frame>> read_frame(IpcPipe& pipe);

// Writes one whole frame; a body over the limit fails before anything is written.
asio::awaitable<Result<void>> write_frame(IpcPipe& pipe, std::uint32_t op, std::string body);

// Writes `value` as compact JSON with sorted object keys.
asio::awaitable<Result<void>> write_json_frame(IpcPipe& pipe, std::uint32_t op, nlohmann::json value);

}  // namespace discord
