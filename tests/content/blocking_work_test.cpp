#include "bridge/bridge.hpp"
#include "content/downloads.hpp"
#include "content/overrides.hpp"
#include "content/toggle.hpp"
#include "core/runtime.hpp"
#include "fakes/fake_app.hpp"
#include "fakes/faulty_files.hpp"
#include "fakes/folder_snapshot.hpp"
#include "fakes/shared_state.hpp"
#include "fakes/temp_home.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr const char* kId = "67e55044-10b1-426f-9247-bb680e5fe0c8";

const bridge::CommandRow kTable[] = {
    {"install_files", nullptr, content::install_files},
    {"write_overrides", nullptr, content::write_overrides},
    {"set_content_enabled", nullptr, content::set_content_enabled},
};

}  // namespace

// The I/O threads run every task; a file operation there holds one of them until it ends.
TEST(ContentCommands, DoTheirFileWorkOffTheIoThreads)
{
    fakes::TempHome home;
    fakes::write_text(home.data_folder() / "instances" / kId / "mods/a.jar", "a");
    fakes::FaultyFiles files;
    std::mutex mutex;
    std::vector<std::string> on_io_threads;
    files.set_hook([&](fakes::Op, const std::filesystem::path& path) {
        if (!core::runtime().io().get_executor().running_in_this_thread())
            return;
        std::scoped_lock lock(mutex);
        on_io_threads.push_back(path.string());
    });
    fakes::FakeApp app(files);
    fakes::SharedState state;

    const struct {
        const char* command;
        bridge::json args;
    } cases[] = {
        {"install_files", {{"instanceId", kId}, {"jobId", "job"}, {"files", bridge::json::array()}}},
        {"write_overrides", {{"instanceId", kId}, {"files", {{{"path", "config/x.json"}, {"data", "e30="}}}}}},
        {"set_content_enabled", {{"instanceId", kId}, {"paths", {"mods/a.jar"}}, {"enabled", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::promise<bridge::CommandResult> answer;
        auto future = answer.get_future();
        ASSERT_TRUE(bridge::invoke_handler(kTable, c.command, c.args, app, nullptr, state.shared,
                                           [&answer](const bridge::CommandResult& result) { answer.set_value(result); }));
        ASSERT_EQ(future.wait_for(20s), std::future_status::ready);
        const auto result = future.get();
        EXPECT_TRUE(result) << result.error().message;
        std::scoped_lock lock(mutex);
        EXPECT_EQ(on_io_threads, std::vector<std::string>());
        on_io_threads.clear();
    }
    EXPECT_EQ(fakes::read_text(home.data_folder() / "instances" / kId / "config/x.json"), "{}");
    EXPECT_EQ(fakes::read_text(home.data_folder() / "instances" / kId / "mods/a.jar.disabled"), "a");
}
