/*
 * Runs a function on a new pthread with a chosen stack size and name, and blocks until that thread
 * ends. A ThreadStart on the caller's stack carries the work in and any exception out: thread_main
 * stores what the work threw, and run_on_thread rethrows it after the join.
 */
#include "platform/thread.hpp"

#include "platform/c_callback.hpp"
#include "platform/files.hpp"

#include <pthread.h>

#include <exception>

namespace platform {

namespace {

struct ThreadStart {
    const std::function<void()>* work;
    std::string name;  // cut to the system's 15 bytes
    std::exception_ptr thrown;
};

void* thread_main(void* data)
{
    auto* start = static_cast<ThreadStart*>(data);
    pthread_setname_np(pthread_self(), start->name.c_str());
    guarded([start] { (*start->work)(); }, [start] { start->thrown = std::current_exception(); });
    return nullptr;
}

}  // namespace

Result<void> run_on_thread(const std::string& name, std::size_t stack_bytes, const std::function<void()>& work)
{
    pthread_attr_t attributes;
    if (int rc = pthread_attr_init(&attributes); rc != 0)
        return fail(os_error_text(rc));
    // If setting the stack size fails, for example below the system minimum, no thread is created
    // and that error code is returned.
    int rc = pthread_attr_setstacksize(&attributes, stack_bytes);
    // Linux thread names hold 15 bytes plus the terminator, and pthread_setname_np rejects longer
    // names.
    ThreadStart start{&work, name.substr(0, 15), nullptr};
    pthread_t thread{};
    if (rc == 0)
        rc = pthread_create(&thread, &attributes, thread_main, &start);
    pthread_attr_destroy(&attributes);
    if (rc != 0)
        return fail(os_error_text(rc));
    pthread_join(thread, nullptr);
    if (start.thrown)
        std::rethrow_exception(start.thrown);
    return ok();
}

}  // namespace platform
