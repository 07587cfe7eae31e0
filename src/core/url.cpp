// The basic URL parser of the WHATWG URL standard without a base URL or a state override;
// domains that are not plain ASCII go through libidn2's UTS #46 processing.

#include "core/url.hpp"

#include "core/ascii.hpp"
#include "core/hex.hpp"
#include "core/utf8.hpp"

#include <idn2.h>

#include <array>
#include <charconv>
#include <cstdlib>

namespace core {

namespace {

constexpr const char* kRelativeWithoutBase = "relative URL without a base";
constexpr const char* kEmptyHost = "empty host";
constexpr const char* kInvalidPort = "invalid port number";
constexpr const char* kInvalidIpv4 = "invalid IPv4 address";
constexpr const char* kInvalidIpv6 = "invalid IPv6 address";
constexpr const char* kInvalidDomainCharacter = "invalid domain character";
constexpr const char* kInvalidIdna = "invalid international domain name";

constexpr int kEnd = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower_char(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

std::optional<std::uint16_t> default_port(std::string_view scheme)
{
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) { return scheme == "file" || default_port(scheme).has_value(); }

// The percent-encode sets; every byte of a non-ASCII code point is in all of them.
enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };

bool in_set(unsigned char c, EncodeSet set)
{
    if (c < 0x20 || c > 0x7E)
        return true;
    switch (set) {
    case EncodeSet::c0_control: return false;
    case EncodeSet::fragment: return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::query: return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::special_query: return in_set(c, EncodeSet::query) || c == '\'';
    case EncodeSet::path: return in_set(c, EncodeSet::query) || c == '?' || c == '`' || c == '{' || c == '}';
    case EncodeSet::userinfo:
        return in_set(c, EncodeSet::path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') ||
               c == '|';
    }
    return true;
}

void append_encoded(std::string& out, unsigned char c, EncodeSet set)
{
    if (!in_set(c, set))
        out.push_back(static_cast<char>(c));
    else
        append_percent_encoded(out, c);
}

std::string encoded(std::string_view text, EncodeSet set)
{
    std::string out;
    for (const char c : text)
        append_encoded(out, static_cast<unsigned char>(c), set);
    return out;
}

bool is_forbidden_host_code_point(unsigned char c)
{
    switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|': return true;
    default: return false;
    }
}

bool is_forbidden_domain_code_point(unsigned char c)
{
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

bool is_single_dot(std::string_view segment) { return segment == "." || ascii_lower(segment) == "%2e"; }

bool is_double_dot(std::string_view segment)
{
    const std::string lower = ascii_lower(segment);
    return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// Two code points: an ASCII letter, then ":" or (not normalized only) "|".
bool is_windows_drive_letter(std::string_view text, bool normalized_only = false)
{
    return text.size() == 2 && is_alpha(static_cast<unsigned char>(text[0])) &&
           (text[1] == ':' || (!normalized_only && text[1] == '|'));
}

// ---------------------------------------------------------------- hosts

Result<std::string> parse_ipv6(std::string_view input)
{
    std::array<std::uint16_t, 8> address{};
    int piece = 0;
    int compress = -1;
    std::size_t at = 0;
    auto c = [&](std::size_t i) { return i < input.size() ? static_cast<unsigned char>(input[i]) : kEnd; };
    if (c(at) == ':') {
        if (c(at + 1) != ':')
            return fail(kInvalidIpv6);
        at += 2;
        compress = ++piece;
    }
    while (c(at) != kEnd) {
        if (piece == 8)
            return fail(kInvalidIpv6);
        if (c(at) == ':') {
            if (compress != -1)
                return fail(kInvalidIpv6);
            ++at;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        while (length < 4 && c(at) != kEnd && hex_digit_value(static_cast<unsigned char>(c(at))) >= 0) {
            value = value * 0x10 + static_cast<unsigned>(hex_digit_value(static_cast<unsigned char>(c(at))));
            ++at;
            ++length;
        }
        if (c(at) == '.') {
            if (length == 0)
                return fail(kInvalidIpv6);
            at -= static_cast<std::size_t>(length);
            if (piece > 6)
                return fail(kInvalidIpv6);
            int numbers_seen = 0;
            while (c(at) != kEnd) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (c(at) == '.' && numbers_seen < 4)
                        ++at;
                    else
                        return fail(kInvalidIpv6);
                }
                if (!is_digit(c(at)))
                    return fail(kInvalidIpv6);
                while (is_digit(c(at))) {
                    const int number = c(at) - '0';
                    if (ipv4_piece == -1)
                        ipv4_piece = number;
                    else if (ipv4_piece == 0)
                        return fail(kInvalidIpv6);
                    else
                        ipv4_piece = ipv4_piece * 10 + number;
                    if (ipv4_piece > 255)
                        return fail(kInvalidIpv6);
                    ++at;
                }
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4)
                    ++piece;
            }
            if (numbers_seen != 4)
                return fail(kInvalidIpv6);
            break;
        }
        if (c(at) == ':') {
            ++at;
            if (c(at) == kEnd)
                return fail(kInvalidIpv6);
        } else if (c(at) != kEnd) {
            return fail(kInvalidIpv6);
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress != -1) {
        int swaps = piece - compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return fail(kInvalidIpv6);
    }

    // the first longest run of two or more zero pieces becomes "::"
    int best = -1, best_length = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && address[j] == 0)
            ++j;
        if (j - i > best_length) {
            best = i;
            best_length = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    std::string out = "[";
    for (int i = 0; i < 8; ++i) {
        if (i == best) {
            out += i == 0 ? "::" : ":";
            i += best_length - 1;
            continue;
        }
        char digits[4];
        const auto end = std::to_chars(digits, digits + sizeof digits, address[i], 16).ptr;
        out.append(digits, end);
        if (i != 7)
            out += ":";
    }
    return out + "]";
}

std::vector<std::string_view> split_dots(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const auto dot = text.find('.');
        parts.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos)
            return parts;
        text.remove_prefix(dot + 1);
    }
}

// A number with its radix prefix; none when it is not one.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    int radix = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text.remove_prefix(2);
    } else if (text.size() >= 2 && text[0] == '0') {
        radix = 8;
        text.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (const char ch : text) {
        const int digit = hex_digit_value(static_cast<unsigned char>(ch));
        if (digit < 0 || digit >= radix)
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFull)
            value = 0x100000000ull;  // too large either way; stops the growth
    }
    return value;
}

