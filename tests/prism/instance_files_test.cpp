#include "prism/instance_files.hpp"

#include "fakes/faulty_files.hpp"
#include "fakes/folder_snapshot.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using fakes::Snapshot;
using prism::InstanceWrite;

TEST(WriteInstanceFiles, AppliesWritesAndRemovalsInListOrder)
{
    const struct {
        const char* name;
        Snapshot before;
        std::vector<InstanceWrite> writes;
        Snapshot after;
    } cases[] = {
        {"empty list", {{"a.txt", "A"}}, {}, {{"a.txt", "A"}}},
        {"removal of a missing file", {{"a.txt", "A"}}, {{"b.txt", std::nullopt}}, {{"a.txt", "A"}}},
        {"removal of a present file", {{"a.txt", "A"}, {"b.txt", "B"}}, {{"b.txt", std::nullopt}}, {{"a.txt", "A"}}},
        {"new file in new folders",
         {},
         {{"minecraft/config/x.json", "X"}},
         {{"minecraft", "<dir>"}, {"minecraft/config", "<dir>"}, {"minecraft/config/x.json", "X"}}},
        {"replacement", {{"a.txt", "old"}}, {{"a.txt", "new"}}, {{"a.txt", "new"}}},
        {"same path twice: the later content stays", {}, {{"a.txt", "first"}, {"a.txt", "second"}}, {{"a.txt", "second"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::ScratchFolder root;
        for (const auto& [path, text] : c.before)
            fakes::write_text(root.path() / path, text);
        auto written = prism::write_instance_files(platform::real_files(), root.path(), c.writes);
        ASSERT_TRUE(written) << written.error().message;
        EXPECT_EQ(fakes::snapshot(root.path()), c.after);
    }
}

TEST(WriteInstanceFiles, FailureOfTheThirdEntryUndoesTheFirstTwo)
{
    fakes::ScratchFolder root;
    fakes::write_text(root.path() / "kept.txt", "old");
    fakes::FaultyFiles files;
    // renames: new-0 over kept.txt (its bytes linked aside first), new-1 in, then the third entry's content
    files.fail_nth(fakes::Op::rename, 3);
    auto written = prism::write_instance_files(files, root.path(),
                                               {{"kept.txt", "new"}, {"created.txt", "C"}, {"third.txt", "T"}});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, "Injected failure (os error 5)");
    EXPECT_EQ(fakes::snapshot(root.path()), (Snapshot{{"kept.txt", "old"}}));
}

TEST(WriteInstanceFiles, WithoutHardLinksACopyOfTheOldFileIsPutBack)
{
    fakes::ScratchFolder root;
    fakes::write_text(root.path() / "a.txt", "old");
    fakes::FaultyFiles files;
    files.refuse_links();
    files.fail_nth(fakes::Op::rename, 2);
    auto written = prism::write_instance_files(files, root.path(), {{"a.txt", "new"}, {"b.txt", "B"}});
    ASSERT_FALSE(written);
    EXPECT_EQ(files.calls(fakes::Op::copy_file), 1);
    EXPECT_EQ(fakes::snapshot(root.path()), (Snapshot{{"a.txt", "old"}}));
}

TEST(WriteInstanceFiles, RefusesAFolderAtTheTargetEvenForARemoval)
{
    fakes::ScratchFolder root;
    fakes::write_text(root.path() / "a.txt", "old");
    fs::create_directories(root.path() / "mods" / "x.jar");
    auto written = prism::write_instance_files(platform::real_files(), root.path(),
                                               {{"a.txt", "new"}, {"mods/x.jar", std::nullopt}});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, "Ein Prism-Zielpfad ist bereits ein Ordner.");
    EXPECT_EQ(fakes::snapshot(root.path()), (Snapshot{{"a.txt", "old"}, {"mods", "<dir>"}, {"mods/x.jar", "<dir>"}}));
}

TEST(WriteInstanceFiles, RefusesALinkOnTheWay)
{
    fakes::ScratchFolder root;
    fakes::ScratchFolder elsewhere;
    fs::create_directory_symlink(elsewhere.path(), root.path() / "minecraft");
    auto written = prism::write_instance_files(platform::real_files(), root.path(), {{"minecraft/options.txt", "x"}});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, "Verknüpfungen innerhalb des Instanzpfads werden nicht unterstützt.");
    EXPECT_TRUE(fakes::snapshot(elsewhere.path()).empty());
}

