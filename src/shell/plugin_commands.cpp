#include "shell/plugin_commands.hpp"

#include "core/runtime.hpp"
#include "platform/process.hpp"

#include <algorithm>
#include <cmath>

namespace shell {

using bridge::json;
using bridge::json_reply;
using bridge::null_reply;

namespace {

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

PluginState::PluginState(const AppContext& context) : current_version(context.config.version)
{
    auto executable = platform::executable_path();
    if (executable)
        updater.emplace(context.config.updater, context.package.version, kUserAgent, std::move(*executable));
    else
        updater_failure = executable.error().message;
}

CommandResult listen_command(SyncCall call) { return json_reply(json(call.shared.plugins.next_listener++)); }

CommandResult unlisten_command(SyncCall) { return null_reply(); }

CommandResult close_resource_command(SyncCall call)
{
    PluginState& plugins = call.shared.plugins;
    if (const auto rid = resource_id(call.args.sent())) {
        std::scoped_lock lock(plugins.updates_mutex);
        plugins.updates.erase(*rid);
    }
    return null_reply();
}

asio::awaitable<CommandResult> check_for_update_command(AsyncCall call)
{
    PluginState& plugins = call.shared.plugins;
    if (!plugins.updater)
        co_return fail(plugins.updater_failure);
    const Updater& updater = *plugins.updater;
    const core::http::HttpTransport& transport = call.app.transport();
    const long seconds = check_seconds(call.args.sent());
    auto release = co_await core::run_blocking([&updater, &transport, seconds] { return updater.check(transport, seconds); });
    if (!release)
        co_return std::move(release).error();
    if (!*release)
        co_return null_reply();
    const std::uint64_t rid = plugins.next_resource++;
    json handle{{"rid", rid},
                {"currentVersion", plugins.current_version},
                {"version", (*release)->version},
                {"date", (*release)->date ? json(*(*release)->date) : json(nullptr)},
                {"body", (*release)->notes}};
    {
        std::scoped_lock lock(plugins.updates_mutex);
        plugins.updates.emplace(rid, std::move(**release));
    }
    co_return json_reply(handle);
}

asio::awaitable<CommandResult> download_and_install_command(AsyncCall call)
{
    PluginState& plugins = call.shared.plugins;
    const auto rid = resource_id(call.args.sent());
    std::optional<Release> release;
    {
        std::scoped_lock lock(plugins.updates_mutex);
        if (const auto found = rid ? plugins.updates.find(*rid) : plugins.updates.end(); found != plugins.updates.end())
            release = found->second;
    }
    if (!release || !plugins.updater)
        co_return fail(update_msg::kUnknownUpdate);
    if (plugins.installing.exchange(true))
        co_return fail(update_msg::kBusy);
    bridge::App& app = call.app;
    const Updater& updater = *plugins.updater;
    auto install = [&app, &updater, release = std::move(*release)] {
        DownloadEvents events;
        events.started = [&app](std::optional<std::uint64_t> total) {
            app.emit(kUpdateDownloadEvent,
                     json{{"event", "Started"}, {"data", {{"contentLength", total ? json(*total) : json(nullptr)}}}});
        };
        events.progress = [&app](std::uint64_t chunk) {
            app.emit(kUpdateDownloadEvent, json{{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
        };
        events.finished = [&app] { app.emit(kUpdateDownloadEvent, json{{"event", "Finished"}}); };
        return updater.install(release, app.transport(), app.files(), events);
    };
    auto installed = co_await core::run_blocking(std::move(install));
    plugins.installing = false;
    if (!installed)
        co_return std::move(installed).error();
    co_return null_reply();
}

CommandResult restart_command(SyncCall call)
{
    const PluginState& plugins = call.shared.plugins;
    if (!plugins.updater)
        return fail(plugins.updater_failure);
    // returns only when the new start failed
    auto restarted = platform::replace_process(plugins.updater->target());
    return std::move(restarted).error();
}

}  // namespace shell
