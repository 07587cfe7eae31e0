#pragma once
// Standard base64 (A-Z a-z 0-9 + /) with canonical "=" padding, nothing else accepted.
// The failure texts name the offending byte and its offset.

#include "platform/result.hpp"

#include <string>
#include <string_view>

namespace core {

Result<std::string> decode_base64_canonical(std::string_view text);

// Standard alphabet with "=" padding.
std::string encode_base64(std::string_view bytes);

// URL-safe alphabet ("-" and "_"), no padding.
std::string encode_base64url_unpadded(std::string_view bytes);

}  // namespace core
