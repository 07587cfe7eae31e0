#include "content/toggle.hpp"

#include "fakes/faulty_files.hpp"
#include "fakes/folder_snapshot.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using fakes::FaultyFiles;
using fakes::Op;

}  // namespace

TEST(ToggleContent, IncompleteUndoIsNamed)
{
    fakes::ScratchFolder folder;
    fakes::write_text(folder.path() / "mods/a.jar", "a");
    fakes::write_text(folder.path() / "mods/b.jar", "b");
    FaultyFiles files;
    files.fail_nth(Op::rename_no_replace, 2);  // the undo of a.jar
    auto switched = content::toggle_content(files, folder.path(), {"mods/a.jar", "mods/missing.jar"}, false);
    ASSERT_FALSE(switched);
    EXPECT_EQ(switched.error().message,
              "Inhaltsdatei fehlt: mods/missing.jar Die Dateiumschaltung konnte nicht vollständig zurückgesetzt werden. "
              "Bitte den Instanzordner prüfen.");
    EXPECT_TRUE(fs::exists(folder.path() / "mods/a.jar.disabled"));
}

TEST(ToggleContent, AFileThatAppearsAtTheTargetIsNeverReplaced)
{
    // the kernel's NFS client refuses the flag of a rename that never replaces
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "flag refused" : "flag taken");
        fakes::ScratchFolder folder;
        fakes::write_text(folder.path() / "mods/a.jar", "mine");
        FaultyFiles files;
        if (refused)
            files.refuse_no_replace();
        // another program writes the target between the check and the rename
        files.set_hook([&](Op op, const fs::path& to) {
            if (op == Op::rename_no_replace && to.filename() == "a.jar.disabled" && !fs::exists(to))
                fakes::write_text(to, "theirs");
        });
        auto switched = content::toggle_content(files, folder.path(), {"mods/a.jar"}, false);
        ASSERT_FALSE(switched);
        EXPECT_EQ(switched.error().message, "File exists (os error 17)");
        EXPECT_EQ(fakes::read_text(folder.path() / "mods/a.jar"), "mine");
        EXPECT_EQ(fakes::read_text(folder.path() / "mods/a.jar.disabled"), "theirs");
    }
}

TEST(ToggleContent, SwitchesAndUndoesWhereRenamesThatNeverReplaceAreRefused)
{
    fakes::ScratchFolder folder;
    fakes::write_text(folder.path() / "mods/a.jar", "a");
    fakes::write_text(folder.path() / "resourcepacks/r.zip.disabled", "r");
    FaultyFiles files;
    files.refuse_no_replace();
    ASSERT_TRUE(content::toggle_content(files, folder.path(), {"mods/a.jar"}, false));
    ASSERT_TRUE(content::toggle_content(files, folder.path(), {"resourcepacks/r.zip"}, true));
    EXPECT_EQ(fakes::snapshot(folder.path()),
              (fakes::Snapshot{
                  {"mods", "<dir>"}, {"mods/a.jar.disabled", "a"}, {"resourcepacks", "<dir>"}, {"resourcepacks/r.zip", "r"}}));
    // the second path fails and the first is switched back
    auto undone = content::toggle_content(files, folder.path(), {"mods/a.jar", "mods/missing.jar"}, true);
    ASSERT_FALSE(undone);
    EXPECT_EQ(undone.error().message, "Inhaltsdatei fehlt: mods/missing.jar");
    EXPECT_EQ(fakes::read_text(folder.path() / "mods/a.jar.disabled"), "a");
    EXPECT_FALSE(fs::exists(folder.path() / "mods/a.jar"));
}

TEST(ToggleContent, MetadataFailureOfTheSourceIsReported)
{
    fakes::ScratchFolder folder;
    fakes::write_text(folder.path() / "mods/a.jar.disabled", "a");
    FaultyFiles files;
    files.fail_path(Op::status, folder.path() / "mods/a.jar", "Permission denied (os error 13)");
    auto switched = content::toggle_content(files, folder.path(), {"mods/a.jar"}, false);
    ASSERT_FALSE(switched);
    EXPECT_EQ(switched.error().message, "Permission denied (os error 13)");
}
