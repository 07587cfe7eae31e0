/*
 * Implements the bridge's reply builders, its strict argument readers and the dispatcher.
 * invoke_handler finds a row by exact name and wraps the arguments in an Args. A synchronous body
 * then runs at once, with any exception turned into kUnexpectedFailure. An asynchronous body is
 * spawned on the runtime's io context, where answer passes its result to the responder. Every
 * reader goes through member to find its key and through type_reason to describe a mismatch; list
 * applies the same pattern to each array element.
 */
#include "bridge/bridge.hpp"

#include "core/runtime.hpp"

#include <asio/co_spawn.hpp>

namespace bridge {

namespace {

using platform::kUnexpectedFailure;

// Compact output (indent -1) with non-ASCII left as is. Invalid UTF-8 in a string is replaced
// rather than thrown on, so a reply can always be built.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// If the body throws, respond is skipped and the exception reaches the completion handler in
// invoke_handler instead.
asio::awaitable<void> answer(AsyncBody body, AsyncCall call, Responder respond) { respond(co_await body(std::move(call))); }

}  // namespace

namespace {

// The default behind App::file_dialog: every pick fails with a fixed text, and no dialog is shown.
class NoFileDialog final : public platform::FileDialog {
public:
    Result<std::optional<std::filesystem::path>> pick_file(const platform::FileDialogRequest&) override
    {
        return fail("no file dialog in this program");
    }
};

}  // namespace

platform::FileDialog& App::file_dialog()
{
    // Function-local static: one instance for the whole run, built on the first call.
    static NoFileDialog none;
    return none;
}

platform::Secrets& App::secrets() { return platform::real_secrets(); }

Reply null_reply() { return Reply{"null"}; }
Reply json_reply(const json& value) { return Reply{dump(value)}; }
Reply record_reply(const ordered_json& value)
{
    return Reply{value.dump(-1, ' ', false, ordered_json::error_handler_t::replace)};
}
// Encodes the text as a JSON string, with quotes and escapes, so abc becomes "abc".
Reply text_reply(std::string_view text) { return Reply{dump(json(std::string(text)))}; }

Args::Args(std::string command, json arguments) : m_command(std::move(command)), m_arguments(std::move(arguments)) {}

CommandError Args::argument_error(std::string_view key, std::string_view reason) const
{
    return fail("invalid args `" + std::string(key) + "` for command `" + m_command + "`: " + std::string(reason));
}

// For example, a found 3 with expected "a string" gives: invalid type: integer `3`, expected a
// string.
std::string Args::type_reason(const json& found, std::string_view expected)
{
    std::string what;
    switch (found.type()) {
    case json::value_t::null: what = "null"; break;
    case json::value_t::boolean: what = std::string("boolean `") + (found.get<bool>() ? "true" : "false") + "`"; break;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: what = "integer `" + found.dump() + "`"; break;
    case json::value_t::number_float: what = "floating point `" + found.dump() + "`"; break;
    case json::value_t::string: what = "string " + dump(found); break;
    case json::value_t::array: what = "sequence"; break;
    case json::value_t::object: what = "map"; break;
    // Covers the remaining value types, such as binary and discarded values.
    default: what = "value"; break;
    }
    return "invalid type: " + what + ", expected " + std::string(expected);
}

// Any argument value that is not an object, such as null or an array, is reported as the key being
// missing.
Result<const json*> Args::member(std::string_view key) const
{
    if (m_arguments.is_object()) {
        const auto found = m_arguments.find(key);
        // null fails the type check of every reader
        if (found != m_arguments.end())
            return &*found;
    }
    return argument_error(key, "command " + m_command + " missing required key " + std::string(key));
}

Result<std::string> Args::text(std::string_view key) const
{
    auto value = member(key);
    if (!value)
        return value.error();
    if (!(*value)->is_string())
        return argument_error(key, type_reason(**value, "a string"));
    return (*value)->get<std::string>();
}

Result<bool> Args::flag(std::string_view key) const
{
    auto value = member(key);
    if (!value)
        return value.error();
    if (!(*value)->is_boolean())
        return argument_error(key, type_reason(**value, "a boolean"));
    return (*value)->get<bool>();
}

Result<std::vector<std::string>> Args::texts(std::string_view key) const
{
    // The lambda rejects any element that is not a string. The first bad element ends the read
    // with its reason.
    return list<std::string>(key, [](const json& item, std::string& reason) -> std::optional<std::string> {
        if (!item.is_string()) {
            reason = type_reason(item, "a string");
            return std::nullopt;
        }
        return item.get<std::string>();
    });
}

// Rows are scanned in order, and the first exact match is used. A false result means no row
// matched and respond was never called.
bool invoke_handler(std::span<const CommandRow> table, std::string_view name, json arguments, App& app, platform::Window* window,
                    Shared& shared, const Responder& respond)
{
    for (const auto& row : table) {
        if (row.name != name)
            continue;
        // Checked before Args is built, so a windowless call is refused without reading any
        // argument.
        if (row.needs_window && !window) {
            respond(fail(kNotAWindow));
            return true;
        }
        Args args(std::string(name), std::move(arguments));
        if (row.sync) {
            // The optional lets the catch put a failure in place of the result. respond then runs
            // once, outside the try, so an exception from respond itself is not caught here.
            std::optional<CommandResult> result;
            try {
                result.emplace(row.sync(SyncCall{app, window, shared, args}));
            } catch (...) {
                result.emplace(fail(kUnexpectedFailure));
            }
            respond(*result);
            return true;
        }
        // Args is moved into the task; app and shared are references that must outlive it. The
        // completion handler responds only when an exception escaped, because answer has already
        // responded when the body returned.
        asio::co_spawn(core::runtime().io(), answer(row.async, AsyncCall{app, shared, std::move(args)}, respond),
                       [respond](std::exception_ptr thrown) {
                           if (thrown)
                               respond(fail(kUnexpectedFailure));
                       });
        return true;
    }
    return false;
}

}  // namespace bridge
