#include "shell/shell.hpp"

#include "shell/command_table.hpp"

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

}  // namespace

Shell::Shell(const AppContext& context, App& app, Shared& shared) : m_context(context), m_app(app), m_shared(shared) {}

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

void Shell::call_from(std::string_view name, json arguments, bool from_own_page, platform::Window* window, const Responder& respond)
{
    if (name.rfind("plugin:", 0) == 0) {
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
    if (!invoke_handler(command_table(), name, std::move(arguments), false, m_app, window, m_shared, respond))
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
        respond(null_reply());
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
    (void)arguments;
    respond(fail(not_found_text(name)));
}

}  // namespace shell
