#include "discord/presence_worker.hpp"
#include "fakes/scoped_env.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Points the socket folders at an empty private folder (and /tmp, which has no socket of ours).
struct NoDiscord {
    fakes::TempFolder folder{"kest-no-discord-"};
    fakes::ScopedEnv runtime{"XDG_RUNTIME_DIR", folder.path.c_str()};
    fakes::ScopedEnv tmp{"TMPDIR", folder.path.c_str()};
};

asio::awaitable<void> close_after(std::shared_ptr<core::WatchCell<bool>> cell, std::chrono::milliseconds delay)
{
    asio::steady_timer timer(co_await asio::this_coro::executor, delay);
    co_await timer.async_wait(asio::use_awaitable);
    cell->close();
}

}  // namespace

TEST(PresenceWorker, EndsWhenTheSwitchGoesAway)
{
    NoDiscord no_discord;
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "in the retry pause" : "waiting for the switch");
        asio::io_context io;
        auto cell = std::make_shared<core::WatchCell<bool>>(false);
        cell->set(on);
        auto connected = std::make_shared<std::atomic<bool>>(true);
        bool ended = false;
        asio::co_spawn(io, discord::run_presence_worker(core::WatchReceiver<bool>(cell), connected),
                       [&](std::exception_ptr thrown) { ended = !thrown; });
        asio::co_spawn(io, close_after(cell, 100ms), asio::detached);
        const auto began = std::chrono::steady_clock::now();
        io.run_for(3s);
        EXPECT_TRUE(ended);
        EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
        EXPECT_FALSE(connected->load());
    }
}
