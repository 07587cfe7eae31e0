#pragma once
// The hand-off to the UI thread, which runs the window's event loop.

#include <functional>

namespace platform {

// Runs `task` on the UI thread: at once when called there, else from the event loop soon after.
// Callable from any thread.
void run_on_ui(std::function<void()> task);

}  // namespace platform
