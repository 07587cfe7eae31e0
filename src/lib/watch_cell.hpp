#pragma once
// A change-notification cell: one value, a version that moves on every change,
// and waiters that wake when the version passes the one they saw.

#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/redirect_error.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace lib {

template <typename T>
class WatchCell {
public:
    explicit WatchCell(T initial = T{}) : m_value(initial) {}

    T get() const
    {
        std::scoped_lock lock(m_mutex);
        return m_value;
    }

    std::uint64_t version() const
    {
        std::scoped_lock lock(m_mutex);
        return m_version;
    }

    // Stores the value; wakes waiters only when it changed. Returns whether it changed.
    bool set(T value)
    {
        std::vector<std::shared_ptr<asio::steady_timer>> wake;
        {
            std::scoped_lock lock(m_mutex);
            if (m_value == value)
                return false;
            m_value = value;
            ++m_version;
            wake.swap(m_waiters);
        }
        for (auto& timer : wake)
            timer->cancel();
        return true;
    }

    // Suspends until the version differs from `seen`.
    asio::awaitable<void> changed(std::uint64_t seen)
    {
        auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor);
        timer->expires_at(asio::steady_timer::time_point::max());
        {
            std::scoped_lock lock(m_mutex);
            if (m_version != seen)
                co_return;
            m_waiters.push_back(timer);
        }
        std::error_code ignored;
        co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }

private:
    mutable std::mutex m_mutex;
    T m_value;
    std::uint64_t m_version = 0;
    std::vector<std::shared_ptr<asio::steady_timer>> m_waiters;
};

}  // namespace lib
