#include "shell/window_actions.hpp"

#include "core/data_dir.hpp"

namespace shell {

using bridge::App;
using bridge::AppLocks;
using bridge::WindowRestore;
using bridge::kWindowStateBusy;
using core::instance_dir;

Result<void> toggle_maximize(App&, platform::Window& window, AppLocks& locks)
{
    // never waits: the holder may be a toggle further up this thread, in a nested main loop
    auto record = locks.window_restore.try_lock(kWindowStateBusy);
    if (!record)
        return std::move(record).error();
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
    const platform::PhysicalSize size = window.inner_size();
    const platform::PhysicalPosition position = window.outer_position();
    **record = WindowRestore{true, size.width, size.height, position.x, position.y};
    window.maximize();
    return ok();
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

namespace {

using WindowOperation = Result<void> (*)(App&, platform::Window&, AppLocks&);

const struct {
    std::string_view action;
    WindowOperation operation;
} kActions[] = {
    {"minimize", minimize},
    {"maximize", toggle_maximize},
    {"close", close},
};

}  // namespace

Result<void> window_action(App& app, platform::Window& window, AppLocks& locks, std::string_view action)
{
    for (const auto& row : kActions)
        if (row.action == action)
            return row.operation(app, window, locks);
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
