#pragma once
// "kest-managed.json": which launcher instance owns a Prism instance and which files the
// launcher placed in its game folder, each with the SHA-512 of the placed bytes.

#include "platform/result.hpp"

#include <map>
#include <string>
#include <string_view>

namespace prism {

inline constexpr const char* kManifestFile = "kest-managed.json";
inline constexpr std::uint64_t kManifestLimit = 1'048'576;

struct Manifest {
    std::string owner;                         // the stored instance's "id" text, as it stands
    std::map<std::string, std::string> files;  // path below "minecraft" -> lower-case SHA-512
};

// The strict reader: an object (any member order, unknown members skipped, no duplicates) or
// the array [owner, files]; failures are the reader's texts with line and column.
Result<Manifest> parse_manifest(std::string_view bytes);

// Pretty JSON, two spaces, keys in field order, LF line ends, no line feed at the end.
std::string write_manifest_json(const Manifest& manifest);

std::map<std::string, std::string> manifest_file_hashes(const std::map<std::string, std::string>& file_set);

// 128 lower-case hexadecimal digits.
std::string sha512_hex(std::string_view bytes);
// True unless `expected` is the digest of `bytes` (ASCII case ignored, exactly 128 bytes).
bool sha512_differs(std::string_view bytes, std::string_view expected);
// The same test against a digest already computed by sha512_hex.
bool digest_differs(std::string_view digest, std::string_view expected);

}  // namespace prism
