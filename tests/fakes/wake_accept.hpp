#pragma once
// Ends a blocking accept on another thread: closing the acceptor there is a data race.

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

namespace fakes {

inline void wake_accept(const asio::ip::tcp::acceptor& acceptor)
{
    asio::io_context io;
    asio::ip::tcp::socket waker(io);
    asio::error_code ignored;
    waker.connect(acceptor.local_endpoint(), ignored);
}

}  // namespace fakes
