#pragma once
// Absolute URLs read the way the WHATWG URL standard's basic parser reads them (no base URL).

#include "platform/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class Url {
public:
    // Fails with the parser's text: "relative URL without a base", "empty host", "invalid port number",
    // "invalid IPv4 address", "invalid IPv6 address", "invalid domain character" or
    // "invalid international domain name".
    static Result<Url> parse(std::string_view text);

    const std::string& scheme() const { return m_scheme; }  // lower case
    bool is_special() const;
    bool has_host() const { return m_host.has_value(); }
    // Serialized: a domain in lower case, an IPv4 address in dotted decimal, an IPv6 address in
    // brackets; empty when there is none.
    std::string host() const { return m_host.value_or(""); }
    // The scheme's default port is dropped while parsing, so only another port counts here.
    bool has_port() const { return m_port.has_value(); }
    long port() const;  // given, else the scheme's default; 0 when neither
    const std::string& user() const { return m_user; }
    bool has_password() const { return !m_password.empty(); }
    bool has_user_info() const { return !m_user.empty() || has_password(); }
    std::string path() const;                               // serialized, percent escapes kept
    bool has_query() const { return m_query.has_value(); }  // also for a bare "?"
    const std::optional<std::string>& query() const { return m_query; }
    // The standard's scheme setter between special schemes (a port that becomes the default is dropped).
    Result<void> set_scheme(std::string_view scheme);
    std::string text() const;  // the serialized URL

private:
    Url() = default;
    friend class UrlParser;

    std::string m_scheme;
    std::string m_user;
    std::string m_password;
    std::optional<std::string> m_host;
    std::optional<std::uint16_t> m_port;
    std::vector<std::string> m_path;
    std::optional<std::string> m_opaque_path;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

// Every "%" and two hexadecimal digits as that byte; any other "%" stays.
std::string percent_decode(std::string_view text);

}  // namespace core
