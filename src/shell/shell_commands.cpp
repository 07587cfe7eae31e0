#include "shell/shell_commands.hpp"

#include "shell/window_actions.hpp"

namespace shell {

using bridge::json;
using bridge::json_reply;
using bridge::null_reply;

namespace {

CommandResult null_or_error(const Result<void>& result)
{
    if (!result)
        return result.error();
    return null_reply();
}

}  // namespace

CommandResult window_action_command(SyncCall call)
{
    auto action = call.args.text("action");
    if (!action)
        return std::move(action).error();
    return null_or_error(window_action(call.app, *call.window, call.shared.locks, *action));
}

CommandResult open_data_folder_command(SyncCall call) { return null_or_error(open_data_folder(call.app)); }

CommandResult open_instance_folder_command(SyncCall call)
{
    auto id = call.args.text("instanceId");
    if (!id)
        return std::move(id).error();
    return null_or_error(open_instance_folder(call.app, *id));
}

CommandResult maximize_toggle_command(SyncCall call)
{
    return null_or_error(toggle_maximize(call.app, *call.window, call.shared.locks));
}

CommandResult minimize_command(SyncCall call) { return null_or_error(minimize(call.app, *call.window, call.shared.locks)); }

CommandResult close_command(SyncCall call) { return null_or_error(close(call.app, *call.window, call.shared.locks)); }

CommandResult start_dragging_command(SyncCall call)
{
    call.window->start_dragging();
    return null_reply();
}

CommandResult is_maximized_command(SyncCall call) { return json_reply(json(call.window->is_maximized())); }

}  // namespace shell
