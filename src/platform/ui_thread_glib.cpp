#include "platform/ui_thread.hpp"

#include <glib.h>

#include <memory>

namespace platform {

namespace {

gboolean run_task(gpointer data)
{
    std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
    (*task)();
    return G_SOURCE_REMOVE;
}

}  // namespace

// g_main_context_invoke runs the task at once when the default context is owned by the caller.
void run_on_ui(std::function<void()> task)
{
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)), nullptr);
}

}  // namespace platform
