#include "bridge/bridge.hpp"
#include "fakes/fake_app.hpp"
#include "fakes/shared_state.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

struct Seen {
    std::vector<std::string> bodies;
    std::thread::id thread;
};
Seen g_seen;

bridge::CommandResult sync_two(bridge::SyncCall call)
{
    g_seen.bodies.push_back("sync_two");
    g_seen.thread = std::this_thread::get_id();
    auto first = call.args.text("first");
    if (!first)
        return first.error();
    auto second = call.args.flag("second");
    if (!second)
        return second.error();
    return bridge::json_reply(bridge::json{{"zeta", *first}, {"alpha", *second}});
}

bridge::CommandResult sync_record(bridge::SyncCall)
{
    bridge::ordered_json record;
    record["zeta"] = 1;
    record["alpha"] = nullptr;
    return bridge::record_reply(record);
}

bridge::CommandResult sync_fails(bridge::SyncCall) { return fail("Ungültige Instanz-ID."); }

bridge::CommandResult sync_throws(bridge::SyncCall) { throw std::runtime_error("boom"); }

asio::awaitable<bridge::CommandResult> async_list(bridge::AsyncCall call)
{
    g_seen.thread = std::this_thread::get_id();
    auto names = call.args.texts("names");
    if (!names)
        co_return names.error();
    co_return bridge::json_reply(bridge::json(*names));
}

const bridge::CommandRow kTable[] = {
    {"sync_two", sync_two, nullptr},       {"sync_record", sync_record, nullptr}, {"sync_fails", sync_fails, nullptr},
    {"sync_throws", sync_throws, nullptr}, {"async_list", nullptr, async_list},
};

struct Fixture {
    fakes::FakeApp app;
    fakes::SharedState state;

    // Calls and waits for the one answer; counts answers.
    std::pair<bool, bridge::CommandResult> call(std::string_view name, bridge::json args)
    {
        std::promise<bridge::CommandResult> answer;
        auto future = answer.get_future();
        int answers = 0;
        const bool taken = bridge::invoke_handler(kTable, name, std::move(args), app, nullptr, state.shared,
                                                  [&](const bridge::CommandResult& result) {
                                                      if (answers++ == 0)
                                                          answer.set_value(result);
                                                  });
        if (!taken)
            return {false, fail("")};
        auto result = future.get();
        EXPECT_EQ(answers, 1);
        return {true, result};
    }
};

std::string text_of(const bridge::CommandResult& result)
{
    return result ? "ok " + result->json : "err " + result.error().message;
}

}  // namespace

TEST(Bridge, NamesMatchExactly)
{
    Fixture f;
    g_seen = {};
    for (const char* name : {"Sync_two", "sync_two ", " sync_two", "SYNC_TWO", "sync_tw", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(f.call(name, bridge::json::object()).first);
    }
    EXPECT_TRUE(g_seen.bodies.empty());
}

TEST(Bridge, ArgumentsAreReadStrictlyInOrder)
{
    Fixture f;
    const struct {
        const char* name;
        bridge::json args;
        std::string expected;
    } cases[] = {
        {"both fine, extras ignored",
         {{"first", "x"}, {"second", true}, {"locks", 5}, {"app", "no"}},
         "ok {\"alpha\":true,\"zeta\":\"x\"}"},
        {"first missing",
         {{"second", "nope"}},
         "err invalid args `first` for command `sync_two`: command sync_two missing required key first"},
        {"first null",
         {{"first", nullptr}},
         "err invalid args `first` for command `sync_two`: invalid type: null, expected a string"},
        {"first a number",
         {{"first", 7}, {"second", true}},
         "err invalid args `first` for command `sync_two`: invalid type: integer `7`, expected a string"},
        {"second a string",
         {{"first", "x"}, {"second", "true"}},
         "err invalid args `second` for command `sync_two`: invalid type: string \"true\", expected a boolean"},
        {"not an object", bridge::json::array(),
         "err invalid args `first` for command `sync_two`: command sync_two missing required key first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [taken, result] = f.call("sync_two", c.args);
        ASSERT_TRUE(taken);
        EXPECT_EQ(text_of(result), c.expected);
    }
}

TEST(Bridge, RepliesKeepRecordOrderAndErrorTexts)
{
    Fixture f;
    EXPECT_EQ(text_of(f.call("sync_record", {}).second), "ok {\"zeta\":1,\"alpha\":null}");
    EXPECT_EQ(text_of(f.call("sync_fails", {}).second), "err Ungültige Instanz-ID.");
    EXPECT_EQ(text_of(f.call("sync_throws", {}).second), "err Unerwarteter Fehler im Launcher.");
}

TEST(Bridge, SyncRunsOnTheCallingThreadAsyncOnTheRuntime)
{
    Fixture f;
    f.call("sync_two", {{"first", "x"}, {"second", false}});
    EXPECT_EQ(g_seen.thread, std::this_thread::get_id());

    auto [taken, result] = f.call("async_list", {{"names", {"a", "b"}}});
    ASSERT_TRUE(taken);
    EXPECT_EQ(text_of(result), "ok [\"a\",\"b\"]");
    EXPECT_NE(g_seen.thread, std::this_thread::get_id());

    // the argument error comes from the task
    g_seen.thread = {};
    auto [taken2, bad] = f.call("async_list", {{"names", {"a", 3}}});
    ASSERT_TRUE(taken2);
    EXPECT_EQ(text_of(bad), "err invalid args `names` for command `async_list`: invalid type: integer `3`, expected a string");
    EXPECT_NE(g_seen.thread, std::this_thread::get_id());
    EXPECT_NE(g_seen.thread, std::thread::id());
}
