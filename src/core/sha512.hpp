#pragma once
// SHA-512 over data that arrives in parts (OpenSSL EVP).

#include <memory>
#include <string>
#include <string_view>

namespace core {

class Sha512Stream {
public:
    Sha512Stream();
    ~Sha512Stream();
    Sha512Stream(const Sha512Stream&) = delete;
    Sha512Stream& operator=(const Sha512Stream&) = delete;

    void update(std::string_view bytes);
    // 128 lower-case hexadecimal digits; the stream starts anew afterwards.
    std::string finish_hex();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

}  // namespace core
