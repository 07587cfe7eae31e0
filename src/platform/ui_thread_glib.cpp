#include "platform/ui_thread.hpp"

#include "platform/c_callback.hpp"

#include <glib.h>

#include <memory>

namespace platform {

namespace {

// A task that throws has no one to report to: it is dropped, and the loop goes on with the next.
gboolean run_task(gpointer data)
{
    const std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
    guarded([&] { (*task)(); });
    return G_SOURCE_REMOVE;
}

}  // namespace

// g_main_context_invoke runs the task at once when the default context is owned by the caller.
void run_on_ui(std::function<void()> task)
{
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)), nullptr);
}

}  // namespace platform
