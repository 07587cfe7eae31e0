#pragma once
// Showing a GTK toplevel un-minimised, raised and focused for the start that asked, past the
// focus-stealing prevention of the window manager or compositor.

#include <gtk/gtk.h>

#include <string>

namespace platform {

// `startup_id` and `activation_token` are the startup notification ID (X11) and the activation
// token (Wayland) of that start, each empty when it had none.
void present_window(GtkWindow* window, const std::string& startup_id, const std::string& activation_token);

}  // namespace platform
