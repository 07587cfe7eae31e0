#include "platform/process.hpp"

#include "fakes/folder_snapshot.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A copy of the stand-in under a name no other test uses, so parallel tests can't see it.
struct StandIn {
    fakes::ScratchFolder folder;
    std::string name = "kestspawn" + std::to_string(::getpid());
    fs::path program = folder.path() / name;
    fs::path record = folder.path() / "record.json";
    StandIn() { fs::copy_file(fs::path(KEST_BINARY_DIR) / "stand-ins" / "prismlauncher", program); }

    json wait_for_record() const
    {
        for (int i = 0; i < 500 && !fs::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return json::parse(fakes::read_text(record));
    }
};

TEST(SpawnQuiet, StartsWithArgumentsNullStreamsAndNoInheritedDescriptor)
{
    StandIn stand_in;
    ::setenv("KEST_STAND_IN_RECORD", stand_in.record.c_str(), 1);
    ::setenv("KEST_STAND_IN_SLEEP_MS", "3000", 1);
    // a descriptor without close-on-exec must not reach the child either
    const int leaky = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(leaky, 3);
    auto child = platform::spawn_quiet({stand_in.program, {"--dir", "/some folder/with \"quotes\"", "--launch", "Kest-x"}});
    ::close(leaky);
    ::unsetenv("KEST_STAND_IN_RECORD");
    ::unsetenv("KEST_STAND_IN_SLEEP_MS");
    ASSERT_TRUE(child) << child.error().message;

    const json record = stand_in.wait_for_record();
    EXPECT_EQ(record["argv"], json({stand_in.program.string(), "--dir", "/some folder/with \"quotes\"", "--launch", "Kest-x"}));
    EXPECT_EQ(record["streams"], json({"/dev/null", "/dev/null", "/dev/null"}));
    EXPECT_EQ(record["descriptors"], json({0, 1, 2}));
    EXPECT_EQ(record["pid"], child->pid);

    auto running = platform::is_program_running(stand_in.name);
    ASSERT_TRUE(running);
    EXPECT_TRUE(*running);
    auto upper = stand_in.name;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(*platform::is_program_running(upper));

    ASSERT_TRUE(platform::reap_in_background(*child));
    ::kill(static_cast<pid_t>(child->pid), SIGTERM);
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = !*platform::is_program_running(stand_in.name);
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "the reaper thread did not collect the child";
}

TEST(IsProgramRunning, AnEndedChildNotYetWaitedForDoesNotRun)
{
    StandIn stand_in;
    ::setenv("KEST_STAND_IN_SLEEP_MS", "0", 1);
    auto child = platform::spawn_quiet({stand_in.program, {}});
    ::unsetenv("KEST_STAND_IN_SLEEP_MS");
    ASSERT_TRUE(child) << child.error().message;
    const fs::path stat = "/proc/" + std::to_string(child->pid) + "/stat";
    bool zombie = false;
    for (int i = 0; i < 500 && !zombie; ++i) {
        const std::string text = fakes::read_text(stat);
        zombie = text.find(") Z ") != std::string::npos;
        if (!zombie)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(zombie);
    EXPECT_FALSE(*platform::is_program_running(stand_in.name));
    ASSERT_TRUE(platform::reap_in_background(*child));
}

TEST(SpawnQuiet, MissingProgramFails)
{
    auto child = platform::spawn_quiet({"/nonexistent/prismlauncher", {}});
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error().message, "No such file or directory (os error 2)");
}

TEST(IsProgramRunning, NoSuchProgram)
{
    auto running = platform::is_program_running("kest-no-such-program");
    ASSERT_TRUE(running);
    EXPECT_FALSE(*running);
}

}  // namespace
