#pragma once
// Moves a set of staged files into a target folder as one step, with backups and roll-back. A
// commit's backup folder holds a journal while its files are being moved, so that the commit of
// a process killed meanwhile can be rolled back by the next command.

#include "core/temp_dir.hpp"
#include "platform/files.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace content {

// One step of a commit that a roll-back undoes: the path it changed and where its old bytes are
// kept (none when the path was free before).
struct FileUndo {
    std::filesystem::path destination;
    std::optional<std::filesystem::path> backup;
};

// Walks the steps backwards; gives the first failure of a step that could not be undone, after
// trying every step. A backup is renamed over its destination, so that the path never goes
// missing on the way back either; a backup that is not there was put back already, or the step
// never moved its file away.
Result<void> roll_back(platform::Files& files, const std::vector<FileUndo>& undo);

// Keeps the file's present bytes under `to` (which must not exist): a second name where the file
// system has hard links, else a byte copy. The file itself stays where it is.
Result<void> keep_backup(platform::Files& files, const std::filesystem::path& from, const std::filesystem::path& to);

// One step of a commit as its journal names it: the destination relative to the folder the
// commit works on, and the name of the old file's backup inside the backup folder (none when
// the destination was free before).
struct JournalStep {
    std::string path;
    std::optional<std::string> backup;
};

// The text of a failure whose roll-back could not undo everything: the failure, and the backup
// folder that stays on disk.
using KeptText = std::string (*)(const std::string& error, const std::filesystem::path& backup);

// Applies the planned steps of one commit in `root`. `backup` is the commit's ".tmp" folder
// inside root and already holds every backup the steps name (a removal's may be made by its
// step). Writes the journal, then runs apply(i) for each step in order; the journal goes with the
// backup folder when every step is done, or when a failure was rolled back completely. An
// incomplete roll-back keeps both, no longer held, and the text says `kept`.
Result<void> commit_steps(platform::Files& files, const std::filesystem::path& root, core::TempDir& backup,
                          const std::vector<JournalStep>& steps, const std::function<Result<void>(std::size_t)>& apply,
                          KeptText kept);

// Rolls back every commit that a killed process left unfinished in `root` (a ".tmp" folder with a
// journal), so that root holds its old files again; safe to repeat after a kill in the middle.
// Removes the other ".tmp" folders that killed processes left there. Waits for the commits of
// this process that are running; a folder that a running command holds, in this process or
// another, stays untouched. A roll-back that fails keeps that backup folder and its journal, and
// the text says `kept`.
Result<void> undo_interrupted_commits(platform::Files& files, const std::filesystem::path& root, KeptText kept);

// The staged file for paths[i] is staging/"i". Either every file lands at target/paths[i], or
// the target is put back as it was and the first failure is reported; when the roll-back
// itself fails, the backup folder stays and the text names it.
Result<void> write_file_set(platform::Files& files, const std::filesystem::path& target, const std::filesystem::path& staging,
                            const std::vector<std::string>& paths);

// undo_interrupted_commits with the texts of write_file_set, for a content folder.
Result<void> undo_interrupted_file_sets(platform::Files& files, const std::filesystem::path& target);

}  // namespace content
