#include "fakes/fake_app.hpp"
#include "fakes/refused_ids.hpp"
#include "fakes/shared_state.hpp"
#include "fakes/temp_home.hpp"
#include "shell/command_table.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

namespace fs = std::filesystem;

struct Fixture {
    fakes::TempHome home;
    fakes::FakeApp app;
    fakes::SharedState state;

    Result<std::string> call(std::string_view name, bridge::json args)
    {
        auto answer = std::make_shared<std::promise<bridge::CommandResult>>();
        auto future = answer->get_future();
        const bool taken = bridge::invoke_handler(shell::command_table(), name, std::move(args), app, nullptr, state.shared,
                                                  [answer](const bridge::CommandResult& result) { answer->set_value(result); });
        if (!taken)
            return fail("no such command");
        if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return fail("no answer");
        auto result = future.get();
        if (!result)
            return result.error();
        return result->json;
    }
};

}  // namespace

TEST(PrismHandOver, RefusedIdsTouchNothing)
{
    for (const char* command : {"open_prism_setup", "launch_with_prism"}) {
        for (const char* id : fakes::kRefusedInstanceIds) {
            SCOPED_TRACE(std::string(command) + " with \"" + id + "\"");
            Fixture f;
            auto reply = f.call(command, {{"instanceId", id}});
            ASSERT_FALSE(reply) << *reply;
            EXPECT_EQ(reply.error().message, "Ungültige Instanz-ID.");
            // the data folder and its lock file included
            EXPECT_TRUE(fs::is_empty(f.home.roaming()));
        }
    }
}
