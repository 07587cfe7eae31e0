#include "shell/shell.hpp"

#include "shell/command_table.hpp"

#include "core/runtime.hpp"
#include "platform/process.hpp"

#include <cmath>

namespace shell {

using bridge::App;
using bridge::CommandResult;
using bridge::Responder;
using bridge::Shared;
using bridge::invoke_handler;
using bridge::json;
using bridge::json_reply;
using bridge::kNotAWindow;
using bridge::null_reply;

namespace {

constexpr const char* kBrokenArguments = "invalid args: the arguments are not a JSON object";
// Events of an update download: {"event": "Started", "data": {"contentLength": n or null}},
// {"event": "Progress", "data": {"chunkLength": n}}, {"event": "Finished"}.
constexpr const char* kUpdateDownloadEvent = "updater-download";
constexpr long kDefaultCheckSeconds = 30;

std::optional<std::uint64_t> resource_id(const json& arguments)
{
    const auto rid = arguments.find("rid");
    if (rid == arguments.end() || !rid->is_number_unsigned())
        return std::nullopt;
    return rid->get<std::uint64_t>();
}

// The page gives the check's timeout in milliseconds; the client counts whole seconds.
long check_seconds(const json& arguments)
{
    const auto timeout = arguments.find("timeout");
    if (timeout == arguments.end() || !timeout->is_number() || timeout->get<double>() <= 0)
        return kDefaultCheckSeconds;
    return std::max(1L, static_cast<long>(std::ceil(std::min(timeout->get<double>(), 3.6e6) / 1000.0)));
}

}  // namespace

Shell::Shell(const AppContext& context, App& app, Shared& shared) : m_context(context), m_app(app), m_shared(shared)
{
    auto executable = platform::executable_path();
    if (executable)
        m_updater.emplace(context.config.updater, context.package.version, kUserAgent, std::move(*executable));
    else
        m_updater_failure = executable.error().message;
}

platform::SchemeReply Shell::serve(const std::string& path)
{
    auto served = serve_asset(*m_context.assets, path, m_context.config.content_security_policy);
    if (!served)
        return platform::SchemeReply{404, "text/plain", "not found", {}};
    return platform::SchemeReply{200, served->content_type, std::move(served->body), std::move(served->content_security_policy)};
}

void Shell::call(platform::PageCall call, platform::Window& window)
{
    auto reply = call.reply;
    Responder respond = [reply](const CommandResult& result) {
        if (result)
            reply(true, result->json);
        else
            reply(false, json(result.error().message).dump(-1, ' ', false, json::error_handler_t::replace));
    };
    json arguments = json::parse(call.arguments_json, nullptr, false);
    if (arguments.is_discarded() || !arguments.is_object()) {
        respond(fail(kBrokenArguments));
        return;
    }
    call_from(call.name, std::move(arguments), call.from_own_page, &window, respond);
}

void Shell::call_from(std::string_view name, json arguments, bool from_own_page, platform::Window* window,
                      const Responder& respond)
{
    try {
        route(name, std::move(arguments), from_own_page, window, respond);
    } catch (...) {
        // a failure without a text of its own is still the call's answer
        respond(fail(platform::kUnexpectedFailure));
    }
}

void Shell::route(std::string_view name, json arguments, bool from_own_page, platform::Window* window, const Responder& respond)
{
    if (name.starts_with("plugin:")) {
        const std::string label = window ? window->label() : std::string();
        if (!is_admitted(m_context.permissions, name, label, label, from_own_page)) {
            respond(fail(not_allowed_text(name)));
            return;
        }
        shell_command(name, arguments, window, respond);
        return;
    }
    // Only our own page reaches the launcher's commands.
    if (!from_own_page) {
        respond(fail(not_allowed_text(name)));
        return;
    }
    if (!invoke_handler(command_table(), name, std::move(arguments), m_app, window, m_shared, respond))
        respond(fail(not_found_text(name)));
}

void Shell::shell_command(std::string_view name, const json& arguments, platform::Window* window, const Responder& respond)
{
    const std::string_view command = name.substr(name.find('|') + 1);
    const std::string_view plugin = name.substr(7, name.find('|') - 7);
    if (plugin == "event") {
        if (command == "listen") {
            respond(json_reply(json(m_next_listener++)));
            return;
        }
        if (command == "unlisten") {
            respond(null_reply());
            return;
        }
    }
    if (plugin == "resources" && command == "close") {
        close_resource(arguments);
        respond(null_reply());
        return;
    }
    if (plugin == "updater") {
        if (command == "check") {
            check_for_update(arguments, respond);
            return;
        }
        if (command == "download_and_install") {
            download_and_install(arguments, respond);
            return;
        }
    }
    if (plugin == "process" && command == "restart") {
        restart(respond);
        return;
    }
    if (plugin == "window") {
        if (!window) {
            respond(fail(kNotAWindow));
            return;
        }
        if (command == "start_dragging") {
            window->start_dragging();
            respond(null_reply());
            return;
        }
        if (command == "internal_toggle_maximize" || command == "toggle_maximize") {
            if (window->is_maximized())
                window->unmaximize();
            else
                window->maximize();
            respond(null_reply());
            return;
        }
        if (command == "minimize") {
            window->minimize();
            respond(null_reply());
            return;
        }
        if (command == "close") {
            respond(null_reply());
            m_app.exit(0);
            return;
        }
        if (command == "is_maximized") {
            respond(json_reply(json(window->is_maximized())));
            return;
        }
    }
    respond(fail(not_found_text(name)));
}

void Shell::check_for_update(const json& arguments, const Responder& respond)
{
    if (!m_updater) {
        respond(fail(m_updater_failure));
        return;
    }
    auto answer = [this, respond](Result<std::optional<Release>> release) {
        if (!release) {
            respond(std::move(release).error());
            return;
        }
        if (!*release) {
            respond(null_reply());
            return;
        }
        const std::uint64_t rid = m_next_resource++;
        json handle{{"rid", rid},
                    {"currentVersion", m_context.config.version},
                    {"version", (*release)->version},
                    {"date", (*release)->date ? json(*(*release)->date) : json(nullptr)},
                    {"body", (*release)->notes}};
        {
            std::scoped_lock lock(m_updates_mutex);
            m_updates.emplace(rid, std::move(**release));
        }
        respond(json_reply(handle));
    };
    const long seconds = check_seconds(arguments);
    core::post_blocking([this, seconds] { return m_updater->check(m_app.transport(), seconds); }, std::move(answer));
}

void Shell::download_and_install(const json& arguments, const Responder& respond)
{
    const auto rid = resource_id(arguments);
    std::optional<Release> release;
    {
        std::scoped_lock lock(m_updates_mutex);
        if (const auto found = rid ? m_updates.find(*rid) : m_updates.end(); found != m_updates.end())
            release = found->second;
    }
    if (!release || !m_updater) {
        respond(fail(update_msg::kUnknownUpdate));
        return;
    }
    if (m_installing.exchange(true)) {
        respond(fail(update_msg::kBusy));
        return;
    }
    auto install = [this, release = std::move(*release)] {
        DownloadEvents events;
        events.started = [this](std::optional<std::uint64_t> total) {
            m_app.emit(kUpdateDownloadEvent,
                       json{{"event", "Started"}, {"data", {{"contentLength", total ? json(*total) : json(nullptr)}}}});
        };
        events.progress = [this](std::uint64_t chunk) {
            m_app.emit(kUpdateDownloadEvent, json{{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
        };
        events.finished = [this] { m_app.emit(kUpdateDownloadEvent, json{{"event", "Finished"}}); };
        return m_updater->install(release, m_app.transport(), m_app.files(), events);
    };
    core::post_blocking(std::move(install), [this, respond](Result<void> installed) {
        m_installing = false;
        if (!installed)
            respond(std::move(installed).error());
        else
            respond(null_reply());
    });
}

void Shell::close_resource(const json& arguments)
{
    if (const auto rid = resource_id(arguments)) {
        std::scoped_lock lock(m_updates_mutex);
        m_updates.erase(*rid);
    }
}

void Shell::restart(const Responder& respond)
{
    if (!m_updater) {
        respond(fail(m_updater_failure));
        return;
    }
    // returns only when the new start failed
    auto restarted = platform::replace_process(m_updater->target());
    respond(std::move(restarted).error());
}

}  // namespace shell
