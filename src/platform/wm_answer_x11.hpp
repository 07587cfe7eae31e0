#pragma once
// Tells when the window manager has answered a request on a GTK toplevel, also when it gives
// another frame or state than the one asked (a frame clamped to the screen, a refused move).
// Only on X11: there an answer is an event that the server made after it had the request.

#include <gtk/gtk.h>

#include <memory>

namespace platform {

enum class WmAnswer {
    frame,  // a configure notice, for a move or a resize
    state,  // the window state property rewritten, for a maximise or an unmaximise
};

class AnswerWatch {
public:
    virtual ~AnswerWatch() = default;
    // Right before a request: answers count from here.
    virtual void expect(WmAnswer kind) = 0;
    virtual bool answered() const = 0;
};

// Gives null where the display is not X11 or the toplevel is not realised yet.
std::unique_ptr<AnswerWatch> watch_answers(GtkWidget* toplevel);

}  // namespace platform
