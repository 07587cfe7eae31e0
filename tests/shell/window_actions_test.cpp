#include "fakes/fake_app.hpp"
#include "fakes/shared_state.hpp"
#include "fakes/temp_home.hpp"
#include "shell/command_table.hpp"
#include "shell/window_actions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

namespace fs = std::filesystem;
using fakes::FakeApp;
using fakes::FakeWindow;
using fakes::TempHome;

namespace {

struct Frame {
    std::uint32_t width, height;
    std::int32_t x, y;
    bool operator==(const Frame&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Frame& f)
{
    return out << f.width << "x" << f.height << "+" << f.x << "+" << f.y;
}

constexpr Frame kStart{1440, 940, -12, 70};
constexpr Frame kScreen{1920, 1080, 0, 0};
constexpr Frame kMoved{800, 600, 5, 5};
constexpr Frame kManagersOwn{1000, 700, 30, 30};

Frame frame(const FakeWindow& window) { return {window.size.width, window.size.height, window.position.x, window.position.y}; }

// the frame that the restore record holds, if it is set
std::optional<Frame> saved(bridge::AppLocks& locks)
{
    auto record = locks.window_restore.lock("busy");
    if (!record || !(*record)->maximized)
        return std::nullopt;
    return Frame{(*record)->width, (*record)->height, (*record)->x, (*record)->y};
}

enum class Step {
    Button,          // the title bar's maximise button: window_action "maximize"
    DoubleClick,     // the drag region's double-click: "plugin:window|internal_toggle_maximize"
    Minimize,        // window_action "minimize"
    SystemToggle,    // the window manager's own maximise or restore (a snap, a shortcut)
    UserMoves,       // the user moves and resizes the window to kMoved
    ManagerForgets,  // the window manager would unmaximise to kManagersOwn
};

// One call through the command table, as the shell dispatches it after admission.
bridge::CommandResult call(std::string_view name, bridge::json args, FakeApp& app, FakeWindow* window, bridge::Shared& shared)
{
    std::optional<bridge::CommandResult> answer;
    EXPECT_TRUE(bridge::invoke_handler(shell::command_table(), name, std::move(args), app, window, shared,
                                       [&answer](const bridge::CommandResult& result) { answer = result; }))
        << name << " has a row";
    if (!answer) {
        ADD_FAILURE() << name << " is answered at once";
        return fail("no answer");
    }
    return *answer;
}

void dispatch(std::string_view name, bridge::json args, FakeApp& app, FakeWindow& window, bridge::Shared& shared)
{
    auto answer = call(name, std::move(args), app, &window, shared);
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->json, "null");
}

void run(const std::vector<Step>& steps, FakeApp& app, FakeWindow& window, bridge::Shared& shared)
{
    for (Step step : steps) {
        switch (step) {
        case Step::Button: dispatch("window_action", {{"action", "maximize"}}, app, window, shared); break;
        case Step::DoubleClick:
            dispatch("plugin:window|internal_toggle_maximize", bridge::json::object(), app, window, shared);
            break;
        case Step::Minimize: dispatch("window_action", {{"action", "minimize"}}, app, window, shared); break;
        case Step::SystemToggle: window.is_maximized() ? window.unmaximize() : window.maximize(); break;
        case Step::UserMoves:
            window.size = {kMoved.width, kMoved.height};
            window.position = {kMoved.x, kMoved.y};
            break;
        case Step::ManagerForgets:
            window.normal = {{kManagersOwn.width, kManagersOwn.height}, {kManagersOwn.x, kManagersOwn.y}};
            break;
        }
    }
}

}  // namespace

