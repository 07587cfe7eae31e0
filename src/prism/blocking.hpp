#pragma once
// Blocking work of the Prism commands on the runtime's blocking pool.

#include "core/file_errors.hpp"
#include "core/runtime.hpp"
#include "platform/result.hpp"

#include <atomic>
#include <exception>
#include <string>
#include <type_traits>

namespace prism {

inline std::uint64_t next_task_id()
{
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// Runs `work` (giving a Result) on the blocking pool; work that ends by throwing gives
// task_error_text instead of a result.
// Not a coroutine itself: with g++ 12 a lambda that owns non-trivial captures, made as a
// temporary inside a co_await expression, is destroyed twice (so callers capture references).
template <typename F>
auto run_blocking_task(F work) -> asio::awaitable<std::invoke_result_t<F>>
{
    using R = std::invoke_result_t<F>;
    const std::uint64_t id = next_task_id();
    return core::run_blocking([work = std::move(work), id]() mutable -> R {
        try {
            return work();
        } catch (const std::exception& thrown) {
            return fail(core::task_error_text(id, core::TaskEnd::panicked, thrown.what()));
        } catch (...) {
            return fail(core::task_error_text(id, core::TaskEnd::panicked));
        }
    });
}

}  // namespace prism
