#include "content/overrides.hpp"

#include "fakes/faulty_files.hpp"
#include "fakes/folder_snapshot.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using fakes::FaultyFiles;
using fakes::Op;

}  // namespace

TEST(WriteOverrides, FailedRestoreKeepsTheBackupAndNamesIt)
{
    fakes::ScratchFolder scratch;
    const fs::path instance = scratch.path();
    fakes::write_text(instance / "config/a.json", "old");
    FaultyFiles files;
    // renames: staged 0 in as the new b.txt, staged 1 over a.json, staged 2 in (fails); then the
    // roll-back puts the old a.json back but cannot delete the new b.txt
    files.fail_nth(Op::rename, 3, "Read-only file system (os error 30)");
    files.fail_path(Op::remove_file, instance / "b.txt", "Device or resource busy (os error 16)");
    auto written = content::write_override_files(files, instance,
                                                 {{"b.txt", "Yg=="}, {"config/a.json", "bmV3"}, {"c.txt", "Yw=="}});
    ASSERT_FALSE(written);
    const std::string prefix = "Read-only file system (os error 30) Wiederherstellung unvollständig. Sicherung: ";
    ASSERT_EQ(written.error().message.substr(0, prefix.size()), prefix);
    const fs::path backup = written.error().message.substr(prefix.size());
    EXPECT_TRUE(fs::is_directory(backup));
    EXPECT_EQ(backup.parent_path(), instance);
    EXPECT_EQ(fakes::read_text(instance / "config/a.json"), "old");  // the restore itself went through
    // the staging folder is gone, the backup folder stays
    EXPECT_EQ(fakes::count_tmp_entries(instance), 1);
}

TEST(WriteOverrides, StagedWriteFailureLeavesTheInstanceUntouched)
{
    fakes::ScratchFolder scratch;
    const fs::path instance = scratch.path();
    fakes::write_text(instance / "config/a.json", "old");
    const auto before = fakes::snapshot(instance);
    FaultyFiles files;
    files.fail_nth(Op::create_file, 2, "No space left on device (os error 28)");
    auto written = content::write_override_files(files, instance, {{"config/a.json", "bmV3"}, {"b.txt", "Yg=="}});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, "No space left on device (os error 28)");
    EXPECT_EQ(fakes::snapshot(instance), before);
    EXPECT_EQ(files.calls(Op::rename), 0);
}
