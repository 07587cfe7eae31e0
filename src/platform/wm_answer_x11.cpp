#include "platform/wm_answer_x11.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace platform {

namespace {

class X11AnswerWatch final : public AnswerWatch {
public:
    explicit X11AnswerWatch(GdkWindow* window)
        : m_window(window), m_display(GDK_WINDOW_XDISPLAY(window)), m_xid(GDK_WINDOW_XID(window)),
          m_state_atom(gdk_x11_get_xatom_by_name_for_display(gdk_window_get_display(window), "_NET_WM_STATE"))
    {
        gdk_window_add_filter(m_window, on_event, this);
    }

    ~X11AnswerWatch() override { gdk_window_remove_filter(m_window, on_event, this); }

    void expect(WmAnswer kind) override
    {
        m_kind = kind;
        m_since = NextRequest(m_display);
        m_answered = false;
    }

    bool answered() const override { return m_answered; }

private:
    // Runs before GDK reads the event, so GTK learns the new frame or state only after this.
    static GdkFilterReturn on_event(GdkXEvent* native, GdkEvent*, gpointer data)
    {
        auto* self = static_cast<X11AnswerWatch*>(data);
        const XEvent& event = *static_cast<XEvent*>(native);
        const bool kind = self->m_kind == WmAnswer::state
                              ? event.type == PropertyNotify && event.xproperty.atom == self->m_state_atom
                              : event.type == ConfigureNotify && event.xconfigure.window == self->m_xid;
        // an event carries the serial of the last request the server had handled; serials wrap
        if (kind && static_cast<long>(event.xany.serial - self->m_since) >= 0)
            self->m_answered = true;
        return GDK_FILTER_CONTINUE;
    }

    GdkWindow* m_window;
    Display* m_display;
    ::Window m_xid;
    Atom m_state_atom;
    WmAnswer m_kind = WmAnswer::size;
    unsigned long m_since = 0;
    bool m_answered = false;
};

}  // namespace

std::unique_ptr<AnswerWatch> watch_x11_answers(GdkWindow* window) { return std::make_unique<X11AnswerWatch>(window); }

}  // namespace platform