bool ends_in_a_number(std::string_view domain)
{
    auto parts = split_dots(domain);
    if (parts.back().empty()) {
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos)
        return true;
    return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
           last.substr(2).find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

Result<std::string> parse_ipv4(std::string_view domain)
{
    auto parts = split_dots(domain);
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    if (parts.size() > 4)
        return fail(kInvalidIpv4);
    std::vector<std::uint64_t> numbers;
    for (const auto part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number)
            return fail(kInvalidIpv4);
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255)
            return fail(kInvalidIpv4);
    if (numbers.back() >= (1ull << (8 * (5 - numbers.size()))))
        return fail(kInvalidIpv4);
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        address += numbers[i] << (8 * (3 - i));
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift)
            out += ".";
    }
    return out;
}

bool needs_idna(std::string_view domain)
{
    for (const char c : domain)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    for (const auto label : split_dots(domain))
        if (ascii_lower(label.substr(0, 4)) == "xn--")
            return true;
    return false;
}

Result<std::string> domain_to_ascii(const std::string& domain)
{
    if (!needs_idna(domain))
        return ascii_lower(domain);
    char* out = nullptr;
    if (idn2_to_ascii_8z(domain.c_str(), &out, IDN2_NONTRANSITIONAL) != IDN2_OK)
        return fail(kInvalidIdna);
    std::string ascii(out);
    idn2_free(out);
    return ascii;
}

