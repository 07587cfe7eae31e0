#pragma once
// Hands addresses and folders to the user's desktop (xdg-open, started with an argument vector).

#include "platform/result.hpp"

#include <filesystem>
#include <string>

namespace platform {

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual Result<void> open_url(const std::string& url) = 0;
    virtual Result<void> open_folder(const std::filesystem::path& folder) = 0;
};

Desktop& real_desktop();

}  // namespace platform
