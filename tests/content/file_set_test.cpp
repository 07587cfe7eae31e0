#include "content/file_set.hpp"
#include "core/temp_dir.hpp"

#include "fakes/faulty_files.hpp"
#include "fakes/folder_snapshot.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using fakes::FaultyFiles;
using fakes::Op;
using fakes::read_text;
using fakes::write_text;

// A target folder with a staging folder inside it, as the content commands lay them out.
struct Layout {
    fakes::ScratchFolder scratch;
    fs::path target = scratch.path() / "instance";
    fs::path staging = target / ".tmpSTAGE";

    Layout() { fs::create_directories(staging); }
    void stage(std::size_t index, const std::string& text) { write_text(staging / std::to_string(index), text); }
    // Everything in the target except the staging folder.
    fakes::Snapshot contents() const
    {
        auto all = fakes::snapshot(target);
        for (auto it = all.begin(); it != all.end();)
            it = it->first.rfind(".tmpSTAGE", 0) == 0 ? all.erase(it) : std::next(it);
        return all;
    }
    int backup_folders() const { return fakes::count_tmp_entries(target) - 1; }
    fs::path backup_folder() const
    {
        for (const auto& entry : fs::directory_iterator(target))
            if (entry.path().filename().string().rfind(".tmp", 0) == 0 && entry.path() != staging)
                return entry.path();
        return {};
    }
};

// A commit of a.txt (replaced), b.txt (new) and c.txt (replaced) whose process ended after the
// first file was moved in.
void interrupt_commit(Layout& layout)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    write_text(layout.target / "a.txt", "old a");
    write_text(layout.target / "c.txt", "old c");
    for (std::size_t i = 0; i < 3; ++i)
        layout.stage(i, "new " + std::to_string(i));
    EXPECT_EXIT(
        {
            FaultyFiles files;
            files.set_hook([renames = 0](Op op, const fs::path&) mutable {
                if (op == Op::rename && ++renames == 2)
                    std::_Exit(3);
            });
            (void)content::write_file_set(files, layout.target, layout.staging, {"a.txt", "b.txt", "c.txt"});
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "");
    ASSERT_EQ(read_text(layout.target / "a.txt"), "new 0");
}

}  // namespace

TEST(FileSet, EmptyListMakesAndRemovesTheBackupFolder)
{
    Layout layout;
    FaultyFiles files;
    ASSERT_TRUE(content::write_file_set(files, layout.target, layout.staging, {}));
    EXPECT_EQ(files.calls(Op::make_temp_dir), 1);
    EXPECT_EQ(layout.backup_folders(), 0);
}

TEST(FileSet, AddsAndReplacesFilesAndDropsTheBackups)
{
    Layout layout;
    write_text(layout.target / "config/old.txt", "old");
    layout.stage(0, "new file");
    layout.stage(1, "replacement");
    auto written = content::write_file_set(platform::real_files(), layout.target, layout.staging,
                                           {"deep/er/new.txt", "config/old.txt"});
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(read_text(layout.target / "deep/er/new.txt"), "new file");
    EXPECT_EQ(read_text(layout.target / "config/old.txt"), "replacement");
    EXPECT_EQ(layout.backup_folders(), 0);
}

