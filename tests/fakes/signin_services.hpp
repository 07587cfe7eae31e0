#pragma once
// The sign-in's web services as one HTTPS server on 127.0.0.1 with a certificate of its own:
// every step of a Microsoft sign-in gets a fixed success reply.

#include "core/http_client.hpp"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ssl/context.hpp>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace fakes {

class SigninServices {
public:
    static constexpr const char* kPlayerName = "Steve";

    // Writes the certificate and its key into `folder`.
    explicit SigninServices(const std::filesystem::path& folder);
    ~SigninServices();
    SigninServices(const SigninServices&) = delete;
    SigninServices& operator=(const SigninServices&) = delete;

    // Trusts the certificate and sends every host's requests here.
    core::http::HttpTransport transport() const;

private:
    void serve();

    std::filesystem::path m_certificate;
    asio::io_context m_io;
    asio::ssl::context m_tls;
    asio::ip::tcp::acceptor m_acceptor;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

}  // namespace fakes
