#include "shell/minisign.hpp"

#include "core/base64.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace shell::minisign {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

static_assert(sizeof(crypto_generichash_blake2b_state) <= 384);

std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The lines of a minisign file without the trailing empty ones.
std::vector<std::string_view> content_lines(std::string_view text)
{
    auto lines = split_lines(text);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

std::optional<std::string> decode(std::string_view line, size_t size)
{
    auto bytes = core::decode_base64_canonical(line);
    if (!bytes || bytes->size() != size)
        return std::nullopt;
    return std::move(*bytes);
}

template <size_t N>
void copy_into(std::array<std::uint8_t, N>& target, std::string_view bytes)
{
    std::memcpy(target.data(), bytes.data(), N);
}

bool ready()
{
    static const bool initialised = sodium_init() >= 0;
    return initialised;
}

}  // namespace

Result<PublicKey> parse_public_key(std::string_view file_text)
{
    const auto lines = content_lines(file_text);
    if (lines.size() != 2 || !lines[0].starts_with(kUntrusted))
        return fail(kBadKey);
    const auto bytes = decode(lines[1], 2 + 8 + 32);
    if (!bytes || !bytes->starts_with("Ed"))
        return fail(kBadKey);
    PublicKey key;
    copy_into(key.key_id, std::string_view(*bytes).substr(2, 8));
    copy_into(key.key, std::string_view(*bytes).substr(10, 32));
    return key;
}

Result<Signature> parse_signature(std::string_view file_text)
{
    const auto lines = content_lines(file_text);
    if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
        return fail(kBadSignature);
    const auto signature_bytes = decode(lines[1], 2 + 8 + 64);
    const auto global_bytes = decode(lines[3], 64);
    if (!signature_bytes || !global_bytes || !signature_bytes->starts_with("ED"))
        return fail(kBadSignature);
    Signature signature;
    copy_into(signature.key_id, std::string_view(*signature_bytes).substr(2, 8));
    copy_into(signature.signature, std::string_view(*signature_bytes).substr(10, 64));
    signature.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    copy_into(signature.global_signature, *global_bytes);
    return signature;
}

bool trusted_comment_verifies(const PublicKey& key, const Signature& signature)
{
    if (!ready())
        return false;
    std::string message(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
    message += signature.trusted_comment;
    return crypto_sign_verify_detached(signature.global_signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.key.data()) == 0;
}

std::optional<std::string> signed_version(std::string_view trusted_comment)
{
    constexpr std::string_view kField = "version:";
    std::optional<std::string> version;
    size_t at = 0;
    while (at < trusted_comment.size()) {
        const auto end = std::min(trusted_comment.find_first_of(" \t", at), trusted_comment.size());
        const std::string_view field = trusted_comment.substr(at, end - at);
        if (field.starts_with(kField)) {
            if (version)
                return std::nullopt;
            version = std::string(field.substr(kField.size()));
        }
        at = end + 1;
    }
    if (version && version->empty())
        return std::nullopt;
    return version;
}

FileHash::FileHash()
{
    ready();
    crypto_generichash_blake2b_init(reinterpret_cast<crypto_generichash_blake2b_state*>(m_state.data()), nullptr, 0, 64);
}

void FileHash::update(std::string_view bytes)
{
    crypto_generichash_blake2b_update(reinterpret_cast<crypto_generichash_blake2b_state*>(m_state.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::array<std::uint8_t, 64> FileHash::finish()
{
    std::array<std::uint8_t, 64> hash{};
    crypto_generichash_blake2b_final(reinterpret_cast<crypto_generichash_blake2b_state*>(m_state.data()), hash.data(),
                                     hash.size());
    return hash;
}

bool file_signature_verifies(const PublicKey& key, const Signature& signature, const std::array<std::uint8_t, 64>& file_hash)
{
    return ready() && key.key_id == signature.key_id &&
           crypto_sign_verify_detached(signature.signature.data(), file_hash.data(), file_hash.size(), key.key.data()) == 0;
}

}  // namespace shell::minisign
