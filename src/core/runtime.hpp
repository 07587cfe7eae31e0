#pragma once
// The async runtime: an io_context run by worker threads, and a blocking pool.
// Started by the first call to runtime(); lives until the process ends.

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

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

// Runs `work` on the blocking pool and resumes the awaiting coroutine with its result.
template <typename F>
asio::awaitable<std::invoke_result_t<F>> run_blocking(F work)
{
    using R = std::invoke_result_t<F>;
    auto executor = co_await asio::this_coro::executor;
    // a named initiation: g++ 12 destroys a temporary of a co_await expression twice, which frees
    // what the work holds twice
    auto initiation = [work = std::move(work), executor](auto handler) mutable {
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        asio::post(runtime().blocking(), [work = std::move(work), shared, executor]() mutable {
            std::optional<R> result(work());
            asio::post(executor, [shared, result = std::move(result)]() mutable { (*shared)(std::move(result)); });
        });
    };
    auto result = co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::optional<R>)>(
        std::move(initiation), asio::use_awaitable);
    co_return std::move(result).value();
}

}  // namespace core
