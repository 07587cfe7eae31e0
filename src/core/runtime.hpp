#pragma once
// The async runtime: an io_context run by worker threads, and a blocking pool.
// Started by the first call to runtime(); lives until the process ends.
//
// Every thread of the program, and what may run on it:
// - UI thread (the process's main thread): the window's event loop, each page call as it arrives,
//   the synchronous commands, and whatever platform::run_on_ui hands it. It never waits for the
//   network or the Secret Service, nor for a lock whose holder may (the sign-in's session lock).
// - "app-context" (shell/startup.cpp): builds the application context on an 8 MiB stack before
//   the window opens; the UI thread waits for it, and it ends then.
// - I/O threads of this runtime, one per core, 2 to 8: the asynchronous commands as coroutines,
//   the sign-in's loopback listener, the Discord worker (on a strand of its own), timers and
//   sockets. They wait only by suspending a coroutine. A mutex is fine here only around a short
//   section in which no holder does I/O.
// - blocking pool of this runtime, 4 threads: every blocking call of an asynchronous command
//   (files, fsync, the Secret Service, curl transfers and building a client, starting a process,
//   waiting for the file dialog, and taking a lock whose holder may be doing such work, the
//   shell's update check and install among them), handed over by run_blocking, which the
//   command awaits.
// - three threads per download job while it runs: the writer and the hasher of
//   content/block_pipeline.cpp and the file sync of content/background_sync.cpp.
// - one detached thread per started process (platform/process_posix.cpp), which waits for the
//   process to end so that it leaves no zombie.
// - the single-instance listener (platform/single_instance_posix.cpp), which answers a second
//   start and asks the UI thread to show the window.
// GLib, WebKit and libcurl start threads of their own; none of our code runs on them.

#include "core/file_errors.hpp"
#include "platform/result.hpp"

#include <asio/awaitable.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace core {

class Runtime {
public:
    Runtime();
    ~Runtime();
    asio::io_context& io() { return m_io; }
    asio::thread_pool& blocking() { return m_blocking; }

private:
    asio::io_context m_io;
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    asio::thread_pool m_blocking;
    struct Threads;
    std::unique_ptr<Threads> m_threads;
};

Runtime& runtime();

// The ID of the next task of the blocking pool, counted from 1.
std::uint64_t next_task_id();

// `work()`, or the task-failure text when it ends by throwing: an exception that escapes a
// task of the pool ends the process.
template <typename F>
std::invoke_result_t<F&> call_guarded(F& work)
{
    static_assert(std::is_constructible_v<std::invoke_result_t<F&>, CommandError>, "blocking work gives a Result");
    const std::uint64_t id = next_task_id();
    try {
        return work();
    } catch (const std::exception& thrown) {
        return fail(task_error_text(id, thrown.what()));
    } catch (...) {
        return fail(task_error_text(id));
    }
}

// Runs `work` (giving a Result) on the blocking pool and hands its result to `done` there.
template <typename F, typename Done>
void post_blocking(F work, Done done)
{
    asio::post(runtime().blocking(), [work = std::move(work), done = std::move(done)]() mutable { done(call_guarded(work)); });
}

// Runs `work` (giving a Result) on the blocking pool and resumes the awaiting coroutine with
// its result.
template <typename F>
asio::awaitable<std::invoke_result_t<F&>> run_blocking(F work)
{
    using R = std::invoke_result_t<F&>;
    auto executor = co_await asio::this_coro::executor;
    // a named initiation: g++ 12 destroys a temporary of a co_await expression twice, which frees
    // what the work holds twice
    auto initiation = [work = std::move(work), executor](auto handler) mutable {
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        // tracked: a context that runs out of other work still waits for the result
        auto tracked = asio::prefer(executor, asio::execution::outstanding_work.tracked);
        post_blocking(std::move(work), [shared, tracked](R result) {
            asio::post(tracked,
                       [shared, result = std::optional<R>(std::move(result))]() mutable { (*shared)(std::move(result)); });
        });
    };
    auto result = co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::optional<R>)>(std::move(initiation),
                                                                                                       asio::use_awaitable);
    co_return std::move(result).value();
}

}  // namespace core
