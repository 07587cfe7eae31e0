// Test tool: hosts the real command bridge and shared state without a window.
// One call per line on standard input: {"cmd": NAME, "args": {...}}; one line per reply,
// {"ok": VALUE} or {"err": TEXT}, and one per event, {"event": NAME, "payload": VALUE}.
//
// Switches (test transport only):
//   --ca FILE           trust FILE besides the system's CAs
//   --connect-to H:P:H2:P2  curl CONNECT_TO entry (repeatable)
//   --window LABEL      label of the stand-in calling window (default "main"; "none": no window)
//   --window-fails      every operation of the stand-in window throws
//   --foreign           calls come from a page that is not our own
//   --open-log FILE     the link opener appends each address as a line to FILE instead of
//                       starting the browser (fails when FILE can't be opened)
//   --update-endpoint URL   release manifest address instead of the built-in ones (repeatable, in order)
//   --update-key BASE64     minisign public-key file (base64) instead of the built-in one
//   --dialog-answer PATH  the stand-in file dialog picks PATH ("cancel": the user cancels;
//                       without the switch every dialog fails)
//   --dialog-log FILE   the stand-in file dialog appends each request to FILE as a JSON line
//   --hold-rename N:FILE  the N-th file rename of the process waits until FILE exists (60 s at
//                       most) before it runs, after writing "kest-bridge: holding rename N" to
//                       standard error

#include "auth/auth_state.hpp"
#include "core/runtime.hpp"
#include "discord/presence_state.hpp"
#include "fakes/faulty_files.hpp"
#include "shell/app_context.hpp"
#include "shell/plugin_commands.hpp"
#include "shell/shell.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

std::mutex g_output;

template <typename Json>
void write_line(const Json& line)
{
    std::scoped_lock lock(g_output);
    std::cout << line.dump(-1, ' ', false, bridge::json::error_handler_t::replace) << "\n" << std::flush;
}

// Records the addresses that the launcher would open in the browser.
class RecordingDesktop final : public platform::Desktop {
public:
    explicit RecordingDesktop(std::string log) : m_log(std::move(log)) {}
    Result<void> open_url(const std::string& url) override
    {
        std::scoped_lock lock(m_mutex);
        std::ofstream out(m_log, std::ios::app);
        if (!(out << url << "\n" << std::flush))
            return fail("kest-bridge: the open log can't be written");
        return ok();
    }
    Result<void> open_folder(const std::filesystem::path& folder) override { return platform::real_desktop().open_folder(folder); }

private:
    std::mutex m_mutex;
    std::string m_log;
};

// The file dialog, scripted by the switches: one fixed answer, each request logged.
class StandInDialog final : public platform::FileDialog {
public:
    Result<std::optional<std::filesystem::path>> pick_file(const platform::FileDialogRequest& request) override
    {
        if (!log.empty()) {
            std::ofstream out(log, std::ios::app);
            out << bridge::json{{"title", request.title}, {"filter", request.filter_name}, {"patterns", request.patterns}}.dump() << "\n";
        }
        if (!answer)
            return fail("kest-bridge: no dialog answer given");
        if (*answer == "cancel")
            return std::optional<std::filesystem::path>();
        return std::optional<std::filesystem::path>(*answer);
    }
    std::optional<std::string> answer;
    std::string log;
};

class BridgeApp final : public bridge::App {
public:
    platform::Files& files() override { return m_held ? static_cast<platform::Files&>(*m_held) : platform::real_files(); }
    platform::Desktop& desktop() override { return m_recording ? *m_recording : platform::real_desktop(); }
    void emit(std::string_view event, const bridge::json& payload) override
    {
        write_line(bridge::json{{"event", std::string(event)}, {"payload", payload}});
    }
    void exit(int code) override
    {
        std::cout << std::flush;
        std::_Exit(code);
    }
    const bridge::HttpTransport& transport() const override { return m_transport; }
    platform::FileDialog& file_dialog() override { return m_dialog; }
    bridge::HttpTransport m_transport;
    std::optional<RecordingDesktop> m_recording;
    StandInDialog m_dialog;
    std::optional<fakes::FaultyFiles> m_held;
};