TEST(WindowAction, MaximizeTogglesWithTheSavedFrame)
{
    using enum Step;
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool maximized;
        Frame frame;
        std::optional<Frame> saved;
    } cases[] = {
        {"a normal window is maximised and its frame saved", {Button}, true, kScreen, kStart},
        {"the second maximize returns to the saved frame, not the window manager's",
         {Button, ManagerForgets, Button},
         false,
         kStart,
         std::nullopt},
        {"maximised by the system: unmaximised to the window manager's frame, nothing saved",
         {SystemToggle, ManagerForgets, Button},
         false,
         kManagersOwn,
         std::nullopt},
        {"maximised by the system, then twice: the second saves and maximises",
         {SystemToggle, Button, Button},
         true,
         kScreen,
         kStart},
        {"restored by the system after maximize: the saved frame comes back, unmaximised",
         {Button, SystemToggle, UserMoves, Button},
         false,
         kStart,
         std::nullopt},
        {"restored by the system after maximize, then twice: maximised again",
         {Button, SystemToggle, UserMoves, Button, Button},
         true,
         kScreen,
         kStart},
        {"minimize keeps the saved frame", {Button, Minimize, ManagerForgets, Button}, false, kStart, std::nullopt},
        {"minimize alone saves nothing", {Minimize}, false, kStart, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeApp app;
        FakeWindow window;
        fakes::SharedState state;
        run(c.steps, app, window, state.shared);
        EXPECT_EQ(window.maximized, c.maximized);
        EXPECT_EQ(frame(window), c.frame);
        EXPECT_EQ(saved(state.locks), c.saved);
        EXPECT_EQ(window.minimized, std::count(c.steps.begin(), c.steps.end(), Step::Minimize) > 0);
        EXPECT_TRUE(app.exit_codes.empty());
    }
}

// The button and the drag region's double-click are one toggle: whichever maximised the window,
// either one restores the frame saved before, although the window manager would return elsewhere.
TEST(WindowAction, ButtonAndDoubleClickRestoreTheSavedFrame)
{
    using enum Step;
    for (const Step maximize : {Button, DoubleClick}) {
        for (const Step restore : {Button, DoubleClick}) {
            SCOPED_TRACE(std::string(maximize == Button ? "button" : "double-click") + " then " +
                         (restore == Button ? "button" : "double-click"));
            FakeApp app;
            FakeWindow window;
            fakes::SharedState state;
            run({maximize}, app, window, state.shared);
            EXPECT_TRUE(window.maximized);
            EXPECT_EQ(saved(state.locks), kStart);
            run({ManagerForgets, restore}, app, window, state.shared);
            EXPECT_FALSE(window.maximized);
            EXPECT_EQ(frame(window), kStart);
            EXPECT_EQ(saved(state.locks), std::nullopt);
            // and the next toggle maximises again, from that frame
            run({restore == Button ? DoubleClick : Button}, app, window, state.shared);
            EXPECT_TRUE(window.maximized);
            EXPECT_EQ(saved(state.locks), kStart);
        }
    }
}

TEST(WindowAction, UnknownActionsTouchNothing)
{
    for (const char* action : {"Maximize", "MINIMIZE", "restore", "", "close ", " maximize", "maximize\n"}) {
        SCOPED_TRACE(action);
        FakeApp app;
        FakeWindow window;
        fakes::SharedState state;
        auto acted = call("window_action", {{"action", action}}, app, &window, state.shared);
        ASSERT_FALSE(acted);
        EXPECT_EQ(acted.error().message, "Unbekannte Fensteraktion.");
        EXPECT_FALSE(window.maximized || window.minimized);
        EXPECT_EQ(frame(window), kStart);
        EXPECT_TRUE(app.exit_codes.empty());
    }
}

TEST(WindowAction, APoisonedRecordRefusesMaximizeOnly)
{
    FakeApp app;
    FakeWindow window;
    fakes::SharedState state;
    state.locks.window_restore.poison_for_test();
    auto acted = call("window_action", {{"action", "maximize"}}, app, &window, state.shared);
    ASSERT_FALSE(acted);
    EXPECT_EQ(acted.error().message, "Fensterstatus ist belegt.");
    EXPECT_FALSE(window.maximized);
    EXPECT_EQ(frame(window), kStart);
    EXPECT_TRUE(call("window_action", {{"action", "minimize"}}, app, &window, state.shared));
    EXPECT_TRUE(window.minimized);
}

