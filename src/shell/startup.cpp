// Start-up: the one window per data folder and the clean-up of its temporary files, the context
// (on its own thread with an 8 MiB stack), the shared state, the shell with its command table and
// then the window's event loop on the main thread.

#include "shell/startup.hpp"

#include "auth/auth_state.hpp"
#include "core/data_dir.hpp"
#include "core/temp_dir.hpp"
#include "discord/presence_state.hpp"
#include "platform/environment.hpp"
#include "platform/single_instance.hpp"
#include "platform/thread.hpp"
#include "shell/app_context.hpp"
#include "shell/plugin_commands.hpp"
#include "shell/shell.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace shell {

using bridge::App;
using bridge::AppLocks;
using bridge::Shared;
using bridge::json;
using core::http::HttpTransport;

namespace {

constexpr const char* kStartFailed = "Kest Client konnte nicht gestartet werden.";
constexpr std::size_t kContextStack = 8 * 1024 * 1024;
// The lock file in the data folder held by the process that shows its window.
constexpr const char* kWindowLockFile = "window.lock";
// How long a second start waits for the running window, which may still be starting or ending.
constexpr std::chrono::seconds kWindowPatience{30};

[[noreturn]] void end_process(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    // Nothing runs at shutdown: the runtime's threads end with the process.
    std::_Exit(code);
}

[[noreturn]] void fatal(const std::string& line)
{
    std::cerr << line << std::endl;
    end_process(101);
}

#ifdef KEST_AUTOMATION
// The automation build (never shipped) lets tests send the web requests to local stand-ins: a CA
// file to trust besides the system's, and curl CONNECT_TO entries separated by spaces.
HttpTransport test_transport()
{
    HttpTransport transport;
    if (auto ca = platform::env("KEST_TEST_CA"))
        transport.extra_ca_file = *ca;
    if (auto entries = platform::env("KEST_TEST_CONNECT_TO")) {
        std::size_t start = 0;
        while (start < entries->size()) {
            const std::size_t end = std::min(entries->find(' ', start), entries->size());
            if (end > start)
                transport.connect_to.push_back(entries->substr(start, end - start));
            start = end + 1;
        }
    }
    return transport;
}
#else
HttpTransport test_transport() { return {}; }
#endif

class LauncherApp final : public App {
public:
    explicit LauncherApp(platform::WebViewApp& web) : m_web(web), m_transport(test_transport()) {}
    platform::Files& files() override { return platform::real_files(); }
    platform::Desktop& desktop() override { return platform::real_desktop(); }
    void emit(std::string_view event, const json& payload) override
    {
        m_web.emit(std::string(event), payload.dump(-1, ' ', false, json::error_handler_t::replace));
    }
    void exit(int code) override { m_web.exit(code); }
    const HttpTransport& transport() const override { return m_transport; }
    platform::FileDialog& file_dialog() override { return platform::native_file_dialog(); }

private:
    platform::WebViewApp& m_web;
    HttpTransport m_transport;
};

// One window per data folder, or two would overwrite each other's state file: a start on a folder
// whose window runs shows that window and ends with 0, having written nothing. Null where nothing
// can keep a second window out (no data folder, no lock there); the commands then report the folder.
std::unique_ptr<platform::InstanceClaim> claim_window()
{
    auto data = core::data_dir(platform::real_files());
    if (!data)
        return nullptr;
    const platform::ShowRequest request{platform::env("DESKTOP_STARTUP_ID").value_or(""),
                                        platform::env("XDG_ACTIVATION_TOKEN").value_or("")};
    auto start = platform::claim_instance(*data / kWindowLockFile, request, kWindowPatience);
    switch (start.role) {
    case platform::StartRole::window:
        // no other window writes the folder while this one holds it, and no command has run yet: a
        // temporary file there is one that a killed write left
        core::remove_temp_files(platform::real_files(), *data);
        return std::move(start.claim);
    case platform::StartRole::shown_elsewhere: end_process(0);
    case platform::StartRole::no_answer: fatal(std::string(kStartFailed) + ": " + start.reason);
    case platform::StartRole::unguarded: break;
    }
    return nullptr;
}

}  // namespace

void run()
{
    static std::unique_ptr<platform::InstanceClaim> claim = claim_window();
    static AppLocks locks;
    static auth::AuthState auth_state;
    static std::shared_ptr<discord::PresenceState> presence = discord::presence_state_new();

    std::optional<AppContext> context;
    bool built = false;
    auto started = platform::run_on_thread("app-context", kContextStack, [&] {
        try {
            context.emplace(build_app_context(embedded_assets()));
            built = true;
        } catch (...) {
        }
    });
    if (!started)
        fatal("unable to create thread with 8MiB stack: " + started.error().message);
    if (!built)
        fatal("the generated application context failed during its creation");

    std::string reason;
    if (!platform::init_gui(context->config.identifier, reason))
        fatal(std::string(kStartFailed) + ": " + reason);
    // every window after this carries the icon, the file and script dialogs too
    if (context->window_icon)
        platform::set_default_window_icon(*context->window_icon);
    static PluginState plugins(*context);
    static Shared shared{locks, auth_state, *presence, plugins};
    static auto web = platform::make_web_view_app();
    static LauncherApp app(*web);
    static Shell shell(*context, app, shared);
    if (!web->open(context->config.main_window, shell, reason))
        fatal(std::string(kStartFailed) + ": " + reason);
    if (claim)
        claim->serve([](const platform::ShowRequest& request, std::function<void(bool)> done) {
            web->present(request.startup_id, request.activation_token, std::move(done));
        });
    end_process(web->run());
}

}  // namespace shell
