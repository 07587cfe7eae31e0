#pragma once
// A secret store in memory; a hook sees each call before it is answered.

#include "platform/secrets.hpp"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace fakes {

class MemorySecrets final : public platform::Secrets {
public:
    using Hook = std::function<void(const char* call)>;

    platform::SecretRead read(const std::string& service, const std::string& user) override
    {
        run_hook("read");
        std::scoped_lock lock(m_mutex);
        const auto found = m_secrets.find({service, user});
        if (found == m_secrets.end())
            return {platform::SecretStatus::absent, {}};
        return {platform::SecretStatus::ok, found->second};
    }
    platform::SecretStatus write(const std::string& service, const std::string& user, const std::string& secret) override
    {
        run_hook("write");
        std::scoped_lock lock(m_mutex);
        m_secrets[{service, user}] = secret;
        return platform::SecretStatus::ok;
    }
    platform::SecretStatus remove(const std::string& service, const std::string& user) override
    {
        run_hook("remove");
        std::scoped_lock lock(m_mutex);
        if (m_refuse_removes)
            return platform::SecretStatus::failed;
        return m_secrets.erase({service, user}) ? platform::SecretStatus::ok : platform::SecretStatus::absent;
    }

    // Set before the first call.
    void set_hook(Hook hook) { m_hook = std::move(hook); }
    // Every remove fails from now on, as a store that refuses to delete does.
    void refuse_removes()
    {
        std::scoped_lock lock(m_mutex);
        m_refuse_removes = true;
    }
    std::optional<std::string> secret(const std::string& service, const std::string& user)
    {
        std::scoped_lock lock(m_mutex);
        const auto found = m_secrets.find({service, user});
        return found == m_secrets.end() ? std::nullopt : std::optional<std::string>(found->second);
    }

private:
    void run_hook(const char* call)
    {
        if (m_hook)
            m_hook(call);
    }

    std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, std::string> m_secrets;
    Hook m_hook;
    bool m_refuse_removes = false;
};

}  // namespace fakes