TEST(FileSet, FailuresRestoreTheTargetAsItWas)
{
    const struct {
        const char* name;
        std::vector<std::string> paths;
        std::function<void(Layout&, FaultyFiles&)> arrange;
        std::string message;  // empty: any system text
    } cases[] = {
        {"a destination that is a folder",
         {"a.txt", "new/b.txt", "folder"},
         [](Layout& l, FaultyFiles&) { fs::create_directories(l.target / "folder"); },
         "Ein Zielpfad ist bereits ein Ordner."},
        {"a staged file that is missing",
         {"a.txt", "new/b.txt", "c.txt"},
         [](Layout& l, FaultyFiles&) { fs::remove(l.staging / "2"); },
         ""},
        {"a link in the destination's path",
         {"a.txt", "new/b.txt", "linked/c.txt"},
         [](Layout& l, FaultyFiles&) { fs::create_directory_symlink(l.scratch.path(), l.target / "linked"); },
         "Verknüpfungen innerhalb des Instanzpfads werden nicht unterstützt."},
        {"the parent cannot be made",
         {"a.txt", "new/b.txt", "other/c.txt"},
         [](Layout& l, FaultyFiles& f) {
             f.fail_path(Op::create_directory, l.target / "other", "No space left on device (os error 28)");
         },
         "No space left on device (os error 28)"},
        {"metadata that cannot be read",
         {"a.txt", "new/b.txt", "c.txt"},
         [](Layout& l, FaultyFiles& f) { f.fail_path(Op::status, l.target / "c.txt", "Permission denied (os error 13)"); },
         "Permission denied (os error 13)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        write_text(layout.target / "a.txt", "old a");
        write_text(layout.target / "c.txt", "old c");
        FaultyFiles files;
        for (std::size_t i = 0; i < c.paths.size(); ++i)
            layout.stage(i, "staged " + std::to_string(i));
        c.arrange(layout, files);
        auto before = layout.contents();
        before["new"] = "<dir>";  // created parents stay

        auto written = content::write_file_set(files, layout.target, layout.staging, c.paths);
        ASSERT_FALSE(written);
        if (!c.message.empty()) {
            EXPECT_EQ(written.error().message, c.message);
        }
        EXPECT_EQ(written.error().message.find("Wiederherstellung"), std::string::npos);
        EXPECT_EQ(layout.contents(), before);
        EXPECT_EQ(layout.backup_folders(), 0);
    }
}

TEST(FileSet, MetadataFailureNeverReplacesWithoutBackup)
{
    Layout layout;
    write_text(layout.target / "a.txt", "precious");
    layout.stage(0, "staged");
    FaultyFiles files;
    files.fail_path(Op::status, layout.target / "a.txt", "Permission denied (os error 13)");
    ASSERT_FALSE(content::write_file_set(files, layout.target, layout.staging, {"a.txt"}));
    EXPECT_EQ(files.calls(Op::rename), 0);
    EXPECT_EQ(read_text(layout.target / "a.txt"), "precious");
}

TEST(FileSet, IncompleteRollBackKeepsAndNamesTheBackupFolder)
{
    Layout layout;
    write_text(layout.target / "a.txt", "old a");
    layout.stage(0, "staged a");
    FaultyFiles files;
    // renames: staged -> a, then the missing staged 1 fails, then the restore fails
    files.fail_nth(Op::rename, 3, "Device or resource busy (os error 16)");
    auto written = content::write_file_set(files, layout.target, layout.staging, {"a.txt", "b.txt"});
    ASSERT_FALSE(written);
    const std::string& text = written.error().message;
    const std::string marker = " Wiederherstellung unvollständig. Sicherung: ";
    const auto at = text.find(marker);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(0, at), "No such file or directory (os error 2)");
    const fs::path backup = text.substr(at + marker.size());
    EXPECT_EQ(backup.parent_path(), layout.target);
    EXPECT_EQ(backup.filename().string().substr(0, 4), ".tmp");
    EXPECT_EQ(backup.filename().string().size(), 10u);
    EXPECT_EQ(read_text(backup / "0"), "old a");
    EXPECT_EQ(read_text(layout.target / "a.txt"), "staged a");  // never left missing: the old one is in the backup

    // the next command finishes the roll-back
    auto undone = content::undo_interrupted_file_sets(platform::real_files(), layout.target);
    ASSERT_TRUE(undone) << undone.error().message;
    EXPECT_EQ(read_text(layout.target / "a.txt"), "old a");
    EXPECT_EQ(layout.backup_folders(), 0);
}

// Ends the process just before the n-th rename, link or copy of a commit; afterwards every path
// holds its old or its new content (a file that was new may be absent), and none went missing.
// The next command's roll-back then puts back every old file, and a second one changes nothing.
TEST(FileSetDeathTest, KilledMidCommitLosesNoFileAndIsRolledBack)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::vector<std::string> paths = {"a.txt", "sub/b.txt", "c.txt", "new.txt"};
    const std::vector<std::pair<std::string, std::string>> old = {
        {"a.txt", "old a"}, {"sub/b.txt", "old b"}, {"c.txt", "old c"}, {"new.txt", ""}};
    for (const bool links_refused : {false, true})
        // three backups (a link, or a refused link and a copy), the journal and four renames
        for (int n = 1; n <= (links_refused ? 3 * 2 : 3) + 1 + 4; ++n) {
            SCOPED_TRACE(std::string(links_refused ? "copies" : "links") + ", killed before step " + std::to_string(n));
            Layout layout;
            for (const auto& [path, text] : old)
                if (!text.empty())
                    write_text(layout.target / path, text);
            for (std::size_t i = 0; i < paths.size(); ++i)
                layout.stage(i, "new " + std::to_string(i));
            EXPECT_EXIT(
                {
                    FaultyFiles files;
                    if (links_refused)
                        files.refuse_links();
                    files.set_hook([n, count = 0](Op op, const fs::path&) mutable {
                        if ((op == Op::rename || op == Op::rename_no_replace || op == Op::link || op == Op::copy_file) &&
                            ++count == n)
                            std::_Exit(3);
                    });
                    (void)content::write_file_set(files, layout.target, layout.staging, paths);
                    std::_Exit(0);
                },
                ::testing::ExitedWithCode(3), "");

            for (std::size_t i = 0; i < old.size(); ++i) {
                const fs::path at = layout.target / old[i].first;
                const std::string now = fs::exists(at) ? read_text(at) : "";
                EXPECT_TRUE(now == old[i].second || now == "new " + std::to_string(i)) << old[i].first << ": " << now;
            }

            auto undone = content::undo_interrupted_file_sets(platform::real_files(), layout.target);
            ASSERT_TRUE(undone) << undone.error().message;
            EXPECT_TRUE(fs::exists(layout.staging));  // no journal: not a commit's folder
            for (const auto& [path, text] : old)
                EXPECT_EQ(fs::exists(layout.target / path) ? read_text(layout.target / path) : "", text) << path;
            const auto rolled_back = fakes::snapshot(layout.target);
            EXPECT_TRUE(content::undo_interrupted_file_sets(platform::real_files(), layout.target));
            EXPECT_EQ(fakes::snapshot(layout.target), rolled_back);
        }
}