// The real file system, with the n-th rename held until the test releases it by creating a file
// (a stopped process, as the other processes see it).
void hold_rename(std::optional<fakes::FaultyFiles>& files, const std::string& value)
{
    const auto colon = value.find(':');
    if (colon == std::string::npos) {
        std::cerr << "kest-bridge: --hold-rename needs N:FILE\n";
        std::exit(2);
    }
    const int nth = std::stoi(value.substr(0, colon));
    const std::filesystem::path release = value.substr(colon + 1);
    files.emplace();
    files->set_hook([&held = *files, nth, release](fakes::Op op, const std::filesystem::path&) {
        if (op != fakes::Op::rename || held.calls(op) != nth)
            return;
        std::cerr << "kest-bridge: holding rename " << nth << std::endl;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::error_code error;
        while (!std::filesystem::exists(release, error) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
}

// A window that keeps its frame in memory, for the shell's window commands.
class HeadlessWindow final : public platform::Window {
public:
    explicit HeadlessWindow(std::string label) : m_label(std::move(label)) {}
    std::string label() const override { return m_label; }
    void minimize() override { act(); }
    void maximize() override { act(); m_maximized = true; }
    void unmaximize() override { act(); m_maximized = false; }
    bool is_maximized() override { act(); return m_maximized; }
    platform::PhysicalSize inner_size() override { act(); return m_size; }
    platform::PhysicalPosition outer_position() override { act(); return m_position; }
    void set_inner_size(platform::PhysicalSize size) override { act(); m_size = size; }
    void set_outer_position(platform::PhysicalPosition position) override { act(); m_position = position; }
    void start_dragging() override { act(); }

    bool fails = false;

private:
    void act() const
    {
        if (fails)
            throw std::runtime_error("the stand-in window fails");
    }

    std::string m_label;
    bool m_maximized = false;
    platform::PhysicalSize m_size{1440, 940};
    platform::PhysicalPosition m_position{240, 70};
};

}  // namespace

int main(int argc, char** argv)
{
    // stdio-synced reads go a byte at a time; calls carry up to 32 MiB
    std::ios::sync_with_stdio(false);
    // reading must not flush std::cout from this thread: replies are written, under a lock, from others
    std::cin.tie(nullptr);
    BridgeApp app;
    std::string window_label = "main";
    bool window_fails = false;
    bool own_page = true;
    std::vector<std::string> update_endpoints;
    std::string update_key;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "kest-bridge: " << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--ca")
            app.m_transport.extra_ca_file = next();
        else if (arg == "--connect-to")
            app.m_transport.connect_to.push_back(next());
        else if (arg == "--window")
            window_label = next();
        else if (arg == "--window-fails")
            window_fails = true;
        else if (arg == "--foreign")
            own_page = false;
        else if (arg == "--open-log")
            app.m_recording.emplace(next());
        else if (arg == "--update-endpoint")
            update_endpoints.push_back(next());
        else if (arg == "--update-key")
            update_key = next();
        else if (arg == "--dialog-answer")
            app.m_dialog.answer = next();
        else if (arg == "--dialog-log")
            app.m_dialog.log = next();
        else if (arg == "--hold-rename")
            hold_rename(app.m_held, next());
        else {
            std::cerr << "kest-bridge: unknown switch " << arg << "\n";
            return 2;
        }
    }

    static bridge::AppLocks locks;
    static auth::AuthState auth_state;
    static auto presence = discord::presence_state_new();
    static shell::AppContext context = shell::build_app_context(shell::embedded_assets());
    if (!update_endpoints.empty())
        context.config.updater.endpoints = update_endpoints;
    if (!update_key.empty())
        context.config.updater.public_key = update_key;
    static shell::PluginState plugins(context);
    static bridge::Shared shared{locks, auth_state, *presence, plugins};
    shell::Shell shell(context, app, shared);
    HeadlessWindow window(window_label);
    window.fails = window_fails;

    std::mutex pending_mutex;
    std::condition_variable pending_done;
    int pending = 0;

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        const auto call = bridge::json::parse(line, nullptr, false);
        if (call.is_discarded() || !call.is_object() || !call.contains("cmd") || !call["cmd"].is_string()) {
            write_line(bridge::json{{"err", "kest-bridge: unreadable call line"}});
            continue;
        }
        {
            std::scoped_lock lock(pending_mutex);
            ++pending;
        }
        bridge::Responder respond = [&](const bridge::CommandResult& result) {
            // ordered: a record reply keeps its field order on the line
            if (result)
                write_line(bridge::ordered_json{{"ok", bridge::ordered_json::parse(result->json, nullptr, false)}});
            else
                write_line(bridge::json{{"err", result.error().message}});
            std::scoped_lock lock(pending_mutex);
            --pending;
            pending_done.notify_all();
        };
        bridge::json arguments = call.contains("args") ? call["args"] : bridge::json::object();
        shell.call_from(call["cmd"].get<std::string>(), std::move(arguments), own_page,
                        window_label == "none" ? nullptr : &window, respond);
    }
    std::unique_lock lock(pending_mutex);
    pending_done.wait(lock, [&] { return pending == 0; });
    std::cout << std::flush;
    std::_Exit(0);
}
