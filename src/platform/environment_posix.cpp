#include "platform/environment.hpp"

#include <cstdlib>

namespace platform {

std::optional<std::string> env(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::optional<std::filesystem::path> roaming_app_data()
{
    if (auto data = env("XDG_DATA_HOME"); data && !data->empty() && data->front() == '/')
        return std::filesystem::path(*data);
    if (auto home = env("HOME"); home && !home->empty() && home->front() == '/')
        return std::filesystem::path(*home) / ".local" / "share";
    return std::nullopt;
}

}  // namespace platform
