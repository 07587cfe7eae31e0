// Opens addresses and folders with xdg-open, started with an argument vector (never a shell).

#include "platform/desktop.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"

namespace platform {

namespace {

class XdgDesktop final : public Desktop {
public:
    Result<void> open_url(const std::string& url) override { return spawn_detached({"xdg-open", url}); }
    Result<void> open_folder(const std::filesystem::path& folder) override
    {
        return spawn_detached({"xdg-open", folder.string()});
    }
};

}  // namespace

Desktop& real_desktop()
{
    static XdgDesktop desktop;
    return desktop;
}

}  // namespace platform
