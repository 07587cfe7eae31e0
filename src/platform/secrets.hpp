#pragma once
// The user's secret store (the Secret Service on Linux): one secret text per service and user.

#include <string>

namespace platform {

enum class SecretStatus { ok, absent, failed };

struct SecretRead {
    SecretStatus status = SecretStatus::failed;
    std::string secret;  // only with ok
};

class Secrets {
public:
    virtual ~Secrets() = default;
    virtual SecretRead read(const std::string& service, const std::string& user) = 0;
    // Replaces an existing secret of the same service and user; never reports absent.
    virtual SecretStatus write(const std::string& service, const std::string& user, const std::string& secret) = 0;
    virtual SecretStatus remove(const std::string& service, const std::string& user) = 0;
};

Secrets& real_secrets();

}  // namespace platform