TEST(FileSet, ARollBackOfAnInterruptedCommitThatFailsKeepsTheBackupAndNamesIt)
{
    const std::string kept = " Wiederherstellung unvollständig. Sicherung: ";
    const struct {
        const char* name;
        std::function<void(Layout&, FaultyFiles&)> arrange;
        std::string error;
        bool later_undone;  // by a roll-back without the fault
    } cases[] = {
        {"a restore that fails",
         [](Layout&, FaultyFiles& f) { f.fail_nth(Op::rename, 1, "Device or resource busy (os error 16)"); },
         "Device or resource busy (os error 16)", true},
        {"an unreadable journal", [](Layout& l, FaultyFiles&) { write_text(l.backup_folder() / "journal", R"({"steps":7})"); },
         "Protokoll einer unterbrochenen Dateiänderung ist unlesbar.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        interrupt_commit(layout);
        const fs::path backup = layout.backup_folder();
        FaultyFiles files;
        c.arrange(layout, files);

        auto undone = content::undo_interrupted_file_sets(files, layout.target);
        ASSERT_FALSE(undone);
        EXPECT_EQ(undone.error().message, c.error + kept + backup.string());
        EXPECT_TRUE(fs::exists(backup / "journal"));

        auto again = content::undo_interrupted_file_sets(platform::real_files(), layout.target);
        EXPECT_EQ(static_cast<bool>(again), c.later_undone);
        if (c.later_undone) {
            EXPECT_EQ(read_text(layout.target / "a.txt"), "old a");
            EXPECT_FALSE(fs::exists(layout.target / "b.txt"));
            EXPECT_EQ(read_text(layout.target / "c.txt"), "old c");
            EXPECT_FALSE(fs::exists(backup));
        }
    }
}

// A commit of this process that is under way is no interrupted one: the roll-back waits for it.
TEST(FileSet, RollBackWaitsForACommitOfThisProcess)
{
    Layout layout;
    write_text(layout.target / "a.txt", "old a");
    layout.stage(0, "new a");
    layout.stage(1, "new b");
    FaultyFiles files;
    std::thread undoing;
    std::atomic<bool> undone{false};
    files.set_hook([&](Op op, const fs::path&) {
        if (op != Op::rename || files.calls(Op::rename) != 1)
            return;
        undoing = std::thread([&] {
            EXPECT_TRUE(content::undo_interrupted_file_sets(platform::real_files(), layout.target));
            undone = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(undone);
    });
    auto written = content::write_file_set(files, layout.target, layout.staging, {"a.txt", "b.txt"});
    undoing.join();
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(read_text(layout.target / "a.txt"), "new a");
    EXPECT_EQ(read_text(layout.target / "b.txt"), "new b");
    EXPECT_EQ(layout.backup_folders(), 0);
}

// A ".tmp" folder that a running command holds, in this process or another, is no leftover: the
// roll-back leaves it and its journal alone; the folders that nobody holds go.
TEST(FileSet, RollBackLeavesHeldFoldersAndRemovesStaleOnes)
{
    Layout layout;
    interrupt_commit(layout);
    const fs::path journaled = layout.backup_folder();
    auto taken = platform::real_files().try_lock(journaled);
    ASSERT_TRUE(taken && taken->state() == platform::FileLock::State::exclusive);
    std::optional<platform::FileLock> journal_hold(std::move(*taken));
    auto staging = core::TempDir::create_in(platform::real_files(), layout.target);
    ASSERT_TRUE(staging);
    const fs::path stale = layout.target / ".tmpAbC123";
    write_text(stale / "0", "a download's staged file");
    // not a name of ours
    write_text(layout.target / ".tmpKept/x", "x");

    ASSERT_TRUE(content::undo_interrupted_file_sets(platform::real_files(), layout.target));
    EXPECT_EQ(read_text(layout.target / "a.txt"), "new 0");
    EXPECT_TRUE(fs::exists(journaled / "journal"));
    EXPECT_TRUE(fs::exists(staging->path()));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(layout.target / ".tmpKept/x"));

    journal_hold.reset();
    ASSERT_TRUE(content::undo_interrupted_file_sets(platform::real_files(), layout.target));
    EXPECT_EQ(read_text(layout.target / "a.txt"), "old a");
    EXPECT_FALSE(fs::exists(journaled));
    EXPECT_TRUE(fs::exists(staging->path()));
}
