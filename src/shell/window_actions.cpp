/*
 * Bridge commands for the title bar and for opening folders. window_action looks the action up in
 * kActions and runs the matching operation, while the plugin-style commands call the same
 * operations directly, so both paths share toggle_maximize. The frame to return to lives in the
 * shared window_restore record, guarded by a lock that is only tried. Each Result<void> becomes a
 * null reply or its error.
 */
#include "shell/window_actions.hpp"

#include "core/data_dir.hpp"

#include <string_view>

namespace shell {

using bridge::App;
using bridge::AppLocks;
using bridge::json;
using bridge::json_reply;
using bridge::null_reply;
using bridge::WindowRestore;
using bridge::kWindowStateBusy;

namespace {

// Turns an operation's outcome into a bridge reply: null on success, the error text otherwise.
CommandResult null_or_error(const Result<void>& result)
{
    if (!result)
        return result.error();
    return null_reply();
}

Result<void> minimize(App&, platform::Window& window, AppLocks&)
{
    window.minimize();
    return ok();
}

Result<void> close(App& app, platform::Window&, AppLocks&)
{
    app.exit(0);
    return ok();
}

Result<void> maximize(App&, platform::Window& window, AppLocks& locks) { return toggle_maximize(window, locks); }

using WindowOperation = Result<void> (*)(App&, platform::Window&, AppLocks&);

// Looked up by exact byte comparison; any action not listed here is answered with
// kUnknownWindowAction.
const struct {
    std::string_view action;
    WindowOperation operation;
} kActions[] = {
    {"minimize", minimize},
    {"maximize", maximize},
    {"close", close},
};

}  // namespace

Result<void> toggle_maximize(platform::Window& window, AppLocks& locks)
{
    // never waits: the holder may be a toggle further up this thread, in a nested main loop
    auto record = locks.window_restore.try_lock(kWindowStateBusy);
    // A held record fails the toggle with kWindowStateBusy instead of blocking the thread.
    if (!record)
        return std::move(record).error();
    // Copied before the record is cleared, so the branches below still see the saved frame.
    const WindowRestore saved = **record;
    // cleared before any call to the window, so a failing call leaves nothing saved
    (*record)->maximized = false;
    if (saved.maximized) {
        // also when the system restored the window meanwhile
        window.unmaximize();
        window.set_inner_size({saved.width, saved.height});
        window.set_outer_position({saved.x, saved.y});
        return ok();
    }
    if (window.is_maximized()) {
        // maximised by the system (a snap, a shortcut): nothing to return to
        window.unmaximize();
        return ok();
    }
    // The inner size and outer position are saved, the same pair set back when restoring.
    const platform::PhysicalSize size = window.inner_size();
    const platform::PhysicalPosition position = window.outer_position();
    **record = WindowRestore{true, size.width, size.height, position.x, position.y};
    window.maximize();
    return ok();
}

CommandResult window_action(SyncCall call)
{
    // A missing or non-text action argument returns the argument error unchanged.
    auto action = call.args.text("action");
    if (!action)
        return std::move(action).error();
    for (const auto& row : kActions)
        if (row.action == *action)
            return null_or_error(row.operation(call.app, *call.window, call.shared.locks));
    return fail(kUnknownWindowAction);
}

CommandResult open_data_folder(SyncCall call)
{
    auto dir = core::data_dir(call.app.files());
    if (!dir)
        return std::move(dir).error();
    // the system's reason is dropped here
    if (!call.app.desktop().open_folder(*dir))
        return fail(kDataFolderNotOpened);
    return null_reply();
}

CommandResult open_instance_folder(SyncCall call)
{
    auto id = call.args.text("instanceId");
    if (!id)
        return std::move(id).error();
    auto dir = core::instance_dir(call.app.files(), *id);
    if (!dir)
        return std::move(dir).error();
    // Unlike open_data_folder, the system's error text reaches the page here.
    return null_or_error(call.app.desktop().open_folder(*dir));
}

CommandResult window_toggle_maximize(SyncCall call) { return null_or_error(toggle_maximize(*call.window, call.shared.locks)); }

CommandResult window_minimize(SyncCall call) { return null_or_error(minimize(call.app, *call.window, call.shared.locks)); }

CommandResult window_close(SyncCall call) { return null_or_error(close(call.app, *call.window, call.shared.locks)); }

CommandResult window_start_dragging(SyncCall call)
{
    call.window->start_dragging();
    return null_reply();
}

// Replies with a JSON boolean.
CommandResult window_is_maximized(SyncCall call) { return json_reply(json(call.window->is_maximized())); }

}  // namespace shell
