// libcurl with OpenSSL; touches the network only through get().

#include "core/http_client.hpp"

#include "core/ascii.hpp"
#include "platform/c_callback.hpp"
#include "platform/shared_library.hpp"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <charconv>
#include <exception>
#include <type_traits>
#include <utility>
#include <vector>

namespace core::http {

namespace {

// libcurl is opened with the first client: linked, it and the libraries it pulls in would add
// about 16 ms to every start of the program, before the window can show.
constexpr const char* kCurlLibrary = "libcurl.so.4";

struct CurlApi {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

Result<CurlApi> load_curl()
{
    auto library = platform::SharedLibrary::open(kCurlLibrary);
    if (!library)
        return fail(library.error().message);
    CurlApi api;
    bool complete = true;
    auto take = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(library->symbol(name));
        complete = complete && slot != nullptr;
    };
    take(api.global_init, "curl_global_init");
    take(api.easy_init, "curl_easy_init");
    take(api.easy_setopt, "curl_easy_setopt");
    take(api.easy_perform, "curl_easy_perform");
    take(api.easy_getinfo, "curl_easy_getinfo");
    take(api.easy_cleanup, "curl_easy_cleanup");
    take(api.easy_strerror, "curl_easy_strerror");
    take(api.slist_append, "curl_slist_append");
    take(api.slist_free_all, "curl_slist_free_all");
    if (!complete)
        return fail(std::string(kCurlLibrary) + " lacks a function the client calls");
    if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return fail("libcurl could not be initialised");
    return api;
}

// Loaded and initialised once, by the first caller.
const Result<CurlApi>& loaded_curl()
{
    static const Result<CurlApi> api = load_curl();
    return api;
}

// Only where a client exists, which proves the load succeeded.
const CurlApi& curl() { return *loaded_curl(); }

const char* reason_phrase(long status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return nullptr;
    }
}

struct CurlEasyFree {
    void operator()(CURL* easy) const { curl().easy_cleanup(easy); }
};
struct SlistFree {
    void operator()(curl_slist* list) const { curl().slist_free_all(list); }
};

CURLcode trust_extra_ca(CURL*, void* ssl_ctx, void* file)
{
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
    if (X509_STORE_load_file(store, static_cast<const std::string*>(file)->c_str()) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

std::string trim_line(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return std::string(line);
}

}  // namespace

std::string status_error_text(long status, const Url& url)
{
    const char* kind = status >= 500 ? "server" : "client";
    std::string code = std::to_string(status);
    if (const char* reason = reason_phrase(status))
        code += std::string(" ") + reason;
    return std::string("HTTP status ") + kind + " error (" + code + ") for url (" + url.text() + ")";
}

struct Client::State {
    std::unique_ptr<CURL, CurlEasyFree> easy;
    std::unique_ptr<curl_slist, SlistFree> connect_to;
    std::string extra_ca_file;
    bool follow_redirects = false;
    char error_buffer[CURL_ERROR_SIZE] = {};

    // one exchange
    BodyReceiver* receiver = nullptr;
    std::optional<Failure> receiver_failure;
    std::optional<ResponseHead> head;
    bool block_has_location = false;
    bool block_is_chunked = false;
    std::optional<std::uint64_t> block_length;
    std::exception_ptr thrown;  // by a receiver or the reading of a header; send() throws it again

    bool deliver_head(long status)
    {
        head = ResponseHead{status, block_is_chunked ? std::nullopt : block_length};
        if (auto taken = receiver->on_head(*head); !taken) {
            receiver_failure = Failure{FailureStage::receiver, taken.error().message};
            return false;
        }
        return true;
    }

    // libcurl calls these two; a return other than the size given ends the transfer
    static size_t on_header(char* data, size_t size, size_t count, void* self_pointer)
    {
        auto& self = *static_cast<State*>(self_pointer);
        return platform::guarded([&] { return self.take_header(std::string_view(data, size * count)); },
                                 [&] { return self.take_thrown(); });
    }

    static size_t on_body(char* data, size_t size, size_t count, void* self_pointer)
    {
        auto& self = *static_cast<State*>(self_pointer);
        return platform::guarded([&] { return self.take_body(std::string_view(data, size * count)); },
                                 [&] { return self.take_thrown(); });
    }

    size_t take_thrown()
    {
        thrown = std::current_exception();
        return 0;
    }

    size_t take_header(std::string_view data)
    {
        const std::string line = trim_line(data);
        if (line.starts_with("HTTP/")) {
            block_has_location = false;
            block_is_chunked = false;
            block_length.reset();
            return data.size();
        }
        if (!line.empty()) {
            const auto colon = line.find(':');
            if (colon == std::string::npos)
                return data.size();
            const std::string name = ascii_lower(line.substr(0, colon));
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            if (name == "location")
                block_has_location = true;
            else if (name == "transfer-encoding")
                block_is_chunked = true;
            else if (name == "content-length") {
                std::uint64_t length = 0;
                const auto parsed = std::from_chars(value.data(), value.data() + value.size(), length);
                if (parsed.ec == std::errc() && parsed.ptr == value.data() + value.size() && !block_length)
                    block_length = length;
                else
                    block_length.reset();
            }
            return data.size();
        }
        // the end of one header block
        long status = 0;
        curl().easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
        if (status < 200)
            return data.size();
        if (follow_redirects && status >= 300 && status < 400 && block_has_location)
            return data.size();
        if (!head && !deliver_head(status))
            return 0;
        return data.size();
    }

    size_t take_body(std::string_view data)
    {
        if (!head) {
            long status = 0;
            curl().easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
            if (!deliver_head(status))
                return 0;
        }
        if (auto taken = receiver->on_chunk(data); !taken) {
            receiver_failure = Failure{FailureStage::receiver, taken.error().message};
            return 0;
        }
        return data.size();
    }
};

Client::Client(std::unique_ptr<State> state) : m_state(std::move(state)) {}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

Result<Client> Client::build(const Settings& settings, const HttpTransport& transport)
{
    if (const auto& loaded = loaded_curl(); !loaded)
        return fail("failed to initialise the HTTP client: " + loaded.error().message);
    auto state = std::make_unique<State>();
    state->easy.reset(curl().easy_init());
    if (!state->easy)
        return fail("failed to initialise the HTTP client");
    CURL* easy = state->easy.get();
    state->follow_redirects = settings.follow_redirects;
    state->extra_ca_file = transport.extra_ca_file;

    CURLcode code = CURLE_OK;
    auto set = [&](auto option, auto value) {
        if (code == CURLE_OK)
            code = curl().easy_setopt(easy, option, value);
    };
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, state->error_buffer);
    set(CURLOPT_TIMEOUT, settings.timeout_seconds);
    const char* protocols = settings.https_only ? "https" : "http,https";
    set(CURLOPT_PROTOCOLS_STR, protocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    set(CURLOPT_FOLLOWLOCATION, settings.follow_redirects ? 1L : 0L);
    set(CURLOPT_MAXREDIRS, settings.follow_redirects ? settings.max_redirects : 0L);
    if (!settings.user_agent.empty())
        set(CURLOPT_USERAGENT, settings.user_agent.c_str());
    set(CURLOPT_BUFFERSIZE, 256L * 1024L);
    set(CURLOPT_HEADERFUNCTION, &State::on_header);
    set(CURLOPT_HEADERDATA, state.get());
    set(CURLOPT_WRITEFUNCTION, &State::on_body);
    set(CURLOPT_WRITEDATA, state.get());
    for (const auto& entry : transport.connect_to) {
        curl_slist* grown = curl().slist_append(state->connect_to.get(), entry.c_str());
        if (!grown)
            return fail("failed to initialise the HTTP client");
        state->connect_to.release();
        state->connect_to.reset(grown);
    }
    if (state->connect_to)
        set(CURLOPT_CONNECT_TO, state->connect_to.get());
    if (!state->extra_ca_file.empty()) {
        set(CURLOPT_CA_CACHE_TIMEOUT, 0L);
        set(CURLOPT_SSL_CTX_FUNCTION, &trust_extra_ca);
        set(CURLOPT_SSL_CTX_DATA, &state->extra_ca_file);
    }
    if (code != CURLE_OK)
        return fail(curl().easy_strerror(code));
    return Client(std::move(state));
}

Outcome Client::get(const Url& url, BodyReceiver& receiver)
{
    Request request;
    request.url = &url;
    return send(request, receiver);
}

Outcome Client::send(const Request& request, BodyReceiver& receiver)
{
    const Url& url = *request.url;
    State& state = *m_state;
    state.receiver = &receiver;
    state.receiver_failure.reset();
    state.thrown = nullptr;
    state.head.reset();
    state.error_buffer[0] = '\0';
    std::unique_ptr<curl_slist, SlistFree> headers;
    for (const auto& header : request.headers) {
        curl_slist* grown = curl().slist_append(headers.get(), header.c_str());
        if (!grown)
            return Outcome::failed(Failure{FailureStage::before_reply, "failed to build the request headers"});
        headers.release();
        headers.reset(grown);
    }
    if (request.method == Request::Method::post) {
        // no "Expect: 100-continue" round trip
        curl_slist* grown = curl().slist_append(headers.get(), "Expect:");
        if (!grown)
            return Outcome::failed(Failure{FailureStage::before_reply, "failed to build the request headers"});
        headers.release();
        headers.reset(grown);
        curl().easy_setopt(state.easy.get(), CURLOPT_POST, 1L);
        curl().easy_setopt(state.easy.get(), CURLOPT_POSTFIELDS, request.body.data());
        curl().easy_setopt(state.easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else {
        curl().easy_setopt(state.easy.get(), CURLOPT_HTTPGET, 1L);
    }
    curl().easy_setopt(state.easy.get(), CURLOPT_HTTPHEADER, headers.get());
    // the path as the parser left it: curl must not take dot segments out a second time
    const std::string address = url.text();
    curl().easy_setopt(state.easy.get(), CURLOPT_URL, address.c_str());
    curl().easy_setopt(state.easy.get(), CURLOPT_PATH_AS_IS, 1L);
    const CURLcode code = curl().easy_perform(state.easy.get());
    curl().easy_setopt(state.easy.get(), CURLOPT_HTTPHEADER, nullptr);
    state.receiver = nullptr;
    if (state.thrown)
        std::rethrow_exception(std::exchange(state.thrown, nullptr));

    if (state.receiver_failure)
        return Outcome::failed(*state.receiver_failure);
    if (code != CURLE_OK) {
        const std::string detail = state.error_buffer[0] ? state.error_buffer : curl().easy_strerror(code);
        if (state.head && code != CURLE_TOO_MANY_REDIRECTS)
            return Outcome::failed(
                Failure{FailureStage::body, "error reading the response body from url (" + url.text() + "): " + detail});
        return Outcome::failed(
            Failure{FailureStage::before_reply, "error sending request for url (" + url.text() + "): " + detail});
    }
    if (!state.head) {
        long status = 0;
        curl().easy_getinfo(state.easy.get(), CURLINFO_RESPONSE_CODE, &status);
        state.receiver = &receiver;
        const bool taken = state.deliver_head(status);
        state.receiver = nullptr;
        if (!taken)
            return Outcome::failed(*state.receiver_failure);
    }
    return Outcome::done(*state.head);
}

}  // namespace core::http
