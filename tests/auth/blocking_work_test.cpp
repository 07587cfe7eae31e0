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

#include <asio/connect.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

const bridge::CommandRow kTable[] = {
    {"begin_microsoft_login", nullptr, auth::begin_microsoft_login},
    {"complete_microsoft_login", nullptr, auth::complete_microsoft_login},
    {"restore_account", nullptr, auth::restore_account},
};

// What the I/O threads were made to wait for, by the secret store and the file system.
class IoThreadWatch {
public:
    explicit IoThreadWatch(fakes::FaultyFiles& files, fakes::MemorySecrets& secrets)
    {
        files.set_hook([this](fakes::Op, const std::filesystem::path& path) { note("file " + path.filename().string()); });
        secrets.set_hook([this](const char* call) { note(std::string("secret ") + call); });
    }
    // Calls seen since the last take, on the I/O threads and elsewhere.
    std::pair<std::vector<std::string>, std::vector<std::string>> take()
    {
        std::scoped_lock lock(m_mutex);
        return {std::exchange(m_on_io, {}), std::exchange(m_elsewhere, {})};
    }

private:
    void note(std::string call)
    {
        const bool on_io = core::runtime().io().get_executor().running_in_this_thread();
        std::scoped_lock lock(m_mutex);
        (on_io ? m_on_io : m_elsewhere).push_back(std::move(call));
    }

    std::mutex m_mutex;
    std::vector<std::string> m_on_io;
    std::vector<std::string> m_elsewhere;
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
