#include "core/http_client.hpp"
#include "fakes/wake_accept.hpp"

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using asio::ip::tcp;
namespace http = core::http;

// A loopback HTTP server that answers each request with the same reply and closes the connection.
class ReplyServer {
public:
    explicit ReplyServer(std::string reply)
        : m_reply(std::move(reply)), m_acceptor(m_io, tcp::endpoint(asio::ip::address_v4::loopback(), 0)),
          m_thread([this] { serve(); })
    {
    }

    ~ReplyServer()
    {
        m_stopping = true;
        fakes::wake_accept(m_acceptor);
        m_thread.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port()) + "/file"; }

private:
    void serve()
    {
        while (!m_stopping) {
            asio::error_code error;
            tcp::socket peer = m_acceptor.accept(error);
            if (error || m_stopping)
                continue;
            asio::streambuf request;
            asio::read_until(peer, request, "\r\n\r\n", error);
            if (!error)
                asio::write(peer, asio::buffer(m_reply), error);
        }
    }

    const std::string m_reply;
    asio::io_context m_io;
    tcp::acceptor m_acceptor;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

class Collect : public http::BodyReceiver {
public:
    Result<void> on_head(const http::ResponseHead&) override { return {}; }
    Result<void> on_chunk(std::string_view chunk) override
    {
        body += chunk;
        return {};
    }
    std::string body;
};

class ThrowOnChunk : public http::BodyReceiver {
public:
    Result<void> on_head(const http::ResponseHead&) override { return {}; }
    Result<void> on_chunk(std::string_view) override { throw std::runtime_error("the receiver's own failure"); }
};

TEST(HttpClient, WhatAReceiverThrowsReachesTheCallerAndTheClientGoesOn)
{
    ReplyServer server("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    auto url = core::Url::parse(server.url());
    ASSERT_TRUE(url) << url.error().message;
    auto client = http::Client::build(http::Settings{.timeout_seconds = 10}, {});
    ASSERT_TRUE(client) << client.error().message;

    ThrowOnChunk thrower;
    EXPECT_THROW((void)client->get(*url, thrower), std::runtime_error);

    Collect collect;
    const http::Outcome outcome = client->get(*url, collect);
    ASSERT_TRUE(outcome.ok()) << outcome.failure().text;
    EXPECT_EQ(outcome.head().status, 200);
    EXPECT_EQ(collect.body, "hello");
}

}  // namespace
