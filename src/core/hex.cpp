#include "core/hex.hpp"

#include <sodium.h>

namespace core {

std::string lower_hex(std::span<const std::uint8_t> bytes)
{
    // sodium_bin2hex writes a terminating zero after the digits
    std::string text(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes.data(), bytes.size());
    text.pop_back();
    return text;
}

}  // namespace core
