#pragma once
// The shell between the window and the bridge: serves our assets with the policy, admits
// shell commands by the permission table and hands everything else to the bridge.

#include "bridge/bridge.hpp"
#include "shell/app_context.hpp"
#include "shell/updater.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>

namespace shell {

using bridge::App;
using bridge::Responder;
using bridge::Shared;
using bridge::json;

class Shell : public platform::ShellHost {
public:
    Shell(const AppContext& context, App& app, Shared& shared);

    platform::SchemeReply serve(const std::string& path) override;
    void call(platform::PageCall call, platform::Window& window) override;

    // The same path for callers without a web view (the test tool).
    void call_from(std::string_view name, json arguments, bool from_own_page, platform::Window* window, const Responder& respond);

private:
    void route(std::string_view name, json arguments, bool from_own_page, platform::Window* window, const Responder& respond);
    void shell_command(std::string_view name, const json& arguments, platform::Window* window, const Responder& respond);
    void check_for_update(const json& arguments, const Responder& respond);
    void download_and_install(const json& arguments, const Responder& respond);
    void close_resource(const json& arguments);
    void restart(const Responder& respond);

    const AppContext& m_context;
    App& m_app;
    Shared& m_shared;
    std::atomic<std::uint64_t> m_next_listener{1};

    // The updater acts on the executable that was running at start.
    std::optional<Updater> m_updater;
    std::string m_updater_failure;
    std::mutex m_updates_mutex;
    std::map<std::uint64_t, Release> m_updates;  // update handles of the page, by resource ID
    std::atomic<std::uint64_t> m_next_resource{1};
    std::atomic<bool> m_installing{false};
};

}  // namespace shell
