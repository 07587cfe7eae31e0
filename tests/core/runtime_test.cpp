#include "core/runtime.hpp"

#include <asio/co_spawn.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>

using namespace std::chrono_literals;

namespace {

struct NotAnException {};

using Promise = std::shared_ptr<std::promise<Result<int>>>;

asio::awaitable<void> await_blocking(std::function<Result<int>()> work, Promise out)
{
    out->set_value(co_await core::run_blocking(std::move(work)));
}

// The promised result; a failed test instead of a hang when it does not come within 10 s (the
// promise is shared, so a late result has somewhere to go).
Result<int> within_10s(const Promise& out)
{
    auto result = out->get_future();
    if (result.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "no result within 10 s";
        return fail("no result within 10 s");
    }
    return result.get();
}

// The result of `work` run through run_blocking from a task of the runtime.
Result<int> awaited(std::function<Result<int>()> work)
{
    const auto out = std::make_shared<std::promise<Result<int>>>();
    asio::co_spawn(core::runtime().io(), await_blocking(std::move(work), out), [](std::exception_ptr) {});
    return within_10s(out);
}

// The result of `work` run through post_blocking.
Result<int> posted(std::function<Result<int>()> work)
{
    const auto out = std::make_shared<std::promise<Result<int>>>();
    core::post_blocking(std::move(work), [out](Result<int> value) { out->set_value(std::move(value)); });
    return within_10s(out);
}

}  // namespace

TEST(RunBlocking, WorkThatThrowsGivesTheTaskFailureText)
{
    const struct {
        const char* name;
        std::function<Result<int>()> work;
        std::string pattern;
    } cases[] = {
        {"standard exception", []() -> Result<int> { throw std::runtime_error("disk \"gone\""); },
         R"(task \d+ panicked with message "disk \\"gone\\"")"},
        {"anything else", []() -> Result<int> { throw NotAnException{}; }, R"(task \d+ panicked)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto run : {awaited, posted}) {
            const auto result = run(c.work);
            ASSERT_FALSE(result);
            EXPECT_TRUE(std::regex_match(result.error().message, std::regex(c.pattern))) << result.error().message;
        }
    }
    // the pool and the runtime still serve work after the throws
    const auto after = awaited([] { return Result<int>(7); });
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, 7);
}

TEST(RunBlocking, PassesTheWorksResultOrFailure)
{
    const auto value = awaited([] { return Result<int>(42); });
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, 42);
    const auto failure = posted([] { return Result<int>(fail("Datei fehlt.")); });
    ASSERT_FALSE(failure);
    EXPECT_EQ(failure.error().message, "Datei fehlt.");
}

TEST(RunBlocking, EachTaskHasItsOwnId)
{
    const auto first = awaited([]() -> Result<int> { throw NotAnException{}; });
    const auto second = awaited([]() -> Result<int> { throw NotAnException{}; });
    ASSERT_FALSE(first);
    ASSERT_FALSE(second);
    EXPECT_NE(first.error().message, second.error().message);
}
