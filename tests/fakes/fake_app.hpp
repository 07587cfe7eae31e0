#pragma once
// Stand-ins for the application handle, the desktop and the calling window.

#include "bridge/bridge.hpp"
#include "platform/desktop.hpp"
#include "platform/secrets.hpp"
#include "platform/web_view.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fakes {

class RecordingDesktop final : public platform::Desktop {
public:
    Result<void> open_url(const std::string& url) override
    {
        urls.push_back(url);
        return failure ? Result<void>(fail(*failure)) : ok();
    }
    Result<void> open_folder(const std::filesystem::path& folder) override
    {
        folders.push_back(folder);
        return failure ? Result<void>(fail(*failure)) : ok();
    }
    std::vector<std::string> urls;
    std::vector<std::filesystem::path> folders;
    std::optional<std::string> failure;  // set: every call fails with it
};

class FakeApp final : public bridge::App {
public:
    explicit FakeApp(platform::Files& files = platform::real_files()) : m_files(files) {}
    platform::Files& files() override { return m_files; }
    platform::Desktop& desktop() override { return m_desktop; }
    void emit(std::string_view event, const bridge::json& payload) override { events.emplace_back(std::string(event), payload); }
    void exit(int code) override { exit_codes.push_back(code); }
    const bridge::HttpTransport& transport() const override { return m_transport; }
    platform::Secrets& secrets() override { return m_secrets ? *m_secrets : bridge::App::secrets(); }

    void set_transport(bridge::HttpTransport transport) { m_transport = std::move(transport); }
    void use_secrets(platform::Secrets& secrets) { m_secrets = &secrets; }

    RecordingDesktop& recording_desktop() { return m_desktop; }
    std::vector<std::pair<std::string, bridge::json>> events;
    std::vector<int> exit_codes;

private:
    platform::Files& m_files;
    RecordingDesktop m_desktop;
    bridge::HttpTransport m_transport;
    platform::Secrets* m_secrets = nullptr;
};

// A window under a window manager, in memory: maximising gives it the screen and keeps the frame
// it had, which unmaximising brings back; minimising hides it.
class FakeWindow final : public platform::Window {
public:
    struct Frame {
        platform::PhysicalSize size;
        platform::PhysicalPosition position;
    };

    std::string label() const override { return "main"; }
    void minimize() override { minimized = true; }
    void maximize() override
    {
        if (while_maximizing)
            while_maximizing();
        if (maximized)
            return;
        normal = {size, position};
        size = screen.size;
        position = screen.position;
        maximized = true;
    }
    void unmaximize() override
    {
        if (!maximized)
            return;
        size = normal.size;
        position = normal.position;
        maximized = false;
    }
    bool is_maximized() override { return maximized; }
    platform::PhysicalSize inner_size() override { return size; }
    platform::PhysicalPosition outer_position() override { return position; }
    void set_inner_size(platform::PhysicalSize value) override { size = value; }
    void set_outer_position(platform::PhysicalPosition value) override { position = value; }
    void start_dragging() override {}

    bool maximized = false;
    bool minimized = false;
    platform::PhysicalSize size{1440, 940};
    platform::PhysicalPosition position{-12, 70};
    Frame normal{};  // what the window manager returns to on unmaximise
    Frame screen{{1920, 1080}, {0, 0}};
    // runs inside maximize, as a nested main loop runs what arrives meanwhile
    std::function<void()> while_maximizing;
};

}  // namespace fakes
