#pragma once
// UUID text forms: simple, hyphenated, braced and URN in; hyphenated lower case out.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

using Uuid = std::array<std::uint8_t, 16>;

// Told apart by byte length (32, 36, 38, 45); no trimming, hexadecimal digits of either case.
std::optional<Uuid> parse_uuid(std::string_view text);

// "67e55044-10b1-426f-9247-bb680e5fe0c8"
std::string hyphenated_lower(const Uuid& uuid);

// "67e5504410b1426f9247bb680e5fe0c8"
std::string simple_lower(const Uuid& uuid);

// `bytes` with the version and variant bits of a version-4 UUID.
Uuid as_uuid_v4(Uuid bytes);

// A version-4 UUID from the system's cryptographically secure random source; none when that
// source fails.
std::optional<Uuid> random_uuid_v4();

}  // namespace core
