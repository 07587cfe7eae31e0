#include "fakes/signin_services.hpp"

#include "fakes/wake_accept.hpp"

#include <asio/connect.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/ssl/stream.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>

#include <cstdlib>
#include <istream>
#include <stdexcept>

namespace fakes {

namespace {

using asio::ip::tcp;

constexpr const char* kHosts[] = {"login.microsoftonline.com", "user.auth.xboxlive.com", "xsts.auth.xboxlive.com",
                                  "api.minecraftservices.com"};

std::filesystem::path make_certificate(const std::filesystem::path& folder)
{
    std::string names;
    for (const char* host : kHosts)
        names += std::string(names.empty() ? "" : ",") + "DNS:" + host;
    const auto certificate = folder / "services.pem";
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "
                                "/CN=kest-test -addext subjectAltName=" +
                                names + " -keyout '" + (folder / "services.key").string() + "' -out '" + certificate.string() +
                                "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("openssl could not make the test certificate");
    return certificate;
}

// The fixed reply of each step, picked by host and method.
std::string reply_for(const std::string& head)
{
    const auto has = [&head](const char* text) { return head.find(text) != std::string::npos; };
    std::string body;
    if (has("Host: login.microsoftonline.com"))
        body = R"({"access_token":"ms-access","refresh_token":"ms-refresh"})";
    else if (has("Host: user.auth.xboxlive.com"))
        body = R"({"Token":"xbl-token"})";
    else if (has("Host: xsts.auth.xboxlive.com"))
        body = R"({"Token":"xsts-token","DisplayClaims":{"xui":[{"uhs":"user-hash"}]}})";
    else if (head.starts_with("POST"))
        body = R"({"access_token":"mc-access"})";
    else
        body = std::string(R"({"id":"4566e69fc90748ee8d71d7ba5aa00d20","name":")") + SigninServices::kPlayerName +
               R"(","skins":[]})";
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::size_t content_length(const std::string& head)
{
    const auto at = head.find("Content-Length: ");
    return at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
}

}  // namespace

SigninServices::SigninServices(const std::filesystem::path& folder)
    : m_certificate(make_certificate(folder)), m_tls(asio::ssl::context::tls_server),
      m_acceptor(m_io, tcp::endpoint(asio::ip::address_v4::loopback(), 0))
{
    m_tls.use_certificate_chain_file(m_certificate.string());
    m_tls.use_private_key_file((folder / "services.key").string(), asio::ssl::context::pem);
    m_thread = std::thread([this] { serve(); });
}

SigninServices::~SigninServices()
{
    m_stopping = true;
    fakes::wake_accept(m_acceptor);
    m_thread.join();
}

core::http::HttpTransport SigninServices::transport() const
{
    return {m_certificate.string(), {"::127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port())}};
}

void SigninServices::serve()
{
    for (;;) {
        asio::error_code error;
        tcp::socket socket(m_io);
        m_acceptor.accept(socket, error);
        if (m_stopping)
            return;
        if (error)
            continue;
        asio::ssl::stream<tcp::socket> stream(std::move(socket), m_tls);
        stream.handshake(asio::ssl::stream_base::server, error);
        if (error)
            continue;
        asio::streambuf received;
        const std::size_t head_size = asio::read_until(stream, received, "\r\n\r\n", error);
        if (error)
            continue;
        std::string head(head_size, '\0');
        std::istream(&received).read(head.data(), static_cast<std::streamsize>(head_size));
        // the body is read, so that closing doesn't reset the connection under the reply
        const std::size_t body = content_length(head);
        if (received.size() < body)
            asio::read(stream, received, asio::transfer_exactly(body - received.size()), error);
        asio::write(stream, asio::buffer(reply_for(head)), error);
        stream.shutdown(error);
    }
}

}  // namespace fakes
