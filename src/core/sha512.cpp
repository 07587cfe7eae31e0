#include "core/sha512.hpp"

#include "core/hex.hpp"

#include <openssl/evp.h>

namespace core {

struct Sha512Stream::Context {
    struct Free {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> context{EVP_MD_CTX_new()};
};

Sha512Stream::Sha512Stream() : m_context(std::make_unique<Context>())
{
    EVP_DigestInit_ex(m_context->context.get(), EVP_sha512(), nullptr);
}

Sha512Stream::~Sha512Stream() = default;

void Sha512Stream::update(std::string_view bytes) { EVP_DigestUpdate(m_context->context.get(), bytes.data(), bytes.size()); }

std::string Sha512Stream::finish_hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context->context.get(), digest, &length);
    EVP_DigestInit_ex(m_context->context.get(), EVP_sha512(), nullptr);
    return lower_hex(std::span<const std::uint8_t>(digest, length));
}

}  // namespace core
