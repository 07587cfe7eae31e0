#include "fakes/fake_app.hpp"
#include "fakes/temp_home.hpp"
#include "shell/window_actions.hpp"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using fakes::FakeApp;
using fakes::FakeWindow;
using fakes::TempHome;
using Log = std::vector<std::string>;

namespace {

struct Frame {
    std::uint32_t width, height;
    std::int32_t x, y;
    bool operator==(const Frame&) const = default;
};

Frame frame(const FakeWindow& window) { return {window.size.width, window.size.height, window.position.x, window.position.y}; }

bool frame_saved(bridge::AppLocks& locks)
{
    auto record = locks.window_restore.lock("busy");
    return record && (*record)->maximized;
}

}  // namespace

TEST(WindowAction, MaximizeTwiceReturnsToTheExactFrame)
{
    FakeApp app;
    FakeWindow window;
    bridge::AppLocks locks;
    const Frame before = frame(window);
    ASSERT_TRUE(shell::window_action(app, window, locks, "maximize"));
    EXPECT_EQ(window.log, (Log{"is_maximized", "inner_size", "outer_position", "maximize"}));
    EXPECT_TRUE(window.maximized);

    // the window manager gives a maximised window another frame
    window.size = {1920, 1080};
    window.position = {0, 0};
    window.log.clear();
    ASSERT_TRUE(shell::window_action(app, window, locks, "maximize"));
    EXPECT_EQ(window.log, (Log{"unmaximize", "set_inner_size", "set_outer_position"}));
    EXPECT_FALSE(window.maximized);
    EXPECT_EQ(frame(window), before);
    EXPECT_FALSE(frame_saved(locks));
}

TEST(WindowAction, MaximisedByOtherMeansIsRestoredWithoutSaving)
{
    FakeApp app;
    FakeWindow window;
    bridge::AppLocks locks;
    window.maximized = true;  // the title bar's double-click
    ASSERT_TRUE(shell::window_action(app, window, locks, "maximize"));
    EXPECT_EQ(window.log, (Log{"is_maximized", "unmaximize"}));
    EXPECT_FALSE(window.maximized);
    EXPECT_FALSE(frame_saved(locks));

    // the next one saves and maximises
    window.log.clear();
    ASSERT_TRUE(shell::window_action(app, window, locks, "maximize"));
    EXPECT_EQ(window.log.back(), "maximize");
}

TEST(WindowAction, RestoredByDoubleClickThenMaximizeRestoresTheSavedFrame)
{
    FakeApp app;
    FakeWindow window;
    bridge::AppLocks locks;
    const Frame before = frame(window);
    ASSERT_TRUE(shell::window_action(app, window, locks, "maximize"));
    // double-click restores to some other frame; the record still holds the saved one
    window.maximized = false;
    window.size = {800, 600};
    window.position = {5, 5};
    window.log.clear();
    ASSERT_TRUE(shell::window_action(app, window, locks, "maximize"));
    EXPECT_EQ(window.log, (Log{"unmaximize", "set_inner_size", "set_outer_position"}));
    EXPECT_FALSE(window.maximized);
    EXPECT_EQ(frame(window), before);

    window.log.clear();
    ASSERT_TRUE(shell::window_action(app, window, locks, "maximize"));
    EXPECT_TRUE(window.maximized);
}

TEST(WindowAction, MinimizeKeepsTheSavedFrame)
{
    FakeApp app;
    FakeWindow window;
    bridge::AppLocks locks;
    const Frame before = frame(window);
    ASSERT_TRUE(shell::window_action(app, window, locks, "maximize"));
    ASSERT_TRUE(shell::window_action(app, window, locks, "minimize"));
    EXPECT_EQ(window.log.back(), "minimize");
    window.size = {1, 1};
    ASSERT_TRUE(shell::window_action(app, window, locks, "maximize"));
    EXPECT_EQ(frame(window), before);
}

TEST(WindowAction, UnknownActionsTouchNothing)
{
    for (const char* action : {"Maximize", "MINIMIZE", "restore", "", "close ", " maximize", "maximize\n"}) {
        SCOPED_TRACE(action);
        FakeApp app;
        FakeWindow window;
        bridge::AppLocks locks;
        auto acted = shell::window_action(app, window, locks, action);
        ASSERT_FALSE(acted);
        EXPECT_EQ(acted.error().message, "Unbekannte Fensteraktion.");
        EXPECT_TRUE(window.log.empty());
        EXPECT_TRUE(app.exit_codes.empty());
    }
}

TEST(WindowAction, APoisonedRecordRefusesMaximizeOnly)
{
    FakeApp app;
    FakeWindow window;
    bridge::AppLocks locks;
    locks.window_restore.poison_for_test();
    auto acted = shell::window_action(app, window, locks, "maximize");
    ASSERT_FALSE(acted);
    EXPECT_EQ(acted.error().message, "Fensterstatus ist belegt.");
    EXPECT_TRUE(window.log.empty());
    EXPECT_TRUE(shell::window_action(app, window, locks, "minimize"));
}

TEST(WindowAction, CloseAsksTheApplicationToExitWith0)
{
    FakeApp app;
    FakeWindow window;
    bridge::AppLocks locks;
    ASSERT_TRUE(shell::window_action(app, window, locks, "close"));
    EXPECT_EQ(app.exit_codes, std::vector<int>{0});
    EXPECT_TRUE(window.log.empty());
}

TEST(OpenFolder, DataFolderIsCreatedThenOpened)
{
    TempHome home;
    FakeApp app;
    ASSERT_TRUE(shell::open_data_folder(app));
    EXPECT_EQ(app.recording_desktop().folders, std::vector<fs::path>{home.data_folder()});
    EXPECT_TRUE(fs::is_directory(home.data_folder()));

    app.recording_desktop().failure = "No such file or directory (os error 2)";
    auto failed = shell::open_data_folder(app);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "Der Launcher-Ordner konnte nicht geöffnet werden.");
}

TEST(OpenFolder, InstanceFolderInLowerCaseOrTheFailureText)
{
    TempHome home;
    FakeApp app;
    ASSERT_TRUE(shell::open_instance_folder(app, "{67E55044-10B1-426F-9247-BB680E5FE0C8}"));
    const fs::path expected = home.data_folder() / "instances" / "67e55044-10b1-426f-9247-bb680e5fe0c8";
    EXPECT_EQ(app.recording_desktop().folders, std::vector<fs::path>{expected});
    EXPECT_TRUE(fs::is_directory(expected));

    auto invalid = shell::open_instance_folder(app, "67e55044");
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().message, "Ungültige Instanz-ID.");
    EXPECT_EQ(app.recording_desktop().folders.size(), 1u);

    // here the system's text passes
    app.recording_desktop().failure = "No such file or directory (os error 2)";
    auto failed = shell::open_instance_folder(app, "67e55044-10b1-426f-9247-bb680e5fe0c8");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "No such file or directory (os error 2)");
}
