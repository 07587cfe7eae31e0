#pragma once
// A one-permit asynchronous lock: waiting suspends the coroutine and holds no thread.

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace core {

class AsyncLock {
public:
    class Guard {
    public:
        Guard() = default;
        explicit Guard(AsyncLock* owner) : m_owner(owner) {}
        Guard(Guard&& other) noexcept : m_owner(std::exchange(other.m_owner, nullptr)) {}
        Guard& operator=(Guard&& other) noexcept
        {
            if (this != &other) {
                release();
                m_owner = std::exchange(other.m_owner, nullptr);
            }
            return *this;
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { release(); }
        void release()
        {
            if (auto* owner = std::exchange(m_owner, nullptr))
                owner->release();
        }

    private:
        AsyncLock* m_owner = nullptr;
    };

    std::optional<Guard> try_lock()
    {
        std::scoped_lock lock(m_mutex);
        if (m_held)
            return std::nullopt;
        m_held = true;
        return std::optional<Guard>(std::in_place, this);
    }

    // Waiters are served in arrival order; the permit passes straight to the next one.
    asio::awaitable<Guard> lock()
    {
        co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
            [this](auto handler) {
                auto shared = std::make_shared<decltype(handler)>(std::move(handler));
                auto resume = [shared]() {
                    auto executor = asio::get_associated_executor(*shared);
                    asio::post(executor, std::move(*shared));
                };
                {
                    std::scoped_lock lock(m_mutex);
                    if (m_held) {
                        m_waiters.push_back(std::move(resume));
                        return;
                    }
                    m_held = true;
                }
                resume();
            },
            asio::use_awaitable);
        co_return Guard(this);
    }

    bool is_held() const
    {
        std::scoped_lock lock(m_mutex);
        return m_held;
    }

private:
    void release()
    {
        std::function<void()> next;
        {
            std::scoped_lock lock(m_mutex);
            if (m_waiters.empty()) {
                m_held = false;
                return;
            }
            next = std::move(m_waiters.front());
            m_waiters.pop_front();
        }
        next();
    }

    mutable std::mutex m_mutex;
    bool m_held = false;
    std::deque<std::function<void()>> m_waiters;
};

}  // namespace core
