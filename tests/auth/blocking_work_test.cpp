#include "auth/account.hpp"
#include "auth/auth_state.hpp"
#include "auth/configuration.hpp"
#include "auth/login_flow.hpp"
#include "auth/restore.hpp"
#include "bridge/bridge.hpp"
#include "core/form.hpp"
#include "core/runtime.hpp"
#include "core/url.hpp"
#include "fakes/fake_app.hpp"
#include "fakes/faulty_files.hpp"
#include "fakes/folder_snapshot.hpp"
#include "fakes/memory_secrets.hpp"
#include "fakes/shared_state.hpp"
#include "fakes/signin_services.hpp"
#include "fakes/temp_home.hpp"
#include "shell/command_table.hpp"

#include <asio/connect.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

const bridge::CommandRow kTable[] = {
    {"begin_microsoft_login", nullptr, auth::begin_microsoft_login},
    {"complete_microsoft_login", nullptr, auth::complete_microsoft_login},
    {"restore_account", nullptr, auth::restore_account},
};

// What the secret store and the file system were asked, and on which threads; a store call of
// one kind can be held, as a locked keyring holds it until its unlock prompt is answered.
class IoThreadWatch {
public:
    explicit IoThreadWatch(fakes::FaultyFiles& files, fakes::MemorySecrets& secrets)
    {
        files.set_hook([this](fakes::Op, const std::filesystem::path& path) { note("file " + path.filename().string()); });
        secrets.set_hook([this](const char* call) {
            note(std::string("secret ") + call);
            pass(call);
        });
    }
    // Calls seen since the last take, on the I/O threads and elsewhere.
    std::pair<std::vector<std::string>, std::vector<std::string>> take()
    {
        std::scoped_lock lock(m_mutex);
        m_off_pool.clear();
        return {std::exchange(m_on_io, {}), std::exchange(m_elsewhere, {})};
    }
    // Calls seen since the last take that ran outside the blocking pool.
    std::vector<std::string> off_pool()
    {
        std::scoped_lock lock(m_mutex);
        return m_off_pool;
    }
    // From now on the store's calls of this kind wait until release().
    void hold(std::string call)
    {
        std::scoped_lock lock(m_mutex);
        m_held_call = std::move(call);
    }
    // Whether `count` calls are waiting, within the deadline.
    bool holds(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 30s, [&] { return m_waiting >= count; });
    }
    void release()
    {
        std::scoped_lock lock(m_mutex);
        m_held_call.reset();
        m_changed.notify_all();
    }

private:
    void note(std::string call)
    {
        const bool on_io = core::runtime().io().get_executor().running_in_this_thread();
        const bool on_pool = core::runtime().blocking().get_executor().running_in_this_thread();
        std::scoped_lock lock(m_mutex);
        if (!on_pool)
            m_off_pool.push_back(call);
        (on_io ? m_on_io : m_elsewhere).push_back(std::move(call));
    }
    void pass(const char* call)
    {
        std::unique_lock lock(m_mutex);
        if (m_held_call != call)
            return;
        ++m_waiting;
        m_changed.notify_all();
        // a test that never releases ends anyway
        m_changed.wait_for(lock, 60s, [&] { return !m_held_call; });
        --m_waiting;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_on_io;
    std::vector<std::string> m_elsewhere;
    std::vector<std::string> m_off_pool;
    std::optional<std::string> m_held_call;
    int m_waiting = 0;
};