// The record is held for the whole toggle, and a toggle that arrives in its nested main loop (on
// the same thread) must answer at once instead of waiting for a holder that waits for it.
TEST(WindowAction, AToggleInsideAToggleIsRefusedAtOnce)
{
    struct World {
        FakeApp app;
        FakeWindow window;
        fakes::SharedState state;
        std::optional<bridge::CommandResult> inner;
        bridge::CommandResult maximize() { return call("window_action", {{"action", "maximize"}}, app, &window, state.shared); }
    };
    auto world = std::make_shared<World>();
    world->window.while_maximizing = [w = world.get()] {
        w->window.while_maximizing = nullptr;
        w->inner = w->maximize();
    };
    std::promise<bool> outer;
    auto answered = outer.get_future();
    // a toggle that blocks would never return: the thread keeps the world alive then
    std::thread([world, outer = std::move(outer)]() mutable { outer.set_value(bool(world->maximize())); }).detach();
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the inner toggle waits for the outer";
    EXPECT_TRUE(answered.get());
    ASSERT_TRUE(world->inner);
    ASSERT_FALSE(*world->inner);
    EXPECT_EQ(world->inner->error().message, "Fensterstatus ist belegt.");
    EXPECT_TRUE(world->window.maximized);
    EXPECT_EQ(saved(world->state.locks), kStart);
    // released at the end: the next toggle restores
    ASSERT_TRUE(world->maximize());
    EXPECT_FALSE(world->window.maximized);
    EXPECT_EQ(frame(world->window), kStart);
}

TEST(WindowAction, CloseAsksTheApplicationToExitWith0)
{
    FakeApp app;
    FakeWindow window;
    fakes::SharedState state;
    dispatch("window_action", {{"action", "close"}}, app, window, state.shared);
    EXPECT_EQ(app.exit_codes, std::vector<int>{0});
    EXPECT_FALSE(window.maximized || window.minimized);
}

TEST(OpenFolder, DataFolderIsCreatedThenOpened)
{
    TempHome home;
    FakeApp app;
    fakes::SharedState state;
    auto opened = call("open_data_folder", bridge::json::object(), app, nullptr, state.shared);
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ(opened->json, "null");
    EXPECT_EQ(app.recording_desktop().folders, std::vector<fs::path>{home.data_folder()});
    EXPECT_TRUE(fs::is_directory(home.data_folder()));

    app.recording_desktop().failure = "No such file or directory (os error 2)";
    auto failed = call("open_data_folder", bridge::json::object(), app, nullptr, state.shared);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "Der Launcher-Ordner konnte nicht geöffnet werden.");
}

TEST(OpenFolder, InstanceFolderInLowerCaseOrTheFailureText)
{
    TempHome home;
    FakeApp app;
    fakes::SharedState state;
    const auto open = [&](std::string_view id) {
        return call("open_instance_folder", {{"instanceId", std::string(id)}}, app, nullptr, state.shared);
    };
    auto opened = open("{67E55044-10B1-426F-9247-BB680E5FE0C8}");
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ(opened->json, "null");
    const fs::path expected = home.data_folder() / "instances" / "67e55044-10b1-426f-9247-bb680e5fe0c8";
    EXPECT_EQ(app.recording_desktop().folders, std::vector<fs::path>{expected});
    EXPECT_TRUE(fs::is_directory(expected));

    auto invalid = open("67e55044");
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().message, "Ungültige Instanz-ID.");
    EXPECT_EQ(app.recording_desktop().folders.size(), 1u);

    // here the system's text passes
    app.recording_desktop().failure = "No such file or directory (os error 2)";
    auto failed = open("67e55044-10b1-426f-9247-bb680e5fe0c8");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "No such file or directory (os error 2)");
}
