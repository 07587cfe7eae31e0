#include "core/strict_json.hpp"

#include "core/hex.hpp"
#include "core/utf8.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace core {

namespace {

using json = nlohmann::json;

constexpr int kDepthLimit = 128;

enum class Fault {
    eof_list,
    eof_object,
    eof_string,
    eof_value,
    expected_colon,
    expected_list_comma_or_end,
    expected_object_comma_or_end,
    expected_ident,
    expected_value,
    invalid_escape,
    invalid_number,
    number_out_of_range,
    invalid_code_point,
    control_character,
    key_must_be_string,
    lone_surrogate,
    trailing_comma,
    trailing_characters,
    unexpected_end_of_hex_escape,
    recursion_limit,
};

const char* fault_text(Fault fault)
{
    switch (fault) {
    case Fault::eof_list: return "EOF while parsing a list";
    case Fault::eof_object: return "EOF while parsing an object";
    case Fault::eof_string: return "EOF while parsing a string";
    case Fault::eof_value: return "EOF while parsing a value";
    case Fault::expected_colon: return "expected `:`";
    case Fault::expected_list_comma_or_end: return "expected `,` or `]`";
    case Fault::expected_object_comma_or_end: return "expected `,` or `}`";
    case Fault::expected_ident: return "expected ident";
    case Fault::expected_value: return "expected value";
    case Fault::invalid_escape: return "invalid escape";
    case Fault::invalid_number: return "invalid number";
    case Fault::number_out_of_range: return "number out of range";
    case Fault::invalid_code_point: return "invalid unicode code point";
    case Fault::control_character: return "control character (\\u0000-\\u001F) found while parsing a string";
    case Fault::key_must_be_string: return "key must be a string";
    case Fault::lone_surrogate: return "lone leading surrogate in hex escape";
    case Fault::trailing_comma: return "trailing comma";
    case Fault::trailing_characters: return "trailing characters";
    case Fault::unexpected_end_of_hex_escape: return "unexpected end of hex escape";
    case Fault::recursion_limit: return "recursion limit exceeded";
    }
    return "invalid JSON";
}

void append_code_point(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

struct Number {
    enum Kind { unsigned_integer, signed_integer, floating } kind = unsigned_integer;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double d = 0;
};

// The recursive reader. `Sink` receives the values; it decides whether strings are decoded.
template <typename Sink>
class Reader {
public:
    Reader(std::string_view text, Sink& sink, std::size_t start = 0) : m_text(text), m_sink(sink), m_index(start) {}

    std::optional<JsonError> run()
    {
        if (value() && !at_end_after_whitespace())
            peek_fail(Fault::trailing_characters);
        return std::move(m_error);
    }

    // One value from the start index; nothing after it is looked at.
    std::optional<JsonError> run_prefix(std::size_t& end)
    {
        value();
        end = m_index;
        return std::move(m_error);
    }

private:
    std::size_t size() const { return m_text.size(); }
    bool at_eof() const { return m_index >= size(); }
    unsigned char peek() const { return static_cast<unsigned char>(m_text[m_index]); }

    // Fault positions: "error" names the byte just consumed, "peek_error" the byte ahead.
    bool fail_here(Fault fault) { return record(fault, m_index); }
    bool peek_fail(Fault fault) { return record(fault, std::min(size(), m_index + 1)); }
    bool record(Fault fault, std::size_t index)
    {
        m_error = json_error_at(m_text, index, fault_text(fault));
        return false;
    }

    // Skips whitespace; false at the end of the text.
    bool skip_whitespace()
    {
        while (m_index < size()) {
            const unsigned char c = peek();
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r')
                return true;
            ++m_index;
        }
        return false;
    }
    bool at_end_after_whitespace() { return !skip_whitespace(); }

    bool value()
    {
        if (!skip_whitespace())
            return peek_fail(Fault::eof_value);
        switch (peek()) {
        case 'n':
            ++m_index;
            if (!ident("ull"))
                return false;
            m_sink.null_value();
            return true;
        case 't':
            ++m_index;
            if (!ident("rue"))
                return false;
            m_sink.bool_value(true);
            return true;
        case 'f':
            ++m_index;
            if (!ident("alse"))
                return false;
            m_sink.bool_value(false);
            return true;
        case '-': ++m_index; return number(false, m_index - 1);
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': return number(true, m_index);
        case '"': {
            ++m_index;
            std::string_view raw;
            if (!string(Sink::kDecodeValues, raw))
                return false;
            m_sink.string_value(Sink::kDecodeValues ? std::string_view(m_scratch) : raw);
            return true;
        }
        case '[':
            if (--m_depth_left == 0)
                return peek_fail(Fault::recursion_limit);
            ++m_index;
            if (!array())
                return false;
            ++m_depth_left;
            return true;
        case '{':
            if (--m_depth_left == 0)
                return peek_fail(Fault::recursion_limit);
            ++m_index;
            if (!object())
                return false;
            ++m_depth_left;
            return true;
        default: return peek_fail(Fault::expected_value);
        }
    }

    bool ident(std::string_view rest)
    {
        for (const char expected : rest) {
            if (at_eof())
                return fail_here(Fault::eof_value);
            if (m_text[m_index++] != expected)
                return fail_here(Fault::expected_ident);
        }
        return true;
    }

    bool array()
    {
        m_sink.begin_array();
        bool first = true;
        for (;;) {
            if (!skip_whitespace())
                return peek_fail(Fault::eof_list);
            unsigned char c = peek();
            if (c == ']') {
                ++m_index;
                m_sink.end_array();
                return true;
            }
            if (!first) {
                if (c != ',')
                    return peek_fail(Fault::expected_list_comma_or_end);
                ++m_index;
                if (!skip_whitespace())
                    return peek_fail(Fault::eof_value);
                if (peek() == ']')
                    return peek_fail(Fault::trailing_comma);
            }
            first = false;
            if (!value())
                return false;
        }
    }

    bool object()
    {
        m_sink.begin_object();
        bool first = true;
        for (;;) {
            if (!skip_whitespace())
                return peek_fail(Fault::eof_object);
            unsigned char c = peek();
            if (c == '}') {
                ++m_index;
                m_sink.end_object();
                return true;
            }
            if (!first) {
                if (c != ',')
                    return peek_fail(Fault::expected_object_comma_or_end);
                ++m_index;
                if (!skip_whitespace())
                    return peek_fail(Fault::eof_value);
                c = peek();
            }
            first = false;
            if (c == '}')
                return peek_fail(Fault::trailing_comma);
            if (c != '"')
                return peek_fail(Fault::key_must_be_string);
            ++m_index;
            std::string_view raw;
            if (!string(true, raw))
                return false;
            m_sink.key(m_scratch);
            if (!skip_whitespace())
                return peek_fail(Fault::eof_object);
            if (peek() != ':')
                return peek_fail(Fault::expected_colon);
            ++m_index;
            if (!value())
                return false;
        }
    }

    // After the opening quote. Decoded text in m_scratch when `decode`; `raw` spans the
    // bytes between the quotes.
    bool string(bool decode, std::string_view& raw)
    {
        const std::size_t begin = m_index;
        std::size_t copied = m_index;
        bool high_bytes = false;
        if (decode)
            m_scratch.clear();
        for (;;) {
            skip_plain_string_bytes(high_bytes);
            while (m_index < size()) {
                const unsigned char c = peek();
                if (c == '"' || c == '\\' || c < 0x20)
                    break;
                high_bytes |= c >= 0x80;
                ++m_index;
            }
            if (at_eof())
                return fail_here(Fault::eof_string);
            const unsigned char c = peek();
            if (c == '"') {
                if (decode)
                    m_scratch.append(m_text.substr(copied, m_index - copied));
                raw = m_text.substr(begin, m_index - begin);
                ++m_index;
                if (high_bytes && !is_valid_utf8(raw))
                    return fail_here(Fault::invalid_code_point);
                return true;
            }
            if (c == '\\') {
                if (decode)
                    m_scratch.append(m_text.substr(copied, m_index - copied));
                ++m_index;
                if (!escape(decode))
                    return false;
                copied = m_index;
                continue;
            }
            ++m_index;
            return fail_here(Fault::control_character);
        }
    }

    // Eight bytes at a time while none of them is a quote, a backslash or a control byte.
    void skip_plain_string_bytes(bool& high_bytes)
    {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        constexpr std::uint64_t kHighs = 0x8080808080808080ull;
        std::uint64_t seen = 0;
        while (size() - m_index >= 8) {
            std::uint64_t word;
            std::memcpy(&word, m_text.data() + m_index, 8);
            const std::uint64_t quote = word ^ (kOnes * '"');
            const std::uint64_t backslash = word ^ (kOnes * '\\');
            // a zero byte in quote or backslash, or a byte below 0x20 in word
            const std::uint64_t stop = ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
                                       ((word - kOnes * 0x20) & ~word);
            if (stop & kHighs)
                break;
            seen |= word;
            m_index += 8;
        }
        high_bytes |= (seen & kHighs) != 0;
    }

    bool escape(bool decode)
    {
        if (at_eof())
            return fail_here(Fault::eof_string);
        const char c = m_text[m_index++];
        char out = 0;
        switch (c) {
        case '"': out = '"'; break;
        case '\\': out = '\\'; break;
        case '/': out = '/'; break;
        case 'b': out = '\b'; break;
        case 'f': out = '\f'; break;
        case 'n': out = '\n'; break;
        case 'r': out = '\r'; break;
        case 't': out = '\t'; break;
        case 'u': return unicode_escape(decode);
        default: return fail_here(Fault::invalid_escape);
        }
        if (decode)
            m_scratch.push_back(out);
        return true;
    }

    bool hex_escape(std::uint32_t& value)
    {
        if (size() - m_index < 4) {
            m_index = size();
            return fail_here(Fault::eof_string);
        }
        value = 0;
        bool valid = true;
        for (int i = 0; i < 4; ++i) {
            const int digit = hex_digit_value(static_cast<unsigned char>(m_text[m_index + i]));
            valid &= digit >= 0;
            value = value << 4 | static_cast<std::uint32_t>(digit < 0 ? 0 : digit);
        }
        m_index += 4;
        if (!valid)
            return fail_here(Fault::invalid_escape);
        return true;
    }

    bool unicode_escape(bool decode)
    {
        std::uint32_t first = 0;
        if (!hex_escape(first))
            return false;
        if (first >= 0xDC00 && first <= 0xDFFF)
            return fail_here(Fault::lone_surrogate);
        if (first < 0xD800 || first > 0xDBFF) {
            if (decode)
                append_code_point(m_scratch, first);
            return true;
        }
        for (const char expected : {'\\', 'u'}) {
            if (at_eof())
                return fail_here(Fault::eof_string);
            const bool matches = m_text[m_index] == expected;
            ++m_index;
            if (!matches)
                return fail_here(Fault::unexpected_end_of_hex_escape);
        }
        std::uint32_t second = 0;
        if (!hex_escape(second))
            return false;
        if (second < 0xDC00 || second > 0xDFFF)
            return fail_here(Fault::lone_surrogate);
        if (decode)
            append_code_point(m_scratch, (((first - 0xD800) << 10) | (second - 0xDC00)) + 0x10000);
        return true;
    }

    static bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

    // After an optional minus; `start` is where the token began.
    bool number(bool positive, std::size_t start)
    {
        if (at_eof())
            return fail_here(Fault::eof_value);
        const unsigned char lead = m_text[m_index++];
        std::uint64_t significand = 0;
        bool is_float = false;
        if (lead == '0') {
            if (!at_eof() && is_digit(peek()))
                return peek_fail(Fault::invalid_number);
        } else if (lead >= '1' && lead <= '9') {
            significand = lead - '0';
            while (!at_eof() && is_digit(peek())) {
                const unsigned digit = peek() - '0';
                if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
                    is_float = true;  // too long for an integer: read as a float
                else
                    significand = significand * 10 + digit;
                ++m_index;
            }
        } else {
            return fail_here(Fault::invalid_number);
        }
        if (!at_eof() && peek() == '.') {
            is_float = true;
            ++m_index;
            if (at_eof())
                return peek_fail(Fault::eof_value);
            if (!is_digit(peek()))
                return peek_fail(Fault::invalid_number);
            while (!at_eof() && is_digit(peek()))
                ++m_index;
        }
        if (!at_eof() && (peek() == 'e' || peek() == 'E')) {
            is_float = true;
            ++m_index;
            if (!at_eof() && (peek() == '+' || peek() == '-'))
                ++m_index;
            if (at_eof())
                return fail_here(Fault::eof_value);
            if (!is_digit(m_text[m_index++]))
                return fail_here(Fault::invalid_number);
            while (!at_eof() && is_digit(peek()))
                ++m_index;
        }
        const std::string_view token = m_text.substr(start, m_index - start);
        Number parsed;
        if (!is_float) {
            if (positive) {
                parsed.kind = Number::unsigned_integer;
                parsed.u = significand;
            } else if (significand != 0 && significand <= std::uint64_t{1} << 63) {
                parsed.kind = Number::signed_integer;
                parsed.i = static_cast<std::int64_t>(0 - significand);
            } else {
                parsed.kind = Number::floating;
                parsed.d = -static_cast<double>(significand);
            }
        } else {
            parsed.kind = Number::floating;
            const auto converted = std::from_chars(token.data(), token.data() + token.size(), parsed.d);
            if (converted.ec == std::errc::result_out_of_range) {
                if (overflows(token))
                    return fail_here(Fault::number_out_of_range);
                parsed.d = positive ? 0.0 : -0.0;
            }
        }
        m_sink.number_value(token, parsed);
        return true;
    }

    // Out of range is overflow when the decimal exponent is positive, underflow otherwise.
    static bool overflows(std::string_view token)
    {
        std::size_t i = token.front() == '-' ? 1 : 0;
        long long magnitude = 0;
        bool seen_digit = false;
        bool in_fraction = false;
        for (; i < token.size() && token[i] != 'e' && token[i] != 'E'; ++i) {
            if (token[i] == '.') {
                in_fraction = true;
                continue;
            }
            if (!seen_digit && token[i] == '0') {
                if (in_fraction)
                    --magnitude;
                continue;
            }
            if (!seen_digit && in_fraction)
                --magnitude;
            seen_digit = true;
            if (!in_fraction)
                ++magnitude;
        }
        if (!seen_digit)
            return false;
        long long exponent = 0;
        if (i < token.size()) {
            ++i;
            bool negative = false;
            if (token[i] == '+' || token[i] == '-')
                negative = token[i++] == '-';
            for (; i < token.size() && exponent < 100000; ++i)
                exponent = exponent * 10 + (token[i] - '0');
            if (negative)
                exponent = -exponent;
        }
        return magnitude + exponent > 0;
    }

    std::string_view m_text;
    Sink& m_sink;
    std::size_t m_index = 0;
    int m_depth_left = kDepthLimit;
    std::string m_scratch;
    std::optional<JsonError> m_error;
};

// Tracks only what the state check needs: the top-level "schemaVersion".
struct CheckSink {
    static constexpr bool kDecodeValues = false;
    int depth = 0;
    bool top_is_object = false;
    bool at_schema_version = false;
    bool schema_version_one = false;

    void scalar(bool is_one)
    {
        if (depth == 1 && at_schema_version)
            schema_version_one = is_one;
    }
    void null_value() { scalar(false); }
    void bool_value(bool) { scalar(false); }
    void number_value(std::string_view token, const Number&) { scalar(token == "1"); }
    void string_value(std::string_view) { scalar(false); }
    void begin_array()
    {
        scalar(false);
        ++depth;
    }
    void end_array() { --depth; }
    void begin_object()
    {
        scalar(false);
        if (depth == 0)
            top_is_object = true;
        ++depth;
    }
    void end_object() { --depth; }
    void key(std::string_view name)
    {
        if (depth == 1)
            at_schema_version = name == "schemaVersion";
    }
};

// Builds the value; repeated keys keep the last one.
struct BuildSink {
    static constexpr bool kDecodeValues = true;
    std::vector<json> stack;
    std::vector<std::string> keys;
    json result;

    void add(json value)
    {
        if (stack.empty()) {
            result = std::move(value);
        } else if (stack.back().is_array()) {
            stack.back().push_back(std::move(value));
        } else {
            stack.back()[keys.back()] = std::move(value);
            keys.pop_back();
        }
    }
    void null_value() { add(nullptr); }
    void bool_value(bool value) { add(value); }
    void number_value(std::string_view, const Number& number)
    {
        switch (number.kind) {
        case Number::unsigned_integer: add(number.u); break;
        case Number::signed_integer: add(number.i); break;
        case Number::floating: add(number.d); break;
        }
    }
    void string_value(std::string_view text) { add(std::string(text)); }
    void begin_array() { stack.push_back(json::array()); }
    void begin_object() { stack.push_back(json::object()); }
    void end_array() { finish(); }
    void end_object() { finish(); }
    void finish()
    {
        json done = std::move(stack.back());
        stack.pop_back();
        add(std::move(done));
    }
    void key(std::string_view name) { keys.emplace_back(name); }
};

}  // namespace

JsonError json_error_at(std::string_view text, std::size_t index, std::string message)
{
    std::size_t start_of_line = 0;
    std::size_t line = 1;
    for (std::size_t i = 0; i < index && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            start_of_line = i + 1;
        }
    }
    return JsonError{std::move(message), line, index - start_of_line};
}

std::optional<JsonError> parse_json_at(std::string_view text, std::size_t& index, nlohmann::json& value)
{
    BuildSink sink;
    Reader<BuildSink> reader(text, sink, index);
    auto error = reader.run_prefix(index);
    if (!error)
        value = std::move(sink.result);
    return error;
}

std::string json_error_text(const JsonError& error)
{
    if (error.line == 0)
        return error.message;
    return error.message + " at line " + std::to_string(error.line) + " column " + std::to_string(error.column);
}

JsonCheck check_json(std::string_view text)
{
    CheckSink sink;
    Reader<CheckSink> reader(text, sink);
    JsonCheck check;
    check.error = reader.run();
    check.schema_version_one = !check.error && sink.top_is_object && sink.schema_version_one;
    return check;
}

Result<nlohmann::json> parse_json(std::string_view text)
{
    BuildSink sink;
    Reader<BuildSink> reader(text, sink);
    if (auto error = reader.run())
        return fail(json_error_text(*error));
    return std::move(sink.result);
}

}  // namespace core
