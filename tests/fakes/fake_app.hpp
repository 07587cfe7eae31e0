#pragma once
// Stand-ins for the application handle, the desktop and the calling window.

#include "bridge/bridge.hpp"
#include "platform/desktop.hpp"
#include "platform/web_view.hpp"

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

    RecordingDesktop& recording_desktop() { return m_desktop; }
    std::vector<std::pair<std::string, bridge::json>> events;
    std::vector<int> exit_codes;

private:
    platform::Files& m_files;
    RecordingDesktop m_desktop;
    bridge::HttpTransport m_transport;
};

// A window that keeps its frame in memory and logs every call.
class FakeWindow final : public platform::Window {
public:
    std::string label() const override { return "main"; }
    void minimize() override { log.push_back("minimize"); }
    void maximize() override
    {
        log.push_back("maximize");
        maximized = true;
    }
    void unmaximize() override
    {
        log.push_back("unmaximize");
        maximized = false;
    }
    bool is_maximized() override
    {
        log.push_back("is_maximized");
        return maximized;
    }
    platform::PhysicalSize inner_size() override
    {
        log.push_back("inner_size");
        return size;
    }
    platform::PhysicalPosition outer_position() override
    {
        log.push_back("outer_position");
        return position;
    }
    void set_inner_size(platform::PhysicalSize value) override
    {
        log.push_back("set_inner_size");
        size = value;
    }
    void set_outer_position(platform::PhysicalPosition value) override
    {
        log.push_back("set_outer_position");
        position = value;
    }
    void start_dragging() override { log.push_back("start_dragging"); }

    bool maximized = false;
    platform::PhysicalSize size{1440, 940};
    platform::PhysicalPosition position{-12, 70};
    std::vector<std::string> log;
};

}  // namespace fakes
