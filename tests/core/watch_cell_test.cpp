#include "core/watch_cell.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using namespace asio::experimental::awaitable_operators;

namespace {

using Cell = core::WatchCell<bool>;

asio::awaitable<void> wait_changed(core::WatchReceiver<bool>* receiver, std::promise<bool>* woke)
{
    woke->set_value(co_await receiver->changed());
}

// Waits for a change or 50 ms, whichever comes first; gives whether the change came first.
asio::awaitable<void> change_or_timeout(core::WatchReceiver<bool>* receiver, std::promise<bool>* woke)
{
    asio::steady_timer timer(co_await asio::this_coro::executor, 50ms);
    auto first = co_await (receiver->changed() || timer.async_wait(asio::use_awaitable));
    woke->set_value(first.index() == 0);
}

}  // namespace

TEST(WatchCell, OnlyARealChangeAdvancesTheVersion)
{
    Cell cell(false);
    EXPECT_FALSE(cell.set(false));
    EXPECT_EQ(cell.version(), 0u);
    EXPECT_TRUE(cell.set(true));
    EXPECT_EQ(cell.version(), 1u);
    EXPECT_FALSE(cell.set(true));
    EXPECT_EQ(cell.version(), 1u);
    const auto now = cell.snapshot();
    EXPECT_TRUE(now.value);
    EXPECT_EQ(now.version, 1u);
    EXPECT_FALSE(now.closed);
}

TEST(WatchCell, ReceiverWakesOnceForSeveralChangesAndMarksThem)
{
    auto cell = std::make_shared<Cell>(false);
    core::WatchReceiver<bool> receiver(cell);
    cell->set(true);
    cell->set(false);
    cell->set(true);
    asio::io_context io;
    std::promise<bool> first;
    asio::co_spawn(io, wait_changed(&receiver, &first), asio::detached);
    io.run();
    io.restart();
    EXPECT_TRUE(first.get_future().get());
    EXPECT_TRUE(receiver.borrow());

    // All three were seen: nothing wakes the next wait.
    std::promise<bool> second;
    asio::co_spawn(io, change_or_timeout(&receiver, &second), asio::detached);
    io.run();
    EXPECT_FALSE(second.get_future().get());
    EXPECT_EQ(cell->waiter_count(), 0u);
}

TEST(WatchCell, ClosingEndsWaitsWithFalse)
{
    auto cell = std::make_shared<Cell>(false);
    core::WatchReceiver<bool> receiver(cell);
    asio::io_context io;
    std::promise<bool> woke;
    asio::co_spawn(io, wait_changed(&receiver, &woke), asio::detached);
    io.poll();
    EXPECT_EQ(cell->waiter_count(), 1u);
    cell->close();
    io.run();
    EXPECT_FALSE(woke.get_future().get());
    EXPECT_TRUE(cell->snapshot().closed);
}

TEST(WatchCell, SetFromAnotherThreadNeverLosesTheWakeUp)
{
    // The worker's situation: the waiter on a strand of a multi-threaded context, the setter on
    // a thread of its own, racing with the start of the wait.
    asio::io_context io;
    auto guard = asio::make_work_guard(io);
    std::thread a([&] { io.run(); });
    std::thread b([&] { io.run(); });
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        auto cell = std::make_shared<Cell>(false);
        core::WatchReceiver<bool> receiver(cell);
        std::promise<bool> woke;
        auto result = woke.get_future();
        asio::co_spawn(asio::make_strand(io), wait_changed(&receiver, &woke), asio::detached);
        if (round % 3 == 1)
            std::this_thread::yield();
        cell->set(true);
        ASSERT_EQ(result.wait_for(2s), std::future_status::ready);
        EXPECT_TRUE(result.get());
    }
    guard.reset();
    a.join();
    b.join();
}
