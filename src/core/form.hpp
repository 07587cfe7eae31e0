#pragma once
// application/x-www-form-urlencoded bodies and queries.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// Pairs in their order: A-Z a-z 0-9 and "*-._" kept, space as "+", every other byte as
// "%XX" with upper-case hexadecimal digits.
std::string form_urlencode(const FormPairs& pairs);

// The URL standard's reading: split at "&", empty pieces dropped, name and value split at the
// first "=", "+" as space, percent escapes decoded, invalid UTF-8 replaced by U+FFFD.
FormPairs form_urldecode(std::string_view text);

}  // namespace core
