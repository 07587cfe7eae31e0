#pragma once
// UTF-8: checks with the position of the first bad byte, trimming white space, UTF-16 length and
// the lossy reading.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace core {

struct Utf8Error {
    std::size_t valid_up_to = 0;
    // Bytes of the invalid sequence; absent when the text ends inside a sequence.
    std::optional<std::size_t> error_length;
};

// Shortest forms only; no surrogates, nothing above U+10FFFF.
std::optional<Utf8Error> find_utf8_error(std::string_view bytes);
inline bool is_valid_utf8(std::string_view bytes) { return !find_utf8_error(bytes); }

// "invalid utf-8 sequence of 1 bytes from index 3", "incomplete utf-8 byte sequence from index 7"
std::string utf8_error_text(const Utf8Error& error);

// Unicode white space (the White_Space property) removed from both ends of UTF-8 text. Other bytes
// are decoded without checks (a stray byte counts as the code point of its value): callers that
// may get them check the text first.
std::string_view trim_unicode_whitespace(std::string_view text);

// UTF-16 code units of valid UTF-8 text.
std::size_t utf16_length(std::string_view text);
// The text with every invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace core
