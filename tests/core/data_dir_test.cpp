#include "core/data_dir.hpp"
#include "core/uuid.hpp"
#include "fakes/faulty_files.hpp"
#include "fakes/refused_ids.hpp"
#include "fakes/temp_home.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using fakes::FaultyFiles;
using fakes::Op;
using fakes::TempHome;

namespace {

constexpr const char* kLower = "67e55044-10b1-426f-9247-bb680e5fe0c8";

}  // namespace

TEST(Uuid, AcceptsTheFourFormsInEitherCase)
{
    const char* cases[] = {
        "67e55044-10b1-426f-9247-bb680e5fe0c8",
        "67E55044-10B1-426F-9247-BB680E5FE0C8",
        "67e5504410b1426f9247bb680e5fe0c8",
        "67E5504410B1426F9247BB680E5FE0C8",
        "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
        "{67E55044-10B1-426F-9247-BB680E5FE0C8}",
        "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8",
        "URN:UUID:67E55044-10B1-426F-9247-BB680E5FE0C8",
        "Urn:Uuid:67e55044-10B1-426f-9247-bb680e5fe0c8",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const auto uuid = core::parse_uuid(text);
        ASSERT_TRUE(uuid);
        EXPECT_EQ(core::hyphenated_lower(*uuid), kLower);
    }
    const auto nil = core::parse_uuid("00000000-0000-0000-0000-000000000000");
    ASSERT_TRUE(nil);
    EXPECT_EQ(core::hyphenated_lower(*nil), "00000000-0000-0000-0000-000000000000");
}