bool contains(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The browser's half: follows the authorize address's redirect to the loopback listener with a code.
void answer_in_browser(const std::string& authorize_address)
{
    auto url = core::Url::parse(authorize_address);
    ASSERT_TRUE(url);
    std::string state;
    std::string redirect;
    for (const auto& [key, value] : core::form_urldecode(url->query().value_or(""))) {
        if (key == "state")
            state = value;
        if (key == "redirect_uri")
            redirect = value;
    }
    auto target = core::Url::parse(redirect);
    ASSERT_TRUE(target);
    const auto port = static_cast<unsigned short>(target->port());
    asio::io_context io;
    asio::ip::tcp::socket browser(io);
    browser.connect({asio::ip::address_v4::loopback(), port});
    const std::string request = "GET /callback?code=the-code&state=" + state + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
    asio::write(browser, asio::buffer(request));
    std::string page;
    asio::error_code end;
    asio::read(browser, asio::dynamic_buffer(page), end);
    ASSERT_TRUE(page.starts_with("HTTP/1.1 200 OK")) << page;
}

}  // namespace

// A locked keyring answers only after its unlock prompt: on an I/O thread that read would hold one
// of the threads that run every asynchronous command.
TEST(SignInCommands, DoTheirStoreAndFileWorkOffTheIoThreads)
{
    fakes::TempHome home;
    fakes::SigninServices services(home.root());
    fakes::FaultyFiles files;
    fakes::MemorySecrets secrets;
    IoThreadWatch watch(files, secrets);
    fakes::FakeApp app(files);
    app.set_transport(services.transport());
    app.use_secrets(secrets);
    fakes::SharedState state;
    bridge::Shared& shared = state.shared;

    auto start = [&](const char* command) {
        auto answer = std::make_shared<std::promise<bridge::CommandResult>>();
        auto future = answer->get_future();
        EXPECT_TRUE(bridge::invoke_handler(kTable, command, bridge::json::object(), app, nullptr, shared,
                                           [answer](const bridge::CommandResult& result) { answer->set_value(result); }));
        return future;
    };
    auto reply = [](std::future<bridge::CommandResult> future) -> std::string {
        if (future.wait_for(30s) != std::future_status::ready)
            return "no answer";
        const auto result = future.get();
        return result ? result->json : "failed: " + result.error().message;
    };

    EXPECT_EQ(reply(start("begin_microsoft_login")), R"({"expiresIn":600})");
    ASSERT_EQ(app.recording_desktop().urls.size(), 1u);
    auto completed = start("complete_microsoft_login");
    answer_in_browser(app.recording_desktop().urls.front());
    const std::string account = reply(std::move(completed));
    ASSERT_TRUE(account.starts_with(R"({"id":"4566e69fc90748ee8d71d7ba5aa00d20","name":"Steve")")) << account;
    auto [on_io, elsewhere] = watch.take();
    EXPECT_EQ(on_io, std::vector<std::string>());
    EXPECT_TRUE(contains(elsewhere, "secret write"));
    EXPECT_TRUE(contains(elsewhere, "file account.json"));
    {
        auto token = state.auth.minecraft_token.lock("");
        ASSERT_TRUE(token);
        EXPECT_EQ(**token, std::optional<std::string>("mc-access"));
    }
    EXPECT_EQ(fakes::read_text(home.data_folder() / "account.json"), account);

    const std::string restored = reply(start("restore_account"));
    EXPECT_TRUE(restored.starts_with(R"({"id":"4566e69fc90748ee8d71d7ba5aa00d20","name":"Steve")")) << restored;
    std::tie(on_io, elsewhere) = watch.take();
    EXPECT_EQ(on_io, std::vector<std::string>());
    EXPECT_TRUE(contains(elsewhere, "secret read"));
    EXPECT_TRUE(contains(elsewhere, "secret write"));
    EXPECT_TRUE(contains(elsewhere, "file account.json"));
    EXPECT_EQ(secrets.secret(auth::kCredentialService, auth::kCredentialUser),
              auth::write_stored_credential(*auth::client_id_in_use(platform::real_files()), "ms-refresh"));
}

namespace {

// A signed-in launcher over stand-ins. Commands go through the launcher's own table, each called
// from a thread of its own that stands for the window's thread, so that a call that keeps its
// caller waiting shows as one and doesn't stop the test.
struct SignedIn {
    struct Started {
        std::future<void> returned;  // ready once the call handed the work on
        std::future<bridge::CommandResult> answer;
    };

