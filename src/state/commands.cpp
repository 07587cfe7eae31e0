/*
 * Bridge wrappers around the state file: load replies with the file's text, or null when none
 * exists, and save passes the page's "json" argument to save_state and replies null.
 */
#include "state/commands.hpp"

#include "state/state_file.hpp"

namespace state {

using bridge::CommandResult;
using bridge::SyncCall;

using bridge::CommandResult;
using bridge::SyncCall;

CommandResult load_state_command(SyncCall call)
{
    auto text = load_state(call.app.files(), call.shared.locks);
    if (!text)
        return std::move(text).error();
    // A missing state file is a null reply, not an error.
    if (!*text)
        return bridge::null_reply();
    return bridge::text_reply(**text);
}

CommandResult save_state_command(SyncCall call)
{
    auto document = call.args.text("json");
    if (!document)
        return std::move(document).error();
    if (auto saved = save_state(call.app.files(), call.shared.locks, *document); !saved)
        return saved.error();
    return bridge::null_reply();
}

}  // namespace state
