#include "fakes/temp_home.hpp"

#include <cstdlib>
#include <stdexcept>

namespace fakes {

namespace {

std::optional<std::string> read_env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void restore_env(const char* name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

}  // namespace

TempHome::TempHome() : m_saved_data_home(read_env("XDG_DATA_HOME")), m_saved_home(read_env("HOME"))
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kest-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    // the walk refuses links, so the fixture must not sit below one (a linked /tmp, say)
    m_root = std::filesystem::canonical(pattern);
    std::filesystem::create_directories(roaming());
    ::setenv("XDG_DATA_HOME", roaming().c_str(), 1);
}

TempHome::~TempHome()
{
    restore_env("XDG_DATA_HOME", m_saved_data_home);
    restore_env("HOME", m_saved_home);
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

void TempHome::set_roaming(const std::filesystem::path& folder) { ::setenv("XDG_DATA_HOME", folder.c_str(), 1); }

}  // namespace fakes
