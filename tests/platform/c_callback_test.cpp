#include "platform/c_callback.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

int thrown_body() { throw std::runtime_error("body"); }

TEST(Guarded, GivesTheBodysValueOrTheFallbacksAndLetsNothingOut)
{
    static_assert(noexcept(platform::guarded(thrown_body, [] { return 1; })));
    const struct {
        const char* name;
        std::function<int()> body;
        std::function<int()> caught;
        int value;
    } cases[] = {
        {"the body's value", [] { return 7; }, [] { return -1; }, 7},
        {"the fallback's value when the body throws", thrown_body, [] { return -1; }, -1},
        {"a value-initialised one when the fallback throws too", thrown_body, []() -> int { throw 3; }, 0},
        {"a fallback that is never called", [] { return 7; }, []() -> int { throw 3; }, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::guarded(c.body, c.caught), c.value);
    }
}

TEST(Guarded, TheFallbackSeesWhatTheBodyThrew)
{
    std::string seen;
    platform::guarded([] { throw std::runtime_error("the reason"); },
                      [&] {
                          try {
                              std::rethrow_exception(std::current_exception());
                          } catch (const std::runtime_error& error) {
                              seen = error.what();
                          }
                      });
    EXPECT_EQ(seen, "the reason");
}

TEST(Guarded, DropsWhatABodyWithoutFallbackThrows)
{
    int runs = 0;
    platform::guarded([&] {
        ++runs;
        throw std::logic_error("dropped");
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(platform::guarded([]() -> bool { throw 1; }), false);
    EXPECT_EQ(platform::guarded([] { return std::string("kept"); }), "kept");
}

}  // namespace
