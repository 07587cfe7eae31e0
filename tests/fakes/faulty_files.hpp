#pragma once
// A platform::Files over the real file system that fails chosen calls on request.

#include "platform/files.hpp"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fakes {

namespace fs = std::filesystem;

enum class Op {
    status,
    status_followed,
    create_directory,
    read_limited,
    make_temp_dir,
    create_temp_file,
    write,
    sync,
    copy_file,
    rename,
    remove_file,
    rename_no_replace,
    create_file,
    link,
    link_temp_file,
    copy_temp_file,
    lock
};

class FaultyFiles final : public platform::Files {
public:
    explicit FaultyFiles(platform::Files& inner = platform::real_files()) : m_inner(inner) {}

    // The n-th call (1-based, counted from now) of `op` fails with `text`.
    void fail_nth(Op op, int n, std::string text = "Injected failure (os error 5)");
    // Every call of `op` on exactly `path` fails with `text`.
    void fail_path(Op op, fs::path path, std::string text = "Injected failure (os error 13)");
    // Runs before each counted call (a test may end the process there).
    void set_hook(std::function<void(Op, const fs::path&)> hook) { m_hook = std::move(hook); }
    // Answers link and link_temp_file as a file system without hard links does.
    void refuse_links() { m_refuse_links = true; }
    // Answers renames without replace as the kernel's NFS client does: it refuses the flag.
    void refuse_no_replace() { m_refuse_no_replace = true; }
    // Hands out locks as a file system without locks does: held, but keeping nobody out.
    void lockless() { m_lockless = true; }
    // Leaves out every fsync, for tests that run many commits: a killed process loses nothing
    // that the page cache holds.
    void skip_syncs() { m_skip_syncs = true; }
    bool skips_syncs() const { return m_skip_syncs; }
    int calls(Op op) const;
    // Paths handed to `op`, in call order.
    const std::vector<fs::path>& paths(Op op) const;

    Result<platform::EntryInfo> status(const fs::path& path) override;
    Result<platform::EntryInfo> status_followed(const fs::path& path) override;
    Result<void> create_directory(const fs::path& path) override;
    Result<std::string> read_limited(const fs::path& path, std::uint64_t limit) override;
    Result<fs::path> make_temp_dir(const fs::path& parent, std::string_view prefix = ".tmp") override;
    Result<fs::path> write_temp_file(const fs::path& parent, std::string_view bytes) override;
    Result<std::unique_ptr<platform::TempFile>> create_temp_file(const fs::path& parent, fs::path& attempted) override;
    Result<void> write_file(const fs::path& path, std::string_view bytes) override;
    Result<void> copy_file(const fs::path& from, const fs::path& to) override;
    Result<void> rename(const fs::path& from, const fs::path& to) override;
    // counted as Op::rename_no_replace
    Result<bool> try_rename_no_replace(const fs::path& from, const fs::path& to) override;
    Result<void> remove_file(const fs::path& path) override;
    Result<void> remove_all(const fs::path& path) override;
    Result<void> sync_directory(const fs::path& path) override;
    Result<std::unique_ptr<platform::OutputFile>> create_file(const fs::path& path) override;
    Result<bool> link(const fs::path& from, const fs::path& to) override;
    Result<std::optional<fs::path>> link_temp_file(const fs::path& from, const fs::path& parent) override;
    Result<fs::path> copy_temp_file(const fs::path& from, const fs::path& parent) override;
    Result<std::vector<platform::DirectoryEntry>> list_directory(const fs::path& path) override;
    // both counted as Op::lock
    Result<platform::FileLock> try_lock(const fs::path& path) override;
    Result<platform::FileLock> lock_file(const fs::path& path, bool wait) override;

    // Counts a call of `op`; true when it is to fail (then `error` holds the text).
    bool should_fail(Op op, const fs::path& path, std::string& error);

private:
    platform::Files& m_inner;
    // calls may come from several threads (the test tool's)
    mutable std::mutex m_mutex;
    std::map<Op, int> m_calls;
    std::map<Op, std::pair<int, std::string>> m_faults;
    std::map<Op, std::vector<fs::path>> m_paths;
    std::map<std::pair<Op, fs::path>, std::string> m_path_faults;
    std::function<void(Op, const fs::path&)> m_hook;
    bool m_refuse_links = false;
    bool m_refuse_no_replace = false;
    bool m_lockless = false;
    bool m_skip_syncs = false;
};

}  // namespace fakes