    fakes::TempHome home;
    fakes::SigninServices services{home.root()};
    fakes::FaultyFiles files;
    fakes::MemorySecrets secrets;
    IoThreadWatch watch{files, secrets};
    fakes::FakeApp app{files};
    fakes::SharedState state;

    SignedIn()
    {
        app.set_transport(services.transport());
        app.use_secrets(secrets);
    }

    Started start(const char* command)
    {
        auto answer = std::make_shared<std::promise<bridge::CommandResult>>();
        Started started{{}, answer->get_future()};
        started.returned = std::async(std::launch::async, [this, command, answer] {
            EXPECT_TRUE(bridge::invoke_handler(shell::command_table(), command, bridge::json::object(), app, nullptr,
                                               state.shared,
                                               [answer](const bridge::CommandResult& result) { answer->set_value(result); }));
        });
        return started;
    }

    static std::string reply(Started& started)
    {
        if (started.answer.wait_for(30s) != std::future_status::ready)
            return "no answer";
        const auto result = started.answer.get();
        return result ? result->json : "failed: " + result.error().message;
    }

    void begin_and_complete(Started& completed)
    {
        auto begun = start("begin_microsoft_login");
        ASSERT_EQ(reply(begun), R"({"expiresIn":600})");
        completed = start("complete_microsoft_login");
        answer_in_browser(app.recording_desktop().urls.back());
    }

    void sign_in()
    {
        Started completed;
        begin_and_complete(completed);
        ASSERT_TRUE(reply(completed).starts_with(kAccountStart));
    }

    std::optional<std::string> token()
    {
        auto session = state.auth.minecraft_token.lock("");
        return session ? **session : std::optional<std::string>("lock broken");
    }

    bool stored() { return secrets.secret(auth::kCredentialService, auth::kCredentialUser).has_value(); }

    static constexpr const char* kAccountStart = R"({"id":"4566e69fc90748ee8d71d7ba5aa00d20","name":"Steve")";
};

}  // namespace

// A locked keyring asks for its unlock before it deletes: on the window's thread that prompt would
// stop the window from painting until it is answered.
TEST(SignOut, DeletesOnTheBlockingPoolWhileItsCallerGoesOn)
{
    SignedIn f;
    f.sign_in();
    const auto folder = f.home.data_folder();
    const std::string config = R"({"clientId":")" + *auth::client_id_in_use(platform::real_files()) + R"("})";
    std::ofstream(folder / "auth-config.json") << config;
    ASSERT_TRUE(std::filesystem::exists(folder / "microsoft-login-working.json"));
    const auto generation = f.state.auth.login_generation.load();
    (void)f.watch.take();

    f.watch.hold("remove");
    auto signing_out = f.start("sign_out");
    ASSERT_TRUE(f.watch.holds(1)) << "the store's deletion was never asked for";
    EXPECT_EQ(signing_out.returned.wait_for(10s), std::future_status::ready) << "sign_out kept its caller waiting for the store";
    EXPECT_FALSE(f.state.auth.minecraft_token.try_lock("")) << "the session lock is held across the deletion";
    EXPECT_EQ(signing_out.answer.wait_for(0s), std::future_status::timeout);
    f.watch.release();
    EXPECT_EQ(f.reply(signing_out), "null");

    EXPECT_EQ(f.watch.off_pool(), std::vector<std::string>());
    const auto [on_io, elsewhere] = f.watch.take();
    EXPECT_TRUE(contains(elsewhere, "secret remove"));
    EXPECT_TRUE(contains(elsewhere, "file account.json"));
    EXPECT_FALSE(f.stored());
    EXPECT_EQ(f.token(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder / "account.json"));
    EXPECT_TRUE(std::filesystem::exists(folder / "microsoft-login-working.json"));
    EXPECT_EQ(fakes::read_text(folder / "auth-config.json"), config);
    EXPECT_EQ(f.state.auth.login_generation.load(), generation + 1);
}

