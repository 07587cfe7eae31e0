#pragma once
// minisign public keys and signatures (Ed25519; the prehashed form signs BLAKE2b-512 of the file).

#include "platform/result.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell::minisign {

inline constexpr const char* kBadKey = "Der öffentliche Update-Schlüssel ist ungültig.";
inline constexpr const char* kBadSignature = "Die Signatur des Updates ist ungültig.";

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct Signature {
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};         // over BLAKE2b-512 of the file
    std::string trusted_comment;                      // without "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{};  // over signature + trusted comment
};

// The text of a public-key file: an untrusted comment line and the key line.
Result<PublicKey> parse_public_key(std::string_view file_text);
// The four lines of a signature file. Only the prehashed form ("ED") is accepted.
Result<Signature> parse_signature(std::string_view file_text);

// The trusted comment is signed with the key; false when it was not.
bool trusted_comment_verifies(const PublicKey& key, const Signature& signature);

// The value of the one "version:" field of a trusted comment (fields separated by tabs or
// spaces); none when no field or more than one names a version.
std::optional<std::string> signed_version(std::string_view trusted_comment);

// BLAKE2b-512 over a file's bytes, fed in parts.
class FileHash {
public:
    FileHash();
    void update(std::string_view bytes);
    std::array<std::uint8_t, 64> finish();

private:
    alignas(64) std::array<unsigned char, 384> m_state{};
};

bool file_signature_verifies(const PublicKey& key, const Signature& signature, const std::array<std::uint8_t, 64>& file_hash);

}  // namespace shell::minisign
