// The answer watch by display: X11 reads the server's events (wm_answer_x11). A Wayland compositor
// answers a maximise or an unmaximise with a configure, whose size GDK hands to GTK as a configure
// event before the state change that comes with it; one that refuses without a configure has
// answered once two round trips are back: it handled the request in the first and sent what it
// sends for it before the second. A resize is the client's own, and GDK reports it the same way
// once GTK has applied it.

#include "platform/wm_answer_x11.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace platform {

namespace {

#ifdef GDK_WINDOWING_WAYLAND
class WaylandAnswerWatch final : public AnswerWatch {
public:
    WaylandAnswerWatch(GtkWidget* toplevel, wl_display* display)
        : m_toplevel(toplevel), m_display(display),
          m_handler(g_signal_connect(toplevel, "configure-event", G_CALLBACK(on_configure), this))
    {
    }

    ~WaylandAnswerWatch() override
    {
        drop_round_trip();
        g_signal_handler_disconnect(m_toplevel, m_handler);
    }

    void expect(WmAnswer kind) override
    {
        drop_round_trip();
        m_kind = kind;
        // the compositor places the window; a move goes nowhere and is never answered
        m_answered = kind == WmAnswer::position;
        m_rounds = 0;
    }

    void sent() override
    {
        if (m_kind == WmAnswer::state && !m_answered)
            round_trip();
    }

    bool answered() const override { return m_answered; }

private:
    // Runs before GTK's own handler of the event, and the state event comes after it.
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data)
    {
        auto* self = static_cast<WaylandAnswerWatch*>(data);
        self->drop_round_trip();
        self->m_answered = true;
        return FALSE;
    }

    void round_trip()
    {
        static constexpr wl_callback_listener kListener{on_done};
        m_sync = wl_display_sync(m_display);
        wl_callback_add_listener(m_sync, &kListener, this);
    }

    static void on_done(void* data, wl_callback*, uint32_t)
    {
        auto* self = static_cast<WaylandAnswerWatch*>(data);
        self->drop_round_trip();
        if (++self->m_rounds < 2)
            self->round_trip();
        else
            self->m_answered = true;
    }

    void drop_round_trip()
    {
        if (m_sync)
            wl_callback_destroy(m_sync);
        m_sync = nullptr;
    }

    GtkWidget* m_toplevel;
    wl_display* m_display;
    gulong m_handler;
    wl_callback* m_sync = nullptr;
    WmAnswer m_kind = WmAnswer::size;
    int m_rounds = 0;
    bool m_answered = false;
};
#endif

}  // namespace

std::unique_ptr<AnswerWatch> watch_answers(GtkWidget* toplevel)
{
    GdkWindow* window = gtk_widget_get_window(toplevel);
    if (!window)
        return nullptr;
    [[maybe_unused]] GdkDisplay* display = gdk_window_get_display(window);
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display))
        return watch_x11_answers(window);
#endif
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(display))
        return std::make_unique<WaylandAnswerWatch>(toplevel, gdk_wayland_display_get_wl_display(display));
#endif
    return nullptr;
}

}  // namespace platform
