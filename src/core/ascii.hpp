#pragma once
// ASCII case folding for names that the rules compare without regard to case.

#include <string>
#include <string_view>

namespace core {

// Only A-Z change.
inline std::string ascii_lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace core
