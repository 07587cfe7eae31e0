#include "core/uuid.hpp"

#include "core/hex.hpp"

#include <openssl/rand.h>

namespace core {

namespace {

std::optional<Uuid> parse_digits(std::string_view text, bool hyphenated)
{
    Uuid uuid{};
    size_t byte = 0;
    for (size_t i = 0; i < text.size();) {
        if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = hex_digit_value(static_cast<unsigned char>(text[i]));
        const int low = i + 1 < text.size() ? hex_digit_value(static_cast<unsigned char>(text[i + 1])) : -1;
        if (high < 0 || low < 0 || byte >= uuid.size())
            return std::nullopt;
        uuid[byte++] = static_cast<std::uint8_t>(high << 4 | low);
        i += 2;
    }
    if (byte != uuid.size())
        return std::nullopt;
    return uuid;
}

bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

}  // namespace

std::optional<Uuid> parse_uuid(std::string_view text)
{
    switch (text.size()) {
    case 32: return parse_digits(text, false);
    case 36: return parse_digits(text, true);
    case 38:
        if (text.front() != '{' || text.back() != '}')
            return std::nullopt;
        return parse_digits(text.substr(1, 36), true);
    case 45:
        if (!equals_ignoring_ascii_case(text.substr(0, 9), "urn:uuid:"))
            return std::nullopt;
        return parse_digits(text.substr(9), true);
    default: return std::nullopt;
    }
}

std::string hyphenated_lower(const Uuid& uuid)
{
    static constexpr std::size_t kHyphens[] = {8, 13, 18, 23};
    std::string text = lower_hex(uuid);
    for (const std::size_t at : kHyphens)
        text.insert(at, 1, '-');
    return text;
}

std::string simple_lower(const Uuid& uuid) { return lower_hex(uuid); }

Uuid as_uuid_v4(Uuid bytes)
{
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return bytes;
}

std::optional<Uuid> random_uuid_v4()
{
    Uuid uuid{};
    if (RAND_bytes(uuid.data(), static_cast<int>(uuid.size())) != 1)
        return std::nullopt;
    return as_uuid_v4(uuid);
}

}  // namespace core
