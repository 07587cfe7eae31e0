// The toolkit's start and what it sets for every window of the program: the program's name to the
// desktop and the default icon. GTK only; the window with its view is web_view_webkitgtk.cpp.

#include "platform/web_view.hpp"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace platform {

bool init_gui(const std::string& application_id, std::string& error)
{
    g_set_prgname(application_id.c_str());
    if (gtk_init_check(nullptr, nullptr)) {
        // after the toolkit's start, which sets the class from the program name
        gdk_set_program_class(application_id.c_str());
        return true;
    }
    const char* display = g_getenv("DISPLAY");
    const char* wayland = g_getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland))
        error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    else
        error = std::string("cannot open display ") + (display && *display ? display : wayland);
    return false;
}

void set_default_window_icon(const std::vector<IconImage>& images)
{
    GList* list = nullptr;
    for (const auto& image : images) {
        GBytes* pixels = g_bytes_new(image.rgba.data(), image.rgba.size());
        list = g_list_append(
            list, gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height, image.width * 4));
        g_bytes_unref(pixels);
    }
    gtk_window_set_default_icon_list(list);
    g_list_free_full(list, g_object_unref);
}

}  // namespace platform
