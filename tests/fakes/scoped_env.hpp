#pragma once
// Test helpers: a private temporary folder and an environment variable set for one scope.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

namespace fakes {

struct TempFolder {
    explicit TempFolder(const std::string& prefix = "kest-test-")
    {
        std::random_device random;
        path = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
        std::filesystem::create_directory(path);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::filesystem::path path;
};

// Sets (or with null removes) a variable and puts the old value back at the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

}  // namespace fakes
