#pragma once
// The one libcurl wrapper: a blocking client that fetches a parsed URL as the rules judged it and
// streams response bodies. Call get() on the blocking pool.

#include "core/url.hpp"
#include "platform/result.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core::http {

// Transport settings that only the test tool sets; the launcher leaves them empty.
struct HttpTransport {
    std::string extra_ca_file;            // PEM file trusted besides the system's
    std::vector<std::string> connect_to;  // curl CONNECT_TO entries
};

using Url = core::Url;

// One request of a client; GET without a body, or POST with its body.
struct Request {
    enum class Method { get, post };
    Method method = Method::get;
    const Url* url = nullptr;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
};

struct Settings {
    std::string user_agent{};  // empty: no User-Agent header
    long timeout_seconds = 0;  // whole request, body included
    bool follow_redirects = false;
    long max_redirects = 0;
    bool https_only = false;
};

// The final reply's status line and announced length.
struct ResponseHead {
    long status = 0;
    std::optional<std::uint64_t> content_length;
};

// Receives one reply. A failure from either call ends the transfer with that failure.
class BodyReceiver {
public:
    virtual ~BodyReceiver() = default;
    virtual Result<void> on_head(const ResponseHead& head) = 0;
    virtual Result<void> on_chunk(std::string_view chunk) = 0;
};

enum class FailureStage { before_reply, body, receiver };

struct Failure {
    FailureStage stage;
    std::string text;
};

// Gives the head of the reply that was read, or where and why the exchange failed.
class Outcome {
public:
    static Outcome done(ResponseHead head) { return Outcome(std::move(head), std::nullopt); }
    static Outcome failed(Failure failure) { return Outcome({}, std::move(failure)); }
    bool ok() const { return !m_failure; }
    const ResponseHead& head() const { return m_head; }
    const Failure& failure() const { return *m_failure; }

private:
    Outcome(ResponseHead head, std::optional<Failure> failure) : m_head(std::move(head)), m_failure(std::move(failure)) {}
    ResponseHead m_head;
    std::optional<Failure> m_failure;
};

class Client {
public:
    // The transport adds the test-only trust and connection settings.
    static Result<Client> build(const Settings& settings, const HttpTransport& transport);
    Client(Client&&) noexcept;
    Client& operator=(Client&&) noexcept;
    ~Client();

    // One GET without a body; used by one thread at a time.
    Outcome get(const Url& url, BodyReceiver& receiver);
    // One request with the given method, headers and body; used by one thread at a time.
    Outcome send(const Request& request, BodyReceiver& receiver);

private:
    struct State;
    explicit Client(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

// "HTTP status client error (404 Not Found) for url (...)"
std::string status_error_text(long status, const Url& url);

}  // namespace core::http
