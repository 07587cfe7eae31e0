#pragma once
// Hexadecimal digits: decoding one, encoding bytes, and the percent-encoding of one byte.

#include <cstdint>
#include <span>
#include <string>

namespace core {

// 0 to 15 for a hexadecimal digit of either case, else -1.
constexpr int hex_digit_value(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Two lower-case hexadecimal digits for each byte.
std::string lower_hex(std::span<const std::uint8_t> bytes);

// "%" and the byte's two upper-case hexadecimal digits.
inline void append_percent_encoded(std::string& out, unsigned char byte)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
}

}  // namespace core
