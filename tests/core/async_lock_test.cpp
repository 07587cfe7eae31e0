#include "core/async_lock.hpp"

#include <asio/co_spawn.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace asio::experimental::awaitable_operators;

namespace {

using core::AsyncLock;

asio::awaitable<void> take_and_note(AsyncLock* lock, std::vector<std::string>* order, std::string name)
{
    auto guard = co_await lock->lock();
    order->push_back(name);
}

void spawn(asio::io_context& io, asio::awaitable<void> work, std::exception_ptr* thrown = nullptr)
{
    asio::co_spawn(io, std::move(work), [thrown](std::exception_ptr error) {
        if (thrown)
            *thrown = error;
    });
}

// How a holder leaves its critical section.
asio::awaitable<void> returns(AsyncLock* lock, bool* held)
{
    auto guard = co_await lock->lock();
    *held = true;
}

asio::awaitable<void> throws(AsyncLock* lock, bool* held)
{
    auto guard = co_await lock->lock();
    *held = true;
    throw std::runtime_error("inside the lock");
}

asio::awaitable<void> waits_for_an_hour(AsyncLock* lock, bool* held)
{
    auto guard = co_await lock->lock();
    *held = true;
    asio::steady_timer hour(co_await asio::this_coro::executor, 1h);
    co_await hour.async_wait(asio::use_awaitable);
}

// The hour-long hold loses the race against a short timer and is cancelled.
asio::awaitable<void> is_cancelled(AsyncLock* lock, bool* held)
{
    asio::steady_timer soon(co_await asio::this_coro::executor, 10ms);
    co_await (waits_for_an_hour(lock, held) || soon.async_wait(asio::use_awaitable));
}

}  // namespace

TEST(AsyncLock, TryLockTakesOnlyAFreePermit)
{
    AsyncLock lock;
    auto first = lock.try_lock();
    ASSERT_TRUE(first);
    EXPECT_TRUE(lock.is_held());
    EXPECT_FALSE(lock.try_lock());
    first->release();
    EXPECT_FALSE(lock.is_held());
    auto again = lock.try_lock();
    ASSERT_TRUE(again);
    // a moved guard releases once, from its new owner
    AsyncLock::Guard moved = std::move(*again);
    again.reset();
    EXPECT_TRUE(lock.is_held());
    moved = AsyncLock::Guard();
    EXPECT_FALSE(lock.is_held());
}

TEST(AsyncLock, WaitersGetThePermitInArrivalOrder)
{
    asio::io_context io;
    AsyncLock lock;
    std::vector<std::string> order;
    auto held = lock.try_lock();
    ASSERT_TRUE(held);
    for (const char* name : {"first", "second", "third", "fourth"})
        spawn(io, take_and_note(&lock, &order, name));
    io.poll();
    EXPECT_TRUE(order.empty());

    held->release();
    // the permit went straight to the first waiter: nobody can take it in between
    EXPECT_TRUE(lock.is_held());
    EXPECT_FALSE(lock.try_lock());
    io.run();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third", "fourth"}));
    EXPECT_FALSE(lock.is_held());
}

TEST(AsyncLock, EveryWayOutReleasesThePermit)
{
    const struct {
        const char* name;
        std::function<asio::awaitable<void>(AsyncLock*, bool*)> holder;
        bool throws;
    } cases[] = {
        {"return", returns, false},
        {"exception", throws, true},
        {"cancellation", is_cancelled, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        asio::io_context io;
        AsyncLock lock;
        bool held = false;
        std::vector<std::string> order;
        std::exception_ptr thrown;
        spawn(io, c.holder(&lock, &held), &thrown);
        spawn(io, take_and_note(&lock, &order, "waiter"));
        io.run_for(5s);
        EXPECT_TRUE(held);
        EXPECT_EQ(thrown != nullptr, c.throws);
        EXPECT_EQ(order, std::vector<std::string>{"waiter"});
        EXPECT_FALSE(lock.is_held());
        EXPECT_TRUE(lock.try_lock());
    }
}
