#include "fakes/versioned_text.hpp"

#include "fakes/faulty_files.hpp"
#include "fakes/folder_snapshot.hpp"
#include "fakes/kill_rounds.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

namespace fakes {

namespace fs = std::filesystem;

namespace {

// A ".tmp" folder holding a journal: a commit that was under way when its process was killed.
bool has_unfinished_commit(const fs::path& root)
{
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path().filename().string().rfind(".tmp", 0) == 0 && fs::exists(entry.path() / "journal"))
            return true;
    return false;
}

}  // namespace

std::string version_text(int file, long version)
{
    std::string text = std::to_string(file) + " " + std::to_string(version) + "\n";
    return text + std::string(static_cast<std::size_t>(2000 + (version % 7) * 1000), static_cast<char>('a' + version % 26));
}

std::optional<long> version_of(const fs::path& path, int file)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    int number = -1;
    long version = -1;
    if (std::sscanf(bytes.str().c_str(), "%d %ld", &number, &version) != 2 || number != file ||
        bytes.str() != version_text(file, version))
        return std::nullopt;
    return version;
}

VersionCheck check_versions(const fs::path& root, int files, const std::function<fs::path(int)>& path_of, long current)
{
    VersionCheck check;
    std::set<long> versions;
    for (int file = 0; file < files; ++file) {
        auto version = version_of(root / path_of(file), file);
        if (!version || *version < current)
            ++check.torn;
        else
            versions.insert(*version);
    }
    if (versions.empty())
        return check;
    // one commit was in flight: its old and its new versions only
    if (*versions.rbegin() - *versions.begin() > 1)
        ++check.torn;
    check.mixed = versions.size() > 1;
    check.lowest = *versions.begin();
    return check;
}

InterruptedCommits kill_commits(int rounds, const fs::path& root, int files, const std::function<fs::path(int)>& path_of,
                                const std::function<bool(platform::Files&, long version)>& command,
                                const std::function<bool(platform::Files&)>& undo)
{
    // the file operations of one command, and of one roll-back of it
    FaultyFiles counted;
    counted.skip_syncs();
    int operations = 0;
    counted.set_hook([&operations](Op, const fs::path&) { ++operations; });
    long current = 1;  // every file holds this version or a later one
    if (!command(counted, current)) {
        ADD_FAILURE() << "the first command failed";
        return {};
    }
    const int command_operations = operations;
    const int undo_operations = 2 * files + 2;

    std::mt19937 random{crash_seed()};
    std::uniform_int_distribution<int> after_operation(1, 2 * command_operations);
    std::uniform_int_distribution<int> after_undo_operation(1, undo_operations);
    std::uniform_int_distribution<int> delay_us(0, 300);
    // runs `work` in the child with a hook that marks once `target` operations have begun
    auto marking = [](int target, const std::function<void(platform::Files&)>& work) {
        return [target, &work](const std::function<void()>& mark) {
            FaultyFiles files;
            files.skip_syncs();
            files.set_hook([target, &mark, count = 0](Op, const fs::path&) mutable {
                if (++count == target)
                    mark();
            });
            work(files);
            mark();
            for (;;)
                ::pause();
        };
    };

    InterruptedCommits counts;
    for (int round = 0; round < rounds; ++round) {
        const long first = current + 1;
        const auto commands = [&command, first](platform::Files& files) {
            for (long version = first;; ++version)
                if (!command(files, version))
                    ::_exit(2);
        };
        if (!kill_after_mark(delay_us(random), marking(after_operation(random), commands)))
            break;
        ++counts.kills;
        VersionCheck left = check_versions(root, files, path_of, current);
        counts.torn += left.torn;
        counts.mixed_before += left.mixed;

        if (has_unfinished_commit(root)) {
            const auto undoing = [&undo](platform::Files& files) { (void)undo(files); };
            if (!kill_after_mark(delay_us(random), marking(after_undo_operation(random), undoing)))
                break;
            ++counts.undo_kills;
            counts.torn += check_versions(root, files, path_of, current).torn;
        }
        if (!undo(platform::real_files()))
            ADD_FAILURE() << "the roll-back failed";
        VersionCheck after = check_versions(root, files, path_of, current);
        counts.torn += after.torn;
        counts.mixed_after += after.mixed;
        current = std::max(current, after.lowest);
        // the roll-back removes what the killed processes left besides: staging folders, and
        // backups made before a journal or after its removal
        counts.left_behind += count_tmp_entries(root);
        for (const auto& entry : fs::directory_iterator(root))
            if (entry.path().filename().string().rfind(".tmp", 0) == 0)
                fs::remove_all(entry.path());
    }
    return counts;
}

}  // namespace fakes
