#include "auth/login_flow.hpp"
#include "fakes/fake_app.hpp"
#include "fakes/shared_state.hpp"
#include "fakes/temp_home.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <fstream>
#include <future>

namespace {

using namespace std::chrono_literals;

struct Fixture {
    // one context for the whole test, declared first: a pending sign-in's listener belongs to it and goes
    // with the sign-in state, so the context must outlive that state
    asio::io_context io;
    fakes::TempHome home;
    fakes::FakeApp app;
    fakes::SharedState state;
    auth::AuthState& auth = state.auth;
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();

    Fixture()
    {
        auth.clock = [this] { return now; };
    }

    bridge::CommandResult run(bridge::AsyncBody body)
    {
        io.restart();
        std::optional<bridge::CommandResult> result;
        // named: g++ 12 destroys a class temporary inside a co_await expression twice
        bridge::AsyncCall call{app, state.shared, bridge::Args("test", bridge::json::object())};
        auto task = [&]() -> asio::awaitable<void> { result = co_await body(std::move(call)); };
        asio::co_spawn(io, task(), asio::detached);
        io.run();
        return std::move(*result);
    }
};

TEST(LoginExpiry, ACompleteAfterTheDeadlineEndsWithTheExpiryText)
{
    Fixture fixture;
    ASSERT_TRUE(fixture.run(auth::begin_microsoft_login));
    ASSERT_EQ(fixture.app.recording_desktop().urls.size(), 1u);
    fixture.now += 600s;
    const auto result = fixture.run(auth::complete_microsoft_login);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Die Anmeldung ist abgelaufen. Bitte erneut versuchen.");
    // the record was taken and is gone
    EXPECT_EQ(fixture.run(auth::complete_microsoft_login).error().message, "Es läuft keine Anmeldung.");
}

TEST(LoginGeneration, BeginRaisesItOnceAndNotWithoutAnId)
{
    Fixture fixture;
    ASSERT_TRUE(fixture.run(auth::begin_microsoft_login));
    EXPECT_EQ(fixture.auth.login_generation.load(), 1u);
    std::filesystem::create_directories(fixture.home.data_folder());
    std::ofstream(fixture.home.data_folder() / "auth-config.json") << R"({"clientId":""})";
    EXPECT_EQ(fixture.run(auth::begin_microsoft_login).error().message,
              "Die Microsoft-Anmeldung ist in dieser Testversion noch nicht freigeschaltet. Du musst nichts einrichten.");
    EXPECT_EQ(fixture.auth.login_generation.load(), 1u);
}

TEST(LoginLocks, BrokenLocksGiveTheirTexts)
{
    Fixture fixture;
    fixture.auth.pending_login.poison_for_test();
    EXPECT_EQ(fixture.run(auth::cancel_microsoft_login).error().message, "Anmeldung ist belegt.");
    EXPECT_EQ(fixture.auth.login_generation.load(), 1u);
    EXPECT_EQ(fixture.run(auth::complete_microsoft_login).error().message, "Anmeldung ist belegt.");
    fixture.auth.minecraft_token.poison_for_test();
    EXPECT_EQ(fixture.run(auth::begin_microsoft_login).error().message, "Sitzung ist belegt.");
    EXPECT_EQ(auth::lock_session_if_current(fixture.auth, 1).error().message, "Sitzung ist belegt.");
}

TEST(CallbackTarget, StateCodeAndErrorRules)
{
    using Kind = auth::CallbackOutcome::Kind;
    using namespace std::string_literals;
    const std::string state = "0b7f4f5e-3c1d-4a8e-9f2b-6d5c4b3a2e1f";
    const struct {
        std::string target;
        Kind kind;
        std::string code;
    } cases[] = {
        {"/callback?code=abc&state=" + state, Kind::code, "abc"},
        {"/callback?state=" + state + "&code=a%2Bb+c", Kind::code, "a+b c"},
        {"/callback?state=" + state + "&code=x&error=", Kind::denied, ""},
        {"/callback?state=" + state + "&error=a&error=b&code=x", Kind::code, "x"},
        {"/callback?state=" + state + "&code=", Kind::invalid, ""},
        {"/callback?state=" + state, Kind::invalid, ""},
        {"/callback?code=x&state=" + state + "&state=" + state, Kind::invalid, ""},
        {"/callback?code=x&state=" + state.substr(1), Kind::invalid, ""},
        {"/Callback?code=x&state=" + state, Kind::invalid, ""},
        {"/callback%2F?code=x&state=" + state, Kind::invalid, ""},
        {"//callback?code=x&state=" + state, Kind::invalid, ""},
        {"/", Kind::invalid, ""},
        {"", Kind::invalid, ""},
        // the path as the URL standard reads it: encoded dot segments, backslashes as slashes
        {"/a/%2e%2e/callback?code=x&state=" + state, Kind::code, "x"},
        {"/a/.%2e/callback?code=x&state=" + state, Kind::code, "x"},
        {"/a/%2E./callback?code=x&state=" + state, Kind::code, "x"},
        {"/%2e/callback?code=x&state=" + state, Kind::code, "x"},
        {"/a\\..\\callback?code=x&state=" + state, Kind::code, "x"},
        {"/callback/%2e%2e?code=x&state=" + state, Kind::invalid, ""},
        {"/callback?code=x&state=" + state + "&n=\0"s, Kind::code, "x"},
        {"/callback?code=x\0y&state="s + state, Kind::code, "x\0y"s},
        // a NUL at the end is stripped with the other C0 controls
        {"/callback?code=x&state=" + state + "\0"s, Kind::code, "x"},
    };
    for (const auto& c : cases) {
        const auto outcome = auth::parse_callback_target(c.target, state);
        EXPECT_EQ(outcome.kind, c.kind) << c.target;
        EXPECT_EQ(outcome.code, c.code) << c.target;
    }
}

TEST(CallbackRequestLine, OnlyGetWithHttp11)
{
    const struct {
        std::string head;
        std::optional<std::string> target;
    } cases[] = {
        {"GET /callback?x HTTP/1.1\r\nHost: a\r\n\r\n", "/callback?x"},
        {"GET  /a \t HTTP/1.1 extra\n", "/a"},
        {"GET /a HTTP/1.1", "/a"},
        {"get /a HTTP/1.1\r\n", std::nullopt},
        {"GET /a HTTP/1.0\r\n", std::nullopt},
        {"GET /a\r\n", std::nullopt},
        {"\r\nGET /a HTTP/1.1\r\n", std::nullopt},
        {"GET /\xFF HTTP/1.1\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(auth::request_target(c.head), c.target) << c.head;
}

}  // namespace
