// Start-up: shared state, plugins, the command handler, the context (on its own thread with
// an 8 MiB stack) and then the window's event loop on the main thread.

#include "shell/startup.hpp"

#include "auth/auth_state.hpp"
#include "discord/presence_state.hpp"
#include "platform/thread.hpp"
#include "shell/app_context.hpp"
#include "shell/shell.hpp"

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

class LauncherApp final : public App {
public:
    explicit LauncherApp(platform::WebViewApp& web) : m_web(web) {}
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

// The shell's plugins in the order start-up adds them; their commands come with their features.
enum class Plugin { opener, updater, process, dialog };

struct Builder {
    std::optional<Shared> shared;
    std::vector<Plugin> plugins;
};

}  // namespace

void run()
{
    Builder builder;
    static AppLocks locks;
    static auth::AuthState auth_state;
    static std::shared_ptr<discord::PresenceState> presence = discord::presence_state_new();
    builder.shared.emplace(Shared{locks, auth_state, *presence});
    builder.plugins = {Plugin::opener, Plugin::updater, Plugin::process, Plugin::dialog};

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
    if (!platform::init_gui(reason))
        fatal(std::string(kStartFailed) + ": " + reason);
    static auto web = platform::make_web_view_app();
    static LauncherApp app(*web);
    static Shell shell(*context, app, *builder.shared);
    if (!web->open(context->config.main_window, shell, reason))
        fatal(std::string(kStartFailed) + ": " + reason);
    end_process(web->run());
}

}  // namespace shell
