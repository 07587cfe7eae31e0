#pragma once
// The command bridge: picks a command by exact name, reads its arguments strictly,
// runs it on the UI thread or as a task, and answers exactly once.

#include "bridge/app_locks.hpp"
#include "core/http_client.hpp"
#include "platform/desktop.hpp"
#include "platform/file_dialog.hpp"
#include "platform/files.hpp"
#include "platform/result.hpp"
#include "platform/secrets.hpp"
#include "platform/web_view.hpp"

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace auth {
struct AuthState;
}
namespace discord {
struct PresenceState;
}
namespace shell {
struct PluginState;
}

namespace bridge {

using core::http::HttpTransport;

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// The shell's text when a command that acts on the calling window is called from no window.
inline constexpr const char* kNotAWindow = "the calling webview is not a window";

// The JSON text of a command's success value.
struct Reply {
    std::string json;
};

Reply null_reply();
Reply json_reply(const json& value);            // loose values: keys sorted
Reply record_reply(const ordered_json& value);  // records: field order
Reply text_reply(std::string_view text);

using CommandResult = Result<Reply>;

// The application handle as commands see it.
class App {
public:
    virtual ~App() = default;
    virtual platform::Files& files() = 0;
    virtual platform::Desktop& desktop() = 0;
    // Thread safe; payload keys are sorted.
    virtual void emit(std::string_view event, const json& payload) = 0;
    virtual void exit(int code) = 0;
    virtual const HttpTransport& transport() const = 0;
    // The native file-open dialog; a program without one answers every request with a failure.
    virtual platform::FileDialog& file_dialog();
    // The user's secret store; tests hand in a stand-in.
    virtual platform::Secrets& secrets();
};

// The shared state objects, registered once at start-up.
struct Shared {
    AppLocks& locks;
    auth::AuthState& auth;
    discord::PresenceState& presence;
    shell::PluginState& plugins;  // what the shell's own calls keep between calls
};

class Args {
public:
    Args(std::string command, json arguments);

    // The arguments as sent, for the shell's own calls, which read them leniently.
    const json& sent() const { return m_arguments; }

    Result<std::string> text(std::string_view key) const;
    Result<bool> flag(std::string_view key) const;
    Result<std::vector<std::string>> texts(std::string_view key) const;
    // An array; `element` reads one element or gives the reason it doesn't fit.
    template <typename T>
    Result<std::vector<T>> list(std::string_view key,
                                const std::function<std::optional<T>(const json&, std::string& reason)>& element) const
    {
        auto array = member(key);
        if (!array)
            return array.error();
        if (!(*array)->is_array())
            return argument_error(key, type_reason(**array, "a sequence"));
        std::vector<T> values;
        values.reserve((*array)->size());
        for (const auto& item : **array) {
            std::string reason;
            auto value = element(item, reason);
            if (!value)
                return argument_error(key, reason);
            values.push_back(std::move(*value));
        }
        return values;
    }

    CommandError argument_error(std::string_view key, std::string_view reason) const;
    // "invalid type: string \"x\", expected a boolean"
    static std::string type_reason(const json& found, std::string_view expected);

private:
    Result<const json*> member(std::string_view key) const;

    std::string m_command;
    json m_arguments;
};

struct SyncCall {
    App& app;
    platform::Window* window;  // null when the caller is not a window
    Shared& shared;
    const Args& args;
};

// Passed by value into the task; the references point at objects that live for the whole run.
struct AsyncCall {
    App& app;
    Shared& shared;
    Args args;
};

using SyncBody = CommandResult (*)(SyncCall call);
using AsyncBody = asio::awaitable<CommandResult> (*)(AsyncCall call);

// One call the page can make: its full name, its body (exactly one of the two; which one says
// whether it runs on the UI thread or as a task) and whether it acts on the calling window.
struct CommandRow {
    std::string_view name;
    SyncBody sync = nullptr;
    AsyncBody async = nullptr;
    bool needs_window = false;  // answered kNotAWindow, before any argument is read, from no window
};

inline constexpr bool kNeedsWindow = true;

using Responder = std::function<void(const CommandResult&)>;

// True when `name` is a row of `table`; the call is then answered through `respond`,
// at once for a synchronous command, later from a task for an asynchronous one.
bool invoke_handler(std::span<const CommandRow> table, std::string_view name, json arguments, App& app, platform::Window* window,
                    Shared& shared, const Responder& respond);

}  // namespace bridge
