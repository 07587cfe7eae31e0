#include "platform/shell_window_gtk.hpp"

#include "platform/c_callback.hpp"

namespace platform {

namespace {

constexpr gint64 kSettleLimit = 1000 * 1000;  // microseconds
constexpr guint kSettleTick = 10;             // milliseconds

}  // namespace

GtkShellWindow::GtkShellWindow(GtkWidget* toplevel, GtkWidget* input, std::string label, std::function<void()> move_started)
    : m_window(toplevel), m_label(std::move(label)), m_move_started(std::move(move_started))
{
    g_signal_connect(input, "button-press-event", G_CALLBACK(remember_press), this);
    g_signal_connect(input, "button-release-event", G_CALLBACK(forget_press), this);
    g_signal_connect(input, "motion-notify-event", G_CALLBACK(follow_press), this);
}

// Nothing tells when a minimise is done: X11 reports it late or not at all, and a Wayland toplevel
// has no minimised state. The reply follows once the request went out.
void GtkShellWindow::minimize()
{
    gtk_window_iconify(gtk());
    gdk_display_flush(gtk_widget_get_display(m_window));
}

void GtkShellWindow::maximize()
{
    expect(WmAnswer::state);
    gtk_window_maximize(gtk());
    settle([this] { return is_maximized(); });
}

void GtkShellWindow::unmaximize()
{
    expect(WmAnswer::state);
    gtk_window_unmaximize(gtk());
    settle([this] { return !is_maximized(); });
}

bool GtkShellWindow::is_maximized() { return gtk_window_is_maximized(gtk()); }

PhysicalSize GtkShellWindow::inner_size()
{
    gint w = 0, h = 0;
    gtk_window_get_size(gtk(), &w, &h);
    return {static_cast<std::uint32_t>(w * scale()), static_cast<std::uint32_t>(h * scale())};
}

PhysicalPosition GtkShellWindow::outer_position()
{
    gint x = 0, y = 0;
    gtk_window_get_position(gtk(), &x, &y);
    return {x * scale(), y * scale()};
}

void GtkShellWindow::set_inner_size(PhysicalSize size)
{
    const int factor = scale();
    const PhysicalSize wanted{size.width / factor * factor, size.height / factor * factor};
    expect(WmAnswer::size);
    gtk_window_resize(gtk(), static_cast<gint>(size.width) / factor, static_cast<gint>(size.height) / factor);
    settle([this, wanted] {
        const PhysicalSize now = inner_size();
        return now.width == wanted.width && now.height == wanted.height;
    });
}

void GtkShellWindow::set_outer_position(PhysicalPosition position)
{
    const int factor = scale();
    const PhysicalPosition wanted{position.x / factor * factor, position.y / factor * factor};
    expect(WmAnswer::position);
    gtk_window_move(gtk(), position.x / factor, position.y / factor);
    settle([this, wanted] {
        const PhysicalPosition now = outer_position();
        return now.x == wanted.x && now.y == wanted.y;
    });
}

// The move starts on the pointer's first motion past the drag threshold (see follow_press): the
// window manager takes the pointer then, and a press that began a double click would never
// reach the page.
void GtkShellWindow::start_dragging() { m_drag_armed = m_press_held; }

void GtkShellWindow::expect(WmAnswer kind)
{
    if (!m_answers)
        m_answers = watch_answers(m_window);
    if (m_answers)
        m_answers->expect(kind);
}

// Runs the main loop until the window has the asked frame or state, or until the window manager
// has answered with another one (clamped or refused) and GTK has read that answer, so the next
// operation reads what the window got. The limit is for a window manager that never answers. Page
// calls that arrive meanwhile wait their turn (PageCalls).
template <typename Asked>
void GtkShellWindow::settle(Asked asked)
{
    if (m_answers)
        m_answers->sent();
    gdk_display_flush(gtk_widget_get_display(m_window));
    const gint64 end = g_get_monotonic_time() + kSettleLimit;
    // wakes the loop up while no event comes
    const guint tick = g_timeout_add(
        kSettleTick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!asked() && g_get_monotonic_time() < end) {
        if (m_answers && m_answers->answered() && !gdk_events_pending())
            break;
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
}

gboolean GtkShellWindow::remember_press(GtkWidget*, GdkEventButton* event, gpointer self)
{
    auto* window = static_cast<GtkShellWindow*>(self);
    if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
        window->m_press_x = static_cast<gint>(event->x_root);
        window->m_press_y = static_cast<gint>(event->y_root);
        window->m_press_held = true;
        window->m_drag_armed = false;
    }
    return FALSE;
}

gboolean GtkShellWindow::forget_press(GtkWidget*, GdkEventButton* event, gpointer self)
{
    auto* window = static_cast<GtkShellWindow*>(self);
    if (event->button == 1)
        window->m_press_held = window->m_drag_armed = false;
    return FALSE;
}

// A drag from the press moves the window once the pointer has left GTK's drag threshold with the
// button held. The move is anchored at the press, so the window follows the pointer's whole way.
// The window manager takes the press's release then, which the page never sees.
gboolean GtkShellWindow::follow_press(GtkWidget* input, GdkEventMotion* event, gpointer self)
{
    auto* window = static_cast<GtkShellWindow*>(self);
    if (!window->m_drag_armed || !window->m_press_held ||
        !gtk_drag_check_threshold(input, window->m_press_x, window->m_press_y, static_cast<gint>(event->x_root),
                                  static_cast<gint>(event->y_root)))
        return FALSE;
    window->m_press_held = window->m_drag_armed = false;
    gtk_window_begin_move_drag(window->gtk(), 1, window->m_press_x, window->m_press_y, event->time);
    guarded([window] { window->m_move_started(); });
    return FALSE;
}

}  // namespace platform
