#pragma once
// Tells when the window manager has answered a request on a GTK toplevel, also when it gives
// another frame or state than the one asked (a frame clamped to the screen, a refused move).
// On X11 an answer is an event that the server made after it had the request; on Wayland it is
// the compositor's next configure, which GDK passes on as a configure event, or else the end of
// the compositor's handling of the request, for one that refuses it without a configure.

#include <gtk/gtk.h>

#include <memory>

namespace platform {

enum class WmAnswer {
    size,      // a configure notice, for a resize
    position,  // a configure notice, for a move; a Wayland compositor places windows itself and never answers
    state,     // the window state rewritten, for a maximise or an unmaximise
};

class AnswerWatch {
public:
    virtual ~AnswerWatch() = default;
    // Right before a request: answers count from here.
    virtual void expect(WmAnswer kind) = 0;
    // Right after the request, before it is flushed.
    virtual void sent() {}
    virtual bool answered() const = 0;
};

// Gives null where the display is neither X11 nor Wayland or the toplevel is not realised yet.
std::unique_ptr<AnswerWatch> watch_answers(GtkWidget* toplevel);

// The X11 part of watch_answers, for a realised toplevel on an X11 display.
std::unique_ptr<AnswerWatch> watch_x11_answers(GdkWindow* window);

}  // namespace platform
