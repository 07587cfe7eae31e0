#include "shell/shell.hpp"

#include "shell/command_table.hpp"

namespace shell {

using bridge::App;
using bridge::CommandResult;
using bridge::Responder;
using bridge::Shared;
using bridge::invoke_handler;
using bridge::json;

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
    // The shell's own calls by the grant; the launcher's commands from our own page only.
    const std::string label = window ? window->label() : std::string();
    const bool admitted = name.starts_with("plugin:") ? is_admitted(m_context.permissions, name, label, label, from_own_page)
                                                      : from_own_page;
    if (!admitted) {
        respond(fail(not_allowed_text(name)));
        return;
    }
    if (!invoke_handler(command_table(), name, std::move(arguments), m_app, window, m_shared, respond))
        respond(fail(not_found_text(name)));
}

}  // namespace shell