TEST(Uuid, RefusesEverythingElse)
{
    const struct {
        const char* name;
        std::string_view text;
    } cases[] = {
        {"empty", ""},
        {"leading blank", " 67e55044-10b1-426f-9247-bb680e5fe0c8"},
        {"trailing blank", "67e55044-10b1-426f-9247-bb680e5fe0c8 "},
        {"blank-padded simple form (34)", " 67e5504410b1426f9247bb680e5fe0c8 "},
        {"35 characters", "67e55044-10b1-426f-9247-bb680e5fe0c"},
        {"37 characters", "67e55044-10b1-426f-9247-bb680e5fe0c88"},
        {"moved hyphen", "67e5504-410b1-426f-9247-bb680e5fe0c8"},
        {"hyphens in simple length", "67e55044-10b1-426f-9247-bb680e5f"},
        {"plus sign", "+7e55044-10b1-426f-9247-bb680e5fe0c8"},
        {"plus in a group", "67e55044-+0b1-426f-9247-bb680e5fe0c8"},
        {"0x prefix", "0x67e5504410b1426f9247bb680e5fe0c8"},
        {"0x in simple length", "0x7e5504410b1426f9247bb680e5fe0c8"},
        {"non-hex letter", "g7e55044-10b1-426f-9247-bb680e5fe0c8"},
        {"braces of the wrong kind", "(67e55044-10b1-426f-9247-bb680e5fe0c8)"},
        {"one brace", "{67e55044-10b1-426f-9247-bb680e5fe0c8"},
        {"braced simple form", "{67e5504410b1426f9247bb680e5fe0c8}"},
        {"urn without colon", "urn:uuid67e55044-10b1-426f-9247-bb680e5fe0c8x"},
        {"urn with simple form", "urn:uuid:67e5504410b1426f9247bb680e5fe0c8"},
        {"embedded NUL", std::string_view("67e55044-10b1-426f-9247-bb680e5fe0c\0", 36)},
        {"multibyte letters", "67e55044-10b1-426f-9247-bb680e5fe\xc3\xa4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(core::parse_uuid(c.text));
    }
}

TEST(DataDir, IsTheRoamingFolderJoinedWithTheIdentifierAndIsCreated)
{
    TempHome home;
    auto& files = platform::real_files();
    auto dir = core::data_dir(files);
    ASSERT_TRUE(dir) << dir.error().message;
    EXPECT_EQ(*dir, home.data_folder());
    EXPECT_TRUE(fs::is_directory(*dir));

    // deleted while running: the next call recreates it
    fs::remove_all(*dir);
    ASSERT_TRUE(core::data_dir(files));
    EXPECT_TRUE(fs::is_directory(home.data_folder()));
}

TEST(DataDir, CreatesEveryMissingParent)
{
    TempHome home;
    home.set_roaming(home.root() / "deep" / "er" / "roaming");
    auto dir = core::data_dir(platform::real_files());
    ASSERT_TRUE(dir) << dir.error().message;
    EXPECT_TRUE(fs::is_directory(home.root() / "deep" / "er" / "roaming" / "app.lumoclient.launcher"));
}

TEST(DataDir, UnknownRoamingFolder)
{
    TempHome home;
    const struct {
        const char* name;
        const char* data_home;
        const char* home;
    } cases[] = {
        {"neither set", nullptr, nullptr},
        {"relative data home, no home", "relative/data", nullptr},
        {"both relative", "relative/data", "relative/home"},
        {"empty data home, empty home", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.data_home ? ::setenv("XDG_DATA_HOME", c.data_home, 1) : ::unsetenv("XDG_DATA_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        auto dir = core::data_dir(platform::real_files());
        ASSERT_FALSE(dir);
        EXPECT_EQ(dir.error().message, "unknown path");
    }
}

TEST(DataDir, FallsBackToHomeLocalShare)
{
    TempHome home;
    ::setenv("XDG_DATA_HOME", "not/absolute", 1);
    ::setenv("HOME", (home.root() / "home").c_str(), 1);
    auto dir = core::data_dir(platform::real_files());
    ASSERT_TRUE(dir) << dir.error().message;
    EXPECT_EQ(*dir, home.root() / "home" / ".local" / "share" / "app.lumoclient.launcher");
    EXPECT_TRUE(fs::is_directory(*dir));
}

TEST(DataDir, ALinkInAnyPrefixIsRefused)
{
    const char* link_at[] = {"roaming", "data folder"};
    for (const char* where : link_at) {
        SCOPED_TRACE(where);
        TempHome home;
        fs::create_directories(home.root() / "real" / "app.lumoclient.launcher");
        if (std::string_view(where) == "roaming") {
            fs::create_directory_symlink(home.root() / "real", home.root() / "linked");
            home.set_roaming(home.root() / "linked");
        } else {
            fs::create_directory_symlink(home.root() / "real" / "app.lumoclient.launcher", home.data_folder());
        }
        auto dir = core::data_dir(platform::real_files());
        ASSERT_FALSE(dir);
        EXPECT_EQ(dir.error().message, core::kLinkInPath);
    }
}

TEST(DataDir, AFileInThePlaceFailsWithTheSystemText)
{
    TempHome home;
    std::ofstream(home.data_folder()) << "x";
    auto dir = core::data_dir(platform::real_files());
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error().message, "File exists (os error 17)");
}

TEST(DataDir, AFailedCreationPassesTheText)
{
    TempHome home;
    FaultyFiles files;
    files.fail_nth(Op::create_directory, 1, "No space left on device (os error 28)");
    auto dir = core::data_dir(files);
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error().message, "No space left on device (os error 28)");
}

TEST(RejectReparsePoints, WalksEveryPrefixAndPassesOverMissingOnes)
{
    TempHome home;
    FaultyFiles files;
    const fs::path path = home.root() / "a" / "missing" / "." / "b" / ".." / "c";
    fs::create_directories(home.root() / "a");
    ASSERT_TRUE(core::reject_reparse_points(files, path));
    // the "." inside is dropped, ".." is a component of its own, and nothing is created
    std::vector<fs::path> expected;
    fs::path prefix;
    for (const auto& part : home.root())
        expected.push_back(prefix /= part);
    for (const char* part : {"a", "missing", "b", "..", "c"})
        expected.push_back(prefix /= part);
    EXPECT_EQ(files.paths(Op::status), expected);
    EXPECT_FALSE(fs::exists(home.root() / "a" / "missing"));
    EXPECT_TRUE(core::reject_reparse_points(files, fs::path()));
}

TEST(RejectReparsePoints, TheShallowestLinkDecidesAndUnreadablePrefixesPass)
{
    TempHome home;
    fs::create_directories(home.root() / "real" / "inner");
    fs::create_directory_symlink(home.root() / "real", home.root() / "link");
    FaultyFiles files;
    auto refused = core::reject_reparse_points(files, home.root() / "link" / "inner" / "x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, core::kLinkInPath);
    EXPECT_EQ(files.paths(Op::status).back(), home.root() / "link");

    // a dangling link at the very end is refused too
    fs::create_symlink(home.root() / "nowhere", home.root() / "real" / "dangling");
    EXPECT_FALSE(core::reject_reparse_points(files, home.root() / "real" / "dangling"));

    // a prefix whose attributes can't be read is passed over
    FaultyFiles unreadable;
    const fs::path link = home.root() / "link";
    const int depth = static_cast<int>(std::distance(link.begin(), link.end()));
    unreadable.fail_nth(Op::status, depth, "Permission denied (os error 13)");
    EXPECT_TRUE(core::reject_reparse_points(unreadable, home.root() / "link" / "inner"));
}

TEST(InstanceDir, EveryFormLeadsToOneLowerCaseFolder)
{
    TempHome home;
    for (const char* id : {"{67E55044-10B1-426F-9247-BB680E5FE0C8}", "URN:UUID:67e55044-10b1-426f-9247-bb680e5fe0c8",
                           "67e5504410b1426f9247bb680e5fe0c8", kLower}) {
        SCOPED_TRACE(id);
        auto dir = core::instance_dir(platform::real_files(), id);
        ASSERT_TRUE(dir) << dir.error().message;
        EXPECT_EQ(*dir, home.data_folder() / "instances" / kLower);
        EXPECT_TRUE(fs::is_directory(*dir));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(home.data_folder() / "instances"), fs::directory_iterator()), 1);
}

TEST(InstanceDir, RejectsMalformedIdsBeforeTouchingTheDisk)
{
    for (const char* id : fakes::kRefusedInstanceIds) {
        SCOPED_TRACE(id);
        TempHome home;
        FaultyFiles files;
        auto dir = core::instance_dir(files, id);
        ASSERT_FALSE(dir);
        EXPECT_EQ(dir.error().message, "Ungültige Instanz-ID.");
        EXPECT_FALSE(home.data_folder_exists());
        EXPECT_EQ(files.calls(Op::status) + files.calls(Op::create_directory), 0);
    }
}

TEST(InstanceDir, ALinkedInstancesFolderOrInstanceIsRefused)
{
    for (const char* linked : {"instances", "instance"}) {
        SCOPED_TRACE(linked);
        TempHome home;
        fs::create_directories(home.root() / "elsewhere");
        fs::create_directories(home.data_folder() / "instances");
        if (std::string_view(linked) == "instances") {
            fs::remove(home.data_folder() / "instances");
            fs::create_directory_symlink(home.root() / "elsewhere", home.data_folder() / "instances");
        } else {
            fs::create_directory_symlink(home.root() / "elsewhere", home.data_folder() / "instances" / kLower);
        }
        auto dir = core::instance_dir(platform::real_files(), kLower);
        ASSERT_FALSE(dir);
        EXPECT_EQ(dir.error().message, core::kLinkInPath);
        EXPECT_TRUE(fs::is_empty(home.root() / "elsewhere"));
    }
}

TEST(InstanceDir, AFileNamedLikeTheFolderFails)
{
    TempHome home;
    fs::create_directories(home.data_folder() / "instances");
    std::ofstream(home.data_folder() / "instances" / kLower) << "x";
    auto dir = core::instance_dir(platform::real_files(), kLower);
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error().message, "File exists (os error 17)");
}