Result<std::string> parse_host(std::string_view input, bool is_opaque)
{
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']')
            return fail(kInvalidIpv6);
        return parse_ipv6(input.substr(1, input.size() - 2));
    }
    if (is_opaque) {
        for (const char c : input)
            if (is_forbidden_host_code_point(static_cast<unsigned char>(c)))
                return fail(kInvalidDomainCharacter);
        return encoded(input, EncodeSet::c0_control);
    }
    // UTF-8 decode without BOM: a leading BOM goes, invalid bytes become U+FFFD
    std::string domain = lossy_utf8(percent_decode(input));
    if (domain.starts_with("\xEF\xBB\xBF"))
        domain.erase(0, 3);
    auto ascii = domain_to_ascii(domain);
    if (!ascii)
        return ascii.error();
    if (ascii->empty())
        return fail(kEmptyHost);
    for (const char c : *ascii)
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c)))
            return fail(kInvalidDomainCharacter);
    if (ends_in_a_number(*ascii))
        return parse_ipv4(*ascii);
    return ascii;
}

}  // namespace

std::string percent_decode(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool escape = text[i] == '%' && i + 2 < text.size();
        const int high = escape ? hex_digit_value(static_cast<unsigned char>(text[i + 1])) : -1;
        const int low = escape ? hex_digit_value(static_cast<unsigned char>(text[i + 2])) : -1;
        if (high >= 0 && low >= 0) {
            bytes.push_back(static_cast<char>(high << 4 | low));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

// ---------------------------------------------------------------- the state machine

class UrlParser {
public:
    explicit UrlParser(std::string input) : m_input(std::move(input)) {}

    Result<Url> run()
    {
        enum class State {
            scheme_start,
            scheme,
            special_authority_slashes,
            special_authority_ignore_slashes,
            path_or_authority,
            authority,
            host,
            port,
            file,
            file_slash,
            file_host,
            path_start,
            path,
            opaque_path,
            query,
            fragment,
        };
        State state = State::scheme_start;
        std::string buffer;
        bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;

        // a state that steps back at the end runs again on the end
        for (m_at = 0;; ++m_at) {
            const int c = at(m_at);
            switch (state) {
            case State::scheme_start:
                if (!is_alpha(c))
                    return fail(kRelativeWithoutBase);
                buffer.push_back(lower_char(c));
                state = State::scheme;
                break;

            case State::scheme:
                if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
                    buffer.push_back(lower_char(c));
                } else if (c == ':') {
                    m_url.m_scheme = std::exchange(buffer, {});
                    if (m_url.m_scheme == "file") {
                        state = State::file;
                    } else if (special()) {
                        state = State::special_authority_slashes;
                    } else if (at(m_at + 1) == '/') {
                        state = State::path_or_authority;
                        ++m_at;
                    } else {
                        m_url.m_opaque_path.emplace();
                        state = State::opaque_path;
                    }
                } else {
                    // no scheme, and there is no base to resolve against
                    return fail(kRelativeWithoutBase);
                }
                break;

            case State::special_authority_slashes:
                state = State::special_authority_ignore_slashes;
                if (c == '/' && at(m_at + 1) == '/')
                    ++m_at;
                else
                    --m_at;
                break;

            case State::special_authority_ignore_slashes:
                if (c != '/' && c != '\\') {
                    state = State::authority;
                    --m_at;
                }
                break;

            case State::path_or_authority:
                if (c == '/') {
                    state = State::authority;
                } else {
                    state = State::path;
                    --m_at;
                }
                break;

            case State::authority:
                if (c == '@') {
                    if (at_sign_seen)
                        buffer.insert(0, "%40");
                    at_sign_seen = true;
                    for (const char b : buffer) {
                        if (b == ':' && !password_token_seen) {
                            password_token_seen = true;
                            continue;
                        }
                        append_encoded(password_token_seen ? m_url.m_password : m_url.m_user, static_cast<unsigned char>(b),
                                       EncodeSet::userinfo);
                    }
                    buffer.clear();
                } else if (ends_authority(c)) {
                    if (at_sign_seen && buffer.empty())
                        return fail(kEmptyHost);
                    m_at -= buffer.size() + 1;
                    buffer.clear();
                    state = State::host;
                } else {
                    buffer.push_back(static_cast<char>(c));
                }
                break;

            case State::host:
                if (c == ':' && !inside_brackets) {
                    if (buffer.empty())
                        return fail(kEmptyHost);
                    if (auto host = take_host(buffer); !host)
                        return host.error();
                    state = State::port;
                } else if (ends_authority(c)) {
                    --m_at;
                    if (special() && buffer.empty())
                        return fail(kEmptyHost);
                    if (auto host = take_host(buffer); !host)
                        return host.error();
                    state = State::path_start;
                } else {
                    if (c == '[')
                        inside_brackets = true;
                    if (c == ']')
                        inside_brackets = false;
                    buffer.push_back(static_cast<char>(c));
                }
                break;

            case State::port:
                if (is_digit(c)) {
                    buffer.push_back(static_cast<char>(c));
                } else if (ends_authority(c)) {
                    if (!buffer.empty()) {
                        const auto digits = buffer.find_first_not_of('0');
                        const std::string significant = digits == std::string::npos ? "0" : buffer.substr(digits);
                        if (significant.size() > 5 || std::stol(significant) > 65535)
                            return fail(kInvalidPort);
                        const auto port = static_cast<std::uint16_t>(std::stol(significant));
                        if (port == default_port(m_url.m_scheme))
                            m_url.m_port.reset();
                        else
                            m_url.m_port = port;
                        buffer.clear();
                    }
                    state = State::path_start;
                    --m_at;
                } else {
                    return fail(kInvalidPort);
                }
                break;

            case State::file:
            case State::file_slash:
                if (state == State::file)
                    m_url.m_host = "";
                if (c == '/' || c == '\\') {
                    state = state == State::file ? State::file_slash : State::file_host;
                } else {
                    state = State::path;
                    --m_at;
                }
                break;

            case State::file_host:
                if (c == kEnd || c == '/' || c == '\\' || c == '?' || c == '#') {
                    --m_at;
                    if (is_windows_drive_letter(buffer)) {
                        // the buffer stays: it is the path's first segment
                        state = State::path;
                    } else if (buffer.empty()) {
                        m_url.m_host = "";
                        state = State::path_start;
                    } else {
                        auto host = parse_host(buffer, false);
                        if (!host)
                            return host.error();
                        m_url.m_host = *host == "localhost" ? std::string() : std::move(*host);
                        buffer.clear();
                        state = State::path_start;
                    }
                } else {
                    buffer.push_back(static_cast<char>(c));
                }
                break;

            case State::path_start:
                if (special()) {
                    state = State::path;
                    if (c != '/' && c != '\\')
                        --m_at;
                } else if (c == '?') {
                    m_url.m_query.emplace();
                    state = State::query;
                } else if (c == '#') {
                    m_url.m_fragment.emplace();
                    state = State::fragment;
                } else if (c != kEnd) {
                    state = State::path;
                    if (c != '/')
                        --m_at;
                }
                break;

            case State::path:
                if (c == kEnd || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
                    const bool slash = c == '/' || (special() && c == '\\');
                    if (is_double_dot(buffer)) {
                        shorten_path();
                        if (!slash)
                            m_url.m_path.emplace_back();
                    } else if (is_single_dot(buffer) && !slash) {
                        m_url.m_path.emplace_back();
                    } else if (!is_single_dot(buffer)) {
                        if (m_url.m_scheme == "file" && m_url.m_path.empty() && is_windows_drive_letter(buffer))
                            buffer[1] = ':';
                        m_url.m_path.push_back(buffer);
                    }
                    buffer.clear();
                    if (c == '?') {
                        m_url.m_query.emplace();
                        state = State::query;
                    } else if (c == '#') {
                        m_url.m_fragment.emplace();
                        state = State::fragment;
                    }
                } else {
                    append_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::path);
                }
                break;

            case State::opaque_path:
                if (c == '?') {
                    m_url.m_query.emplace();
                    state = State::query;
                } else if (c == '#') {
                    m_url.m_fragment.emplace();
                    state = State::fragment;
                } else if (c == ' ') {
                    const int next = at(m_at + 1);
                    *m_url.m_opaque_path += next == '?' || next == '#' ? "%20" : " ";
                } else if (c != kEnd) {
                    append_encoded(*m_url.m_opaque_path, static_cast<unsigned char>(c), EncodeSet::c0_control);
                }
                break;

            case State::query:
                if (c == '#' || c == kEnd) {
                    *m_url.m_query += encoded(buffer, special() ? EncodeSet::special_query : EncodeSet::query);
                    buffer.clear();
                    if (c == '#') {
                        m_url.m_fragment.emplace();
                        state = State::fragment;
                    }
                } else {
                    buffer.push_back(static_cast<char>(c));
                }
                break;

            case State::fragment:
                if (c != kEnd)
                    append_encoded(*m_url.m_fragment, static_cast<unsigned char>(c), EncodeSet::fragment);
                break;
            }
            if (m_at >= m_input.size())
                break;
        }
        return std::move(m_url);
    }

private:
    int at(std::size_t i) const { return i < m_input.size() ? static_cast<unsigned char>(m_input[i]) : kEnd; }
    bool special() const { return is_special_scheme(m_url.m_scheme); }
    bool ends_authority(int c) const { return c == kEnd || c == '/' || c == '?' || c == '#' || (special() && c == '\\'); }

    Result<void> take_host(std::string& buffer)
    {
        auto host = parse_host(buffer, !special());
        if (!host)
            return host.error();
        m_url.m_host = std::move(*host);
        buffer.clear();
        return ok();
    }

    void shorten_path()
    {
        auto& path = m_url.m_path;
        if (m_url.m_scheme == "file" && path.size() == 1 && is_windows_drive_letter(path[0], true))
            return;
        if (!path.empty())
            path.pop_back();
    }

    std::string m_input;
    std::size_t m_at = 0;
    Url m_url;
};

