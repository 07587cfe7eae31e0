#include "core/utf8.hpp"

#include <cstdint>
#include <cstring>
#include <utility>

namespace core {

std::optional<Utf8Error> find_utf8_error(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        // eight ASCII bytes at a time
        if (data[i] < 0x80) {
            while (i + 8 <= size) {
                std::uint64_t word;
                std::memcpy(&word, data + i, 8);
                if (word & 0x8080808080808080ull)
                    break;
                i += 8;
            }
            while (i < size && data[i] < 0x80)
                ++i;
            if (i == size)
                break;
        }
        const std::size_t start = i;
        const unsigned char first = data[i];
        auto next = [&](std::size_t offset) -> int { return start + offset < size ? data[start + offset] : -1; };
        auto continuation = [](int byte) { return byte >= 0x80 && byte <= 0xBF; };
        std::size_t width = 0;
        int low = 0x80, high = 0xBF;  // allowed range of the second byte
        if (first >= 0xC2 && first <= 0xDF) {
            width = 2;
        } else if (first >= 0xE0 && first <= 0xEF) {
            width = 3;
            if (first == 0xE0)
                low = 0xA0;
            else if (first == 0xED)
                high = 0x9F;
        } else if (first >= 0xF0 && first <= 0xF4) {
            width = 4;
            if (first == 0xF0)
                low = 0x90;
            else if (first == 0xF4)
                high = 0x8F;
        } else {
            return Utf8Error{start, 1};
        }
        const int second = next(1);
        if (second < 0)
            return Utf8Error{start, std::nullopt};
        if (second < low || second > high)
            return Utf8Error{start, 1};
        for (std::size_t k = 2; k < width; ++k) {
            const int byte = next(k);
            if (byte < 0)
                return Utf8Error{start, std::nullopt};
            if (!continuation(byte))
                return Utf8Error{start, k};
        }
        i = start + width;
    }
    return std::nullopt;
}

std::string utf8_error_text(const Utf8Error& error)
{
    if (error.error_length)
        return "invalid utf-8 sequence of " + std::to_string(*error.error_length) + " bytes from index " +
               std::to_string(error.valid_up_to);
    return "incomplete utf-8 byte sequence from index " + std::to_string(error.valid_up_to);
}

namespace {

bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point that starts at `at` and its byte length; a stray byte counts as itself.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || at + length > text.size())
        return {lead, 1};
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        c = c << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return {c, length};
}

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const auto [c, length] = decode_at(text, start);
        if (!is_white_space(c))
            break;
        start += length;
    }
    text.remove_prefix(start);
    // from the end: step back over continuation bytes to the start of the last code point
    while (!text.empty()) {
        std::size_t at = text.size() - 1;
        while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80 && text.size() - at < 4)
            --at;
        const auto [c, length] = decode_at(text, at);
        if (at + length != text.size() || !is_white_space(c))
            break;
        text.remove_suffix(length);
    }
    return text;
}

std::size_t utf16_length(std::string_view text)
{
    std::size_t units = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace core

namespace core {

std::string lossy_utf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    while (auto bad = find_utf8_error(bytes)) {
        text.append(bytes.substr(0, bad->valid_up_to));
        text.append("\xEF\xBF\xBD");
        const std::size_t skip = bad->valid_up_to + bad->error_length.value_or(bytes.size() - bad->valid_up_to);
        bytes.remove_prefix(skip);
    }
    text.append(bytes);
    return text;
}

}  // namespace core
