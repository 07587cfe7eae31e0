#include "platform/backdrop_webkitgtk.hpp"

#include <cstdint>

namespace platform {

namespace {

GdkRGBA rgba_of(const std::uint8_t* rgb, double alpha) { return {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0, alpha}; }

}  // namespace

Backdrop::Backdrop(GtkWidget* window, WebKitWebView* view, const WindowSettings& settings)
    : m_window(window), m_view(view), m_background(rgba_of(settings.background, settings.background[3] / 255.0)),
      m_opaque_background(rgba_of(settings.opaque_background, 1.0))
{
    if (!settings.transparent) {
        webkit_web_view_set_background_color(m_view, &m_background);
        return;
    }
    GdkScreen* screen = gtk_widget_get_screen(m_window);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
        gtk_widget_set_visual(m_window, visual);
        m_rgba = true;
    }
    gtk_widget_set_app_paintable(m_window, TRUE);
    apply();
    g_signal_connect(screen, "composited-changed", G_CALLBACK(composited_changed), this);
}

// The view (without accelerated compositing) blends what it paints with less than full alpha over
// its earlier pixels, so translucent parts keep ghosts of closed dialogs; without a compositing
// manager nothing shows the desktop through them either. Then the view paints an opaque backdrop
// in the tint colour and the page learns it through the custom property --opaque-window (1 on the
// root element), so that its frame paints at full alpha. The RGBA visual stays, so a compositor
// that starts later only needs the transparent background back.
void Backdrop::apply()
{
    const bool see_through = m_rgba && gdk_screen_is_composited(gtk_widget_get_screen(m_window));
    webkit_web_view_set_background_color(m_view, see_through ? &m_background : &m_opaque_background);
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(m_view);
    if (!m_opaque_sheet)
        m_opaque_sheet.reset(webkit_user_style_sheet_new(":root { --opaque-window: 1; }", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr));
    webkit_user_content_manager_remove_style_sheet(content, m_opaque_sheet.get());
    if (!see_through)
        webkit_user_content_manager_add_style_sheet(content, m_opaque_sheet.get());
}

}  // namespace platform