TEST(SignOut, TheFirstFailureEndsItWithItsText)
{
    const struct {
        const char* name;
        std::function<void(SignedIn&)> break_it;
        const char* text;
        bool generation_raised;
        bool secret_kept;
        bool profile_kept;
    } cases[] = {
        {"broken session lock", [](SignedIn& f) { f.state.auth.minecraft_token.poison_for_test(); }, "Sitzung ist belegt.", false,
         true, true},
        {"broken sign-in lock", [](SignedIn& f) { f.state.auth.pending_login.poison_for_test(); }, "Anmeldung ist belegt.", true,
         true, true},
        {"store refuses the deletion", [](SignedIn& f) { f.secrets.refuse_removes(); },
         "Die gespeicherte Sitzung konnte nicht aus Windows entfernt werden.", true, true, true},
        {"profile can't be removed",
         [](SignedIn& f) { f.files.fail_path(fakes::Op::remove_file, f.home.data_folder() / "account.json"); },
         "Das lokale Profil konnte nicht entfernt werden.", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SignedIn f;
        f.sign_in();
        const auto generation = f.state.auth.login_generation.load();
        c.break_it(f);
        auto signing_out = f.start("sign_out");
        EXPECT_EQ(f.reply(signing_out), std::string("failed: ") + c.text);
        EXPECT_EQ(f.state.auth.login_generation.load(), generation + (c.generation_raised ? 1 : 0));
        EXPECT_EQ(f.stored(), c.secret_kept);
        EXPECT_EQ(std::filesystem::exists(f.home.data_folder() / "account.json"), c.profile_kept);
        if (!f.state.auth.minecraft_token.is_poisoned()) {
            EXPECT_EQ(f.token(), c.secret_kept ? std::optional<std::string>("mc-access") : std::nullopt);
        }
    }
}

// A command that waits for the session lock while another one holds it across a held store call:
// its caller goes on, and it answers once the holder is done.
TEST(SessionLock, ACallThatWaitsForItLeavesItsCallerFree)
{
    const struct {
        const char* name;
        const char* first;  // holds the session lock across the held store call
        const char* held;
        const char* second;
        bool first_signs_in;
        bool stored_after;
    } cases[] = {
        {"two sign-outs at once", "sign_out", "remove", "sign_out", false, false},
        {"a sign-out during a restore's commit", "restore_account", "write", "sign_out", true, false},
        {"a sign-out during a sign-in's commit", "complete_microsoft_login", "write", "sign_out", true, false},
        {"a cancel during a sign-in's commit", "complete_microsoft_login", "write", "cancel_microsoft_login", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SignedIn f;
        f.sign_in();
        (void)f.watch.take();
        f.watch.hold(c.held);
        SignedIn::Started first;
        if (std::string_view(c.first) == "complete_microsoft_login")
            f.begin_and_complete(first);
        else
            first = f.start(c.first);
        ASSERT_TRUE(f.watch.holds(1)) << c.first << " never reached the store";

        auto second = f.start(c.second);
        EXPECT_EQ(second.returned.wait_for(10s), std::future_status::ready) << c.second << " kept its caller waiting";
        EXPECT_EQ(second.answer.wait_for(300ms), std::future_status::timeout) << c.second << " did not wait for the session lock";
        f.watch.release();
        const std::string first_reply = f.reply(first);
        EXPECT_EQ(first_reply.starts_with(SignedIn::kAccountStart) ? "account" : first_reply,
                  c.first_signs_in ? "account" : "null");
        EXPECT_EQ(f.reply(second), "null");

        EXPECT_EQ(f.watch.off_pool(), std::vector<std::string>());
        EXPECT_EQ(f.stored(), c.stored_after);
        EXPECT_EQ(std::filesystem::exists(f.home.data_folder() / "account.json"), c.stored_after);
        EXPECT_EQ(f.token(), c.stored_after ? std::optional<std::string>("mc-access") : std::nullopt);
    }
}