TEST(WriteInstanceFiles, StagingFailureLeavesTheRootUntouched)
{
    fakes::ScratchFolder root;
    fakes::write_text(root.path() / "a.txt", "old");
    fakes::FaultyFiles files;
    files.fail_nth(fakes::Op::write, 2);
    auto written = prism::write_instance_files(files, root.path(), {{"a.txt", "new"}, {"b.txt", "B"}});
    ASSERT_FALSE(written);
    EXPECT_EQ(fakes::snapshot(root.path()), (Snapshot{{"a.txt", "old"}}));
}

TEST(WriteInstanceFiles, AFailedRollBackKeepsTheBackupAndNamesIt)
{
    fakes::ScratchFolder root;
    fakes::write_text(root.path() / "a.txt", "old");
    fakes::FaultyFiles files;
    // new-0 over a.txt, b.txt's content fails, then putting a.txt's backup back fails
    files.fail_nth(fakes::Op::rename, 2, "Injected failure (os error 5)");
    files.set_hook([&files](fakes::Op op, const fs::path& path) {
        if (op == fakes::Op::rename && files.calls(op) == 3)
            files.fail_path(op, path, "Injected failure (os error 13)");
    });
    auto written = prism::write_instance_files(files, root.path(), {{"a.txt", "new"}, {"b.txt", "B"}});
    ASSERT_FALSE(written);
    const std::string& message = written.error().message;
    const std::string prefix = "Injected failure (os error 5) Sicherung zur Wiederherstellung: ";
    ASSERT_EQ(message.rfind(prefix, 0), 0u) << message;
    const fs::path kept = message.substr(prefix.size());
    EXPECT_EQ(kept.parent_path(), root.path());
    EXPECT_EQ(kept.filename().string().rfind(".tmp", 0), 0u);
    EXPECT_EQ(fakes::read_text(kept / "old-0"), "old");
}

// Ends the process just before the n-th link or rename of a write that replaces, removes and
// adds a file; the next preparation's roll-back then leaves the folder as it was before.
TEST(WriteInstanceFilesDeathTest, KilledMidWriteIsRolledBackByTheNextPreparation)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const Snapshot before = {{"a.txt", "old a"}, {"b.txt", "old b"}};
    // the backup of a.txt, the journal, then three renames
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE("killed before step " + std::to_string(n));
        fakes::ScratchFolder root;
        for (const auto& [path, text] : before)
            fakes::write_text(root.path() / path, text);
        EXPECT_EXIT(
            {
                fakes::FaultyFiles files;
                files.set_hook([n, count = 0](fakes::Op op, const fs::path&) mutable {
                    if ((op == fakes::Op::rename || op == fakes::Op::rename_no_replace || op == fakes::Op::link) && ++count == n)
                        std::_Exit(3);
                });
                (void)prism::write_instance_files(files, root.path(),
                                                  {{"a.txt", "new a"}, {"b.txt", std::nullopt}, {"c.txt", "new c"}});
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(3), "");

        auto undone = prism::undo_interrupted_writes(platform::real_files(), root.path());
        ASSERT_TRUE(undone) << undone.error().message;
        auto after = fakes::snapshot(root.path());
        // a backup folder made before its journal is no commit's
        std::erase_if(after, [](const auto& entry) { return entry.first.rfind(".tmp", 0) == 0; });
        EXPECT_EQ(after, before);
    }
}

}  // namespace
