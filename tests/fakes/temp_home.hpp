#pragma once
// A private roaming folder: XDG_DATA_HOME points into a fresh temporary folder while it lives.

#include <filesystem>
#include <optional>
#include <string>

namespace fakes {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path roaming() const { return m_root / "data"; }
    std::filesystem::path data_folder() const { return roaming() / "app.lumoclient.launcher"; }
    bool data_folder_exists() const { return std::filesystem::exists(data_folder()); }
    // Points XDG_DATA_HOME somewhere else for this fixture's life.
    void set_roaming(const std::filesystem::path& folder);

private:
    std::filesystem::path m_root;
    std::optional<std::string> m_saved_data_home;
    std::optional<std::string> m_saved_home;
};

}  // namespace fakes
