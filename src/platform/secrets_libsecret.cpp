// The Secret Service through libsecret's simple password calls.

#include "platform/secrets.hpp"

#include <libsecret/secret.h>

namespace platform {

namespace {

const SecretSchema* schema()
{
    static const SecretSchema kSchema = {
        "app.lumoclient.launcher.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &kSchema;
}

class LibsecretSecrets final : public Secrets {
public:
    SecretRead read(const std::string& service, const std::string& user) override
    {
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "service", service.c_str(), "user", user.c_str(),
                                                   nullptr);
        if (error) {
            g_error_free(error);
            return {SecretStatus::failed, {}};
        }
        if (!found)
            return {SecretStatus::absent, {}};
        SecretRead read{SecretStatus::ok, std::string(found)};
        secret_password_free(found);
        return read;
    }

    SecretStatus write(const std::string& service, const std::string& user, const std::string& secret) override
    {
        GError* error = nullptr;
        const std::string label = service + " " + user;
        const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                                           nullptr, &error, "service", service.c_str(), "user", user.c_str(),
                                                           nullptr);
        if (error) {
            g_error_free(error);
            return SecretStatus::failed;
        }
        return stored ? SecretStatus::ok : SecretStatus::failed;
    }

    SecretStatus remove(const std::string& service, const std::string& user) override
    {
        GError* error = nullptr;
        const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service", service.c_str(), "user",
                                                            user.c_str(), nullptr);
        if (error) {
            g_error_free(error);
            return SecretStatus::failed;
        }
        return removed ? SecretStatus::ok : SecretStatus::absent;
    }
};

}  // namespace

Secrets& real_secrets()
{
    static LibsecretSecrets secrets;
    return secrets;
}

}  // namespace platform
