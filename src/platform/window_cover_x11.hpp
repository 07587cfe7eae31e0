#pragma once
// Tells when other windows cover a GTK toplevel completely, and when they uncover it again.
// Only on X11, where the engine of the view notices a minimised window but not a covered one.

#include <gtk/gtk.h>

#include <functional>
#include <memory>

namespace platform {

class CoverWatch {
public:
    virtual ~CoverWatch() = default;
};

// Calls `changed` on the UI thread each time the toplevel becomes fully covered or partly visible
// again. It is judged only while the window is on the screen (mapped, not minimised); in between
// the last answer stands. Gives null where the display is not X11.
std::unique_ptr<CoverWatch> watch_cover(GtkWidget* toplevel, std::function<void(bool covered)> changed);

}  // namespace platform
