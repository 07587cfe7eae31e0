// Coverage of the launcher's window on X11. A window with an alpha channel inside a frame without
// one is redirected by the X server itself (Composite), and a redirected window is always reported
// unobscured, so visibility events never say "covered". Instead the root window's substructure
// events (windows mapped, unmapped, moved, resized, restacked) start a look at the stacking order:
// the windows above ours, in sight and able to paint, must leave none of it on the screen.

#include "platform/window_cover_x11.hpp"

#include "platform/c_callback.hpp"
#include "platform/window_cover.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <optional>
#include <vector>

namespace platform {

namespace {

class X11CoverWatch final : public CoverWatch {
public:
    X11CoverWatch(GtkWidget* toplevel, std::function<void(bool)> changed)
        : m_toplevel(toplevel), m_root(gdk_screen_get_root_window(gtk_widget_get_screen(toplevel))), m_changed(std::move(changed))
    {
        // adds to the event mask that GDK keeps on the root window
        Display* display = GDK_WINDOW_XDISPLAY(m_root);
        XWindowAttributes root{};
        if (XGetWindowAttributes(display, GDK_WINDOW_XID(m_root), &root))
            XSelectInput(display, GDK_WINDOW_XID(m_root), root.your_event_mask | SubstructureNotifyMask);
        gdk_window_add_filter(m_root, on_root_event, this);
        schedule();
    }

    ~X11CoverWatch() override
    {
        gdk_window_remove_filter(m_root, on_root_event, this);
        if (m_pending)
            g_source_remove(m_pending);
    }

private:
    static GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent*, gpointer data)
    {
        switch (static_cast<XEvent*>(native)->type) {
        case ConfigureNotify:
        case MapNotify:
        case UnmapNotify:
        case DestroyNotify:
        case ReparentNotify:
        case CirculateNotify: static_cast<X11CoverWatch*>(data)->schedule(); break;
        default: break;
        }
        return GDK_FILTER_CONTINUE;
    }

    // one look for a burst of events (a window dragged across the screen sends many)
    void schedule()
    {
        if (!m_pending)
            m_pending = g_idle_add(look, this);
    }

    static gboolean look(gpointer data)
    {
        auto* self = static_cast<X11CoverWatch*>(data);
        self->m_pending = 0;
        guarded([self] {
            const std::optional<bool> covered = self->covered_now();
            if (covered && *covered != self->m_covered) {
                self->m_covered = *covered;
                self->m_changed(*covered);
            }
        });
        return G_SOURCE_REMOVE;
    }

    std::optional<bool> covered_now()
    {
        GdkWindow* own = gtk_widget_get_window(m_toplevel);
        if (!own || !gdk_window_is_viewable(own) || (gdk_window_get_state(own) & GDK_WINDOW_STATE_ICONIFIED))
            return std::nullopt;
        GdkDisplay* display = gdk_window_get_display(own);
        const bool composited = gdk_screen_is_composited(gtk_widget_get_screen(m_toplevel));
        // windows may vanish while we look at them; a look that throws tells nothing
        gdk_x11_display_error_trap_push(display);
        const std::optional<bool> covered = guarded(
            [&] { return scan(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(m_root), GDK_WINDOW_XID(own), composited); });
        gdk_x11_display_error_trap_pop_ignored(display);
        return covered;
    }

    struct Tree {
        Window parent = 0;
        std::vector<Window> children;  // bottom to top
    };

    static std::optional<Tree> tree(Display* display, Window window)
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return std::nullopt;
        Tree tree{parent, std::vector<Window>(children, children + count)};
        if (children)
            XFree(children);
        return tree;
    }

    static std::optional<bool> scan(Display* display, Window root, Window own, bool composited)
    {
        XWindowAttributes self{};
        XWindowAttributes screen{};
        Window child = 0;
        int x = 0;
        int y = 0;
        if (!XGetWindowAttributes(display, own, &self) || self.map_state != IsViewable ||
            !XGetWindowAttributes(display, root, &screen) || !XTranslateCoordinates(display, own, root, 0, 0, &x, &y, &child))
            return std::nullopt;
        // our frame: the ancestor among the root's children (the window manager's frame, or ours)
        Window top = own;
        for (;;) {
            const std::optional<Tree> up = tree(display, top);
            if (!up)
                return std::nullopt;
            if (up->parent == root || up->parent == 0)
                break;
            top = up->parent;
        }
        const std::optional<Tree> screen_tree = tree(display, root);
        if (!screen_tree)
            return std::nullopt;
        // children come bottom to top
        std::vector<ScreenRect> above;
        bool found = false;
        for (const Window window : screen_tree->children) {
            if (window == top) {
                found = true;
                continue;
            }
            XWindowAttributes other{};
            if (!found || !XGetWindowAttributes(display, window, &other) || other.map_state != IsViewable ||
                other.c_class != InputOutput)
                continue;
            // under a compositing manager a window with an alpha channel may let ours show through
            if (composited && other.depth == 32)
                continue;
            above.push_back({other.x, other.y, other.width + 2 * other.border_width, other.height + 2 * other.border_width});
        }
        if (!found)
            return std::nullopt;
        return fully_covered({x, y, self.width, self.height}, {0, 0, screen.width, screen.height}, above);
    }

    GtkWidget* m_toplevel;
    GdkWindow* m_root;
    std::function<void(bool)> m_changed;
    guint m_pending = 0;
    bool m_covered = false;
};

}  // namespace

std::unique_ptr<CoverWatch> watch_cover(GtkWidget* toplevel, std::function<void(bool covered)> changed)
{
    if (!GDK_IS_X11_DISPLAY(gtk_widget_get_display(toplevel)))
        return nullptr;
    return std::make_unique<X11CoverWatch>(toplevel, std::move(changed));
}

}  // namespace platform
