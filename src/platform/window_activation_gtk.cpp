#include "platform/window_activation_gtk.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <cstdlib>

namespace platform {

namespace {

// The time of the user's action in a startup notification ID ("..._TIME<n>"); 0 when none.
guint32 time_of_startup_id(const std::string& startup_id)
{
    const auto at = startup_id.rfind("_TIME");
    if (at == std::string::npos)
        return GDK_CURRENT_TIME;
    return static_cast<guint32>(std::strtoul(startup_id.c_str() + at + 5, nullptr, 10));
}

}  // namespace

// A window manager that prevents focus stealing raises and focuses a window only for a request
// with a time after the user's last action elsewhere: the start's own time, else the X server's
// time now, since the start itself was that action.
void present_window(GtkWindow* window, const std::string& startup_id, const std::string& activation_token)
{
#ifdef GDK_WINDOWING_WAYLAND
    // A Wayland compositor activates a window for the token of the start that asked (launchers
    // that predate the token hand it over as the startup ID); the focus request takes it from the
    // display. Where it is refused or missing, the compositor may only mark the window as asking.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    if (GDK_IS_WAYLAND_DISPLAY(display)) {
        const std::string& token = activation_token.empty() ? startup_id : activation_token;
        if (!token.empty())
            gdk_wayland_display_set_startup_notification_id(display, token.c_str());
        gtk_window_deiconify(window);
        gtk_window_present_with_time(window, GDK_CURRENT_TIME);
        return;
    }
#else
    (void)activation_token;
#endif
    guint32 time = time_of_startup_id(startup_id);
#ifdef GDK_WINDOWING_X11
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (time == GDK_CURRENT_TIME && surface && GDK_IS_X11_WINDOW(surface))
        time = gdk_x11_get_server_time(surface);
#endif
    // ends the start's startup notification
    if (!startup_id.empty())
        gtk_window_set_startup_id(window, startup_id.c_str());
    gtk_window_deiconify(window);
    gtk_window_present_with_time(window, time);
}

}  // namespace platform
