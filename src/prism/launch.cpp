#include "prism/launch.hpp"

#include "bridge/operation_lock.hpp"
#include "core/data_dir.hpp"
#include "core/runtime.hpp"
#include "core/saved_state.hpp"
#include "platform/prism_places.hpp"
#include "prism/discovery.hpp"
#include "prism/messages.hpp"

namespace prism {

namespace fs = std::filesystem;
using bridge::json;

namespace {

struct Texts {
    const char* running;
    const char* not_found;
    const char* start_failed;
};

Texts texts(Handover kind)
{
    if (kind == Handover::launch)
        return {msg::kLaunchRunning, msg::kLaunchNotFound, msg::kLaunchStartFailed};
    return {msg::kSetupRunning, msg::kSetupNotFound, msg::kSetupStartFailed};
}

std::optional<json> banner_value(const json& state)
{
    if (!state.is_object())
        return std::nullopt;
    const auto settings = state.find("settings");
    if (settings == state.end() || !settings->is_object())
        return std::nullopt;
    const auto banner = settings->find("banner");
    if (banner == settings->end())
        return std::nullopt;
    return *banner;
}

asio::awaitable<bridge::CommandResult> hand_over(bridge::AsyncCall call, Handover kind)
{
    auto instance_id = call.args.text("instanceId");
    if (!instance_id)
        co_return instance_id.error();
    // a refused ID takes no lock and creates nothing, the data folder included
    if (auto checked = core::check_instance_id(*instance_id); !checked)
        co_return std::move(checked).error();
    auto guard = co_await call.shared.locks.operation_lock.lock();
    platform::Files& files = call.app.files();
    const std::string& id = *instance_id;
    auto prepared = co_await core::run_blocking([&files, kind, &id]() { return hand_over_blocking(files, kind, id); });
    guard.release();
    if (!prepared)
        co_return std::move(prepared).error();
    co_return bridge::record_reply(prepared_instance_record(*prepared));
}

}  // namespace

Result<bool> is_prism_running()
{
    auto running = platform::is_program_running(platform::prism_executable_name());
    if (!running)
        return fail(msg::kProcessCheckFailed);
    return running;
}

const json* find_instance_by_id(std::string_view id, const json& instances)
{
    if (!instances.is_array())
        return nullptr;
    for (const auto& element : instances) {
        if (!element.is_object())
            continue;
        const auto found = element.find("id");
        if (found != element.end() && found->is_string() && found->get_ref<const std::string&>() == id)
            return &element;
    }
    return nullptr;
}

platform::ProcessCommand prism_command(const fs::path& executable, const fs::path& prism_data)
{
    return platform::ProcessCommand{executable, {"--dir", prism_data.string()}};
}

Result<PreparedInstance> hand_over_blocking(platform::Files& files, Handover kind, const std::string& instance_id)
{
    const Texts text = texts(kind);
    auto running = is_prism_running();
    if (!running)
        return std::move(running).error();
    if (*running)
        return fail(text.running);
    auto data = core::data_dir(files);
    if (!data)
        return std::move(data).error();
    // another launcher process's preparation or content command: waited for as this process's
    // own are (the caller holds the operation lock), and then Prism may run
    auto others = bridge::lock_other_processes(files, false);
    if (others && others->state() == platform::FileLock::State::busy) {
        others = bridge::lock_other_processes(files, true);
        if (others) {
            running = is_prism_running();
            if (!running)
                return std::move(running).error();
            if (*running)
                return fail(text.running);
        }
    }
    if (!others)
        return std::move(others).error();
    const auto executable = find_prism_executable(files, *data);
    if (!executable)
        return fail(text.not_found);
    auto state = core::read_saved_state(files);
    if (!state)
        return std::move(state).error();
    const json* instances = state->is_object() && state->contains("instances") ? &(*state)["instances"] : nullptr;
    const json* instance = instances ? find_instance_by_id(instance_id, *instances) : nullptr;
    if (!instance)
        return fail(msg::kNotSaved);
    auto content_folder = core::instance_dir(files, instance_id);
    if (!content_folder)
        return std::move(content_folder).error();
    const fs::path prism_data = *data / "prism";
    auto prepared = prepare_prism_instance(files, *content_folder, prism_data, *instance, banner_value(*state));
    if (!prepared)
        return prepared;

    platform::ProcessCommand command = prism_command(*executable, prism_data);
    if (kind == Handover::launch) {
        command.args.emplace_back("--launch");
        command.args.push_back(prepared->instance_id);
    }
    auto child = platform::spawn_quiet(command);
    if (!child)
        return fail(text.start_failed);
    // Prism runs by now; without a thread to wait for it, it is reaped when the launcher ends
    (void)platform::reap_in_background(*child);
    return prepared;
}

asio::awaitable<bridge::CommandResult> open_prism_setup(bridge::AsyncCall call)
{
    return hand_over(std::move(call), Handover::setup);
}

asio::awaitable<bridge::CommandResult> launch_with_prism(bridge::AsyncCall call)
{
    return hand_over(std::move(call), Handover::launch);
}

}  // namespace prism
