#pragma once
// The async runtime: an io_context run by worker threads, and a blocking pool.
// Started by the first call to runtime(); lives until the process ends.

#include "core/file_errors.hpp"
#include "platform/result.hpp"

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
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
        post_blocking(std::move(work), [shared, executor](R result) {
            asio::post(executor,
                       [shared, result = std::optional<R>(std::move(result))]() mutable { (*shared)(std::move(result)); });
        });
    };
    auto result = co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::optional<R>)>(std::move(initiation),
                                                                                                       asio::use_awaitable);
    co_return std::move(result).value();
}

}  // namespace core
