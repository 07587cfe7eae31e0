#pragma once
// What shows behind the page: the desktop through a transparent window while a compositing
// manager blends it, else an opaque backdrop in the tint colour, which the page is told of.

#include "platform/gobject_ptr.hpp"
#include "platform/web_view.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace platform {

class Backdrop {
public:
    // Before the window is realised: a transparent one gets the screen's RGBA visual when there
    // is one. `window` and `view` outlive the backdrop; it follows the screen's compositing from
    // here on.
    Backdrop(GtkWidget* window, WebKitWebView* view, const WindowSettings& settings);
    Backdrop(const Backdrop&) = delete;
    Backdrop& operator=(const Backdrop&) = delete;

private:
    void apply();
    static void composited_changed(GdkScreen*, gpointer self) { static_cast<Backdrop*>(self)->apply(); }

    GtkWidget* m_window;
    WebKitWebView* m_view;
    bool m_rgba = false;
    GdkRGBA m_background{};
    GdkRGBA m_opaque_background{};
    Owned<WebKitUserStyleSheet, webkit_user_style_sheet_unref> m_opaque_sheet;
};

}  // namespace platform
