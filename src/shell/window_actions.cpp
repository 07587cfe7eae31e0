#include "shell/window_actions.hpp"

#include "core/data_dir.hpp"

namespace shell {

using bridge::App;
using bridge::AppLocks;
using bridge::WindowRestore;
using bridge::kWindowStateBusy;
using core::instance_dir;

namespace {

Result<void> toggle_maximize(platform::Window& window, AppLocks& locks)
{
    // never waits: the holder may be a toggle further up this thread, in a nested main loop
    auto record = locks.window_restore.try_lock(kWindowStateBusy);
    if (!record)
        return std::move(record).error();
    const WindowRestore saved = **record;
    // cleared before any call to the window, so a failing call leaves nothing saved
    (*record)->maximized = false;
    if (saved.maximized) {
        // also when the window was restored meanwhile by other means
        window.unmaximize();
        window.set_inner_size({saved.width, saved.height});
        window.set_outer_position({saved.x, saved.y});
        return ok();
    }
    if (window.is_maximized()) {
        // maximised by the title bar's double-click or the system: nothing to return to
        window.unmaximize();
        return ok();
    }
    const platform::PhysicalSize size = window.inner_size();
    const platform::PhysicalPosition position = window.outer_position();
    **record = WindowRestore{true, size.width, size.height, position.x, position.y};
    window.maximize();
    return ok();
}

}  // namespace

Result<void> window_action(App& app, platform::Window& window, AppLocks& locks, std::string_view action)
{
    if (action == "minimize") {
        window.minimize();
        return ok();
    }
    if (action == "maximize")
        return toggle_maximize(window, locks);
    if (action == "close") {
        app.exit(0);
        return ok();
    }
    return fail(kUnknownWindowAction);
}

Result<void> open_data_folder(App& app)
{
    auto dir = core::data_dir(app.files());
    if (!dir)
        return std::move(dir).error();
    // the system's reason is dropped here
    if (!app.desktop().open_folder(*dir))
        return fail(kDataFolderNotOpened);
    return ok();
}

Result<void> open_instance_folder(App& app, std::string_view instance_id)
{
    auto dir = instance_dir(app.files(), instance_id);
    if (!dir)
        return std::move(dir).error();
    return app.desktop().open_folder(*dir);
}

}  // namespace shell
