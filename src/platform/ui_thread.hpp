#pragma once
// The hand-off to the UI thread, which runs the window's event loop.

#include <functional>

namespace platform {

// Runs `task` on the UI thread: at once when called there, else from the event loop soon after.
// While no thread owns the main context (before the loop starts, after it ends) the task runs at
// once on the calling thread, whichever it is. Callable from any thread. A task that throws is
// dropped: what it threw reaches no one, and later tasks still run.
void run_on_ui(std::function<void()> task);

}  // namespace platform
