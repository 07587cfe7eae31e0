#pragma once
// A change-notification cell: one value, a version that moves on every change,
// and waiters that wake when the version passes the one they saw.

#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/error.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace core {

template <typename T>
class WatchCell {
public:
    struct Snapshot {
        T value;
        std::uint64_t version;
        bool closed;
    };

    explicit WatchCell(T initial = T{}) : m_value(initial) {}
    WatchCell(const WatchCell&) = delete;
    WatchCell& operator=(const WatchCell&) = delete;

    T get() const
    {
        std::shared_lock lock(m_mutex);
        return m_value;
    }

    std::uint64_t version() const
    {
        std::shared_lock lock(m_mutex);
        return m_version;
    }

    // Value and version read under one lock.
    Snapshot snapshot() const
    {
        std::shared_lock lock(m_mutex);
        return Snapshot{m_value, m_version, m_closed};
    }

    // Stores the value; wakes waiters only when it changed. Returns whether it changed.
    bool set(T value)
    {
        std::vector<std::shared_ptr<Waiter>> wake;
        {
            std::scoped_lock lock(m_mutex);
            if (m_value == value)
                return false;
            m_value = value;
            ++m_version;
            wake.swap(m_waiters);
        }
        for (auto& waiter : wake)
            waiter->finish(std::error_code{}, true);
        return true;
    }

    // The sending side is gone: every waiter wakes, and waits from now on end at once.
    void close()
    {
        std::vector<std::shared_ptr<Waiter>> wake;
        {
            std::scoped_lock lock(m_mutex);
            m_closed = true;
            wake.swap(m_waiters);
        }
        for (auto& waiter : wake)
            waiter->finish(std::error_code{}, false);
    }

    // Suspends until the version differs from `seen` (true) or the cell is closed (false).
    // The wake-up is posted to the waiter's executor, never run on the setter's thread. A wait
    // dropped by cancellation (the losing side of `||`) removes itself; cancellation must come
    // from the waiter's own strand, as it does for the branches of `||`.
    asio::awaitable<bool> changed(std::uint64_t seen)
    {
        return asio::async_initiate<decltype(asio::use_awaitable), void(std::error_code, bool)>(
            [this, seen](auto handler) { start_wait(std::move(handler), seen); }, asio::use_awaitable);
    }

    std::size_t waiter_count() const
    {
        std::scoped_lock lock(m_mutex);
        return m_waiters.size();
    }

private:
    struct Waiter {
        std::function<void(std::error_code, bool)> finish;
    };

    template <typename Handler>
    void start_wait(Handler handler, std::uint64_t seen)
    {
        auto slot = asio::get_associated_cancellation_slot(handler);
        auto shared = std::make_shared<Handler>(std::move(handler));
        auto waiter = std::make_shared<Waiter>();
        waiter->finish = [shared, slot](std::error_code error, bool changed) mutable {
            auto executor = asio::get_associated_executor(*shared);
            asio::post(executor, [shared, slot, error, changed]() mutable {
                if (slot.is_connected())
                    slot.clear();
                std::move (*shared)(error, changed);
            });
        };
        bool moved = false;
        {
            std::scoped_lock lock(m_mutex);
            moved = m_version != seen;
            if (!moved && !m_closed) {
                m_waiters.push_back(waiter);
                if (slot.is_connected()) {
                    slot.assign([this, weak = std::weak_ptr<Waiter>(waiter)](asio::cancellation_type) {
                        if (auto found = take(weak.lock()))
                            found->finish(asio::error::operation_aborted, false);
                    });
                }
                return;
            }
        }
        waiter->finish(std::error_code{}, moved);
    }

    // Removes the waiter when it is still listed; whoever removes it completes it.
    std::shared_ptr<Waiter> take(const std::shared_ptr<Waiter>& waiter)
    {
        if (!waiter)
            return nullptr;
        std::scoped_lock lock(m_mutex);
        const auto found = std::find(m_waiters.begin(), m_waiters.end(), waiter);
        if (found == m_waiters.end())
            return nullptr;
        m_waiters.erase(found);
        return waiter;
    }

    // Readers share it; set, close and the waiter list take it alone.
    mutable std::shared_mutex m_mutex;
    T m_value;
    std::uint64_t m_version = 0;
    bool m_closed = false;
    std::vector<std::shared_ptr<Waiter>> m_waiters;
};

// The receiving side of a cell: remembers the version it has seen.
template <typename T>
class WatchReceiver {
public:
    explicit WatchReceiver(std::shared_ptr<WatchCell<T>> cell) : m_cell(std::move(cell)), m_seen(m_cell->version()) {}

    // The value now, without marking its version as seen.
    T borrow() const { return m_cell->get(); }

    // The value now, its version marked as seen.
    T borrow_and_update()
    {
        const auto now = m_cell->snapshot();
        m_seen = now.version;
        return now.value;
    }

    // Waits for a version not yet seen and marks it; false when the cell closed first.
    asio::awaitable<bool> changed()
    {
        const bool moved = co_await m_cell->changed(m_seen);
        if (moved)
            m_seen = m_cell->version();
        co_return moved;
    }

private:
    std::shared_ptr<WatchCell<T>> m_cell;
    std::uint64_t m_seen;
};

}  // namespace core