Result<Url> Url::parse(std::string_view text)
{
    // C0 controls and spaces at both ends go, tabs and newlines anywhere
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.remove_suffix(1);
    std::string input;
    input.reserve(text.size());
    for (const char c : text)
        if (c != '\t' && c != '\n' && c != '\r')
            input.push_back(c);
    return UrlParser(lossy_utf8(input)).run();
}

bool Url::is_special() const { return is_special_scheme(m_scheme); }

long Url::port() const
{
    if (m_port)
        return *m_port;
    return default_port(m_scheme).value_or(0);
}

std::string Url::path() const
{
    if (m_opaque_path)
        return *m_opaque_path;
    std::string out;
    for (const auto& segment : m_path)
        out += "/" + segment;
    return out;
}

Result<void> Url::set_scheme(std::string_view scheme)
{
    const std::string lower = ascii_lower(scheme);
    if (!is_special() || !is_special_scheme(lower) || lower == "file" || m_scheme == "file")
        return fail("the scheme cannot be changed");
    m_scheme = lower;
    if (m_port == default_port(m_scheme))
        m_port.reset();
    return ok();
}

std::string Url::text() const
{
    std::string out = m_scheme + ":";
    if (m_host) {
        out += "//";
        if (has_user_info()) {
            out += m_user;
            if (has_password())
                out += ":" + m_password;
            out += "@";
        }
        out += *m_host;
        if (m_port)
            out += ":" + std::to_string(*m_port);
    } else if (!m_opaque_path && m_path.size() > 1 && m_path[0].empty()) {
        // keeps "//" at the path's start from reading as a host
        out += "/.";
    }
    out += path();
    if (m_query)
        out += "?" + *m_query;
    if (m_fragment)
        out += "#" + *m_fragment;
    return out;
}

}  // namespace core
