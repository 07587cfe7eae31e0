#include "lib/shell_commands.hpp"

#include "lib/state_file.hpp"
#include "lib/window_actions.hpp"

namespace lib {

namespace {

CommandResult null_or_error(const Result<void>& result)
{
    if (!result)
        return result.error();
    return null_reply();
}

}  // namespace

CommandResult load_state_command(SyncCall call)
{
    auto text = load_state(call.app.files(), call.shared.locks);
    if (!text)
        return std::move(text).error();
    if (!*text)
        return null_reply();
    return text_reply(**text);
}

CommandResult save_state_command(SyncCall call)
{
    auto document = call.args.text("json");
    if (!document)
        return std::move(document).error();
    return null_or_error(save_state(call.app.files(), call.shared.locks, *document));
}

CommandResult window_action_command(SyncCall call)
{
    if (!call.window)
        return fail(kNotAWindow);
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

}  // namespace lib
