#include "platform/thread.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace {

TEST(RunOnThread, RunsTheWorkOnItsOwnNamedThreadAndWaits)
{
    std::thread::id ran_on;
    char name[16] = {};
    auto done = platform::run_on_thread("a-name-longer-than-fifteen", 1 << 20, [&] {
        ran_on = std::this_thread::get_id();
        pthread_getname_np(pthread_self(), name, sizeof name);
    });
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_NE(ran_on, std::thread::id());
    EXPECT_NE(ran_on, std::this_thread::get_id());
    EXPECT_EQ(std::string(name), "a-name-longer-t");
}

TEST(RunOnThread, ThrowsWhatTheWorkThrewInTheCaller)
{
    EXPECT_THROW((void)platform::run_on_thread("thrower", 1 << 20, [] { throw std::runtime_error("from the thread"); }),
                 std::runtime_error);
}

}  // namespace
