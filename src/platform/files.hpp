#pragma once
// The only door to the file system. Tests wrap it to inject faults (fail the N-th rename, ...).

#include "platform/result.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

enum class EntryKind { missing, file, directory, symlink, other };

struct EntryInfo {
    EntryKind kind = EntryKind::missing;
    std::uint64_t size = 0;
};

// One entry of a folder listing; kind and time as lstat sees them.
struct DirectoryEntry {
    std::string name;
    EntryKind kind = EntryKind::other;
    std::chrono::system_clock::time_point modified;
};

// An open temporary file; the destructor closes it and leaves it on disk.
class TempFile {
public:
    virtual ~TempFile() = default;
    virtual const fs::path& path() const = 0;
    virtual Result<void> write(std::string_view bytes) = 0;  // all of it
    virtual Result<void> sync() = 0;                         // fsync
};

// What an attempt to take an advisory lock (flock) got. A held lock lasts until the object goes;
// the system drops the locks of a process that ends, however it ends.
class FileLock {
public:
    enum class State {
        busy,       // another holder has it, in this process or another
        exclusive,  // held: every other holder is kept out
        lockless,   // held, but the file system has no locks: nobody is kept out
    };
    // What a held lock keeps open; its end releases the lock.
    class Handle {
    public:
        virtual ~Handle() = default;
    };

    static FileLock busy() { return FileLock(State::busy, nullptr); }
    FileLock(State state, std::unique_ptr<Handle> handle) : m_state(state), m_handle(std::move(handle)) {}

    State state() const { return m_state; }

private:
    State m_state;
    std::unique_ptr<Handle> m_handle;
};

// A file written in parts; closed (unsynced) by the destructor if close() was not called.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    virtual Result<void> write(std::string_view bytes) = 0;
    virtual Result<void> sync() = 0;
    virtual Result<void> close() = 0;
    // Starts writing what was written so far to the disk without waiting, so that a later
    // sync() has less to wait for. A hint: it may do nothing.
    virtual void begin_writeback() {}
};

class Files {
public:
    virtual ~Files() = default;

    // lstat: never follows a link; a missing entry is kind `missing`, not an error.
    virtual Result<EntryInfo> status(const fs::path& path) = 0;
    // stat: follows links; a missing entry or a dangling link is kind `missing`.
    virtual Result<EntryInfo> status_followed(const fs::path& path) = 0;
    // mkdir of one level; an existing folder is fine.
    virtual Result<void> create_directory(const fs::path& path) = 0;
    // Opens without following links, requires a regular file, reads at most limit + 1 bytes.
    // Returns the bytes read; the caller compares the size with its limit.
    virtual Result<std::string> read_limited(const fs::path& path, std::uint64_t limit) = 0;
    // Exclusive `prefix` + six letters/digits folder inside parent.
    virtual Result<fs::path> make_temp_dir(const fs::path& parent, std::string_view prefix = ".tmp") = 0;
    // Exclusive ".tmp" + six letters/digits file inside parent, written, flushed and synced.
    virtual Result<fs::path> write_temp_file(const fs::path& parent, std::string_view bytes) = 0;
    // Exclusive ".tmp" + six letters/digits file inside parent, open for reading and writing;
    // a taken name is drawn again. On failure `attempted` holds the last name tried.
    virtual Result<std::unique_ptr<TempFile>> create_temp_file(const fs::path& parent, fs::path& attempted) = 0;
    // Creates or truncates, writes, syncs.
    virtual Result<void> write_file(const fs::path& path, std::string_view bytes) = 0;
    virtual Result<void> copy_file(const fs::path& from, const fs::path& to) = 0;  // overwrites
    virtual Result<void> rename(const fs::path& from, const fs::path& to) = 0;     // replaces
    // Never over an existing entry at `to`: false (and nothing done) when the file system refuses
    // such a rename (the kernel's NFS client refuses every rename flag).
    virtual Result<bool> try_rename_no_replace(const fs::path& from, const fs::path& to) = 0;
    virtual Result<void> remove_file(const fs::path& path) = 0;
    virtual Result<void> remove_all(const fs::path& path) = 0;
    virtual Result<void> sync_directory(const fs::path& path) = 0;
    // A second name `to` (which must not exist) for the file `from`, never following a link
    // there; false (and no error) when the file system refuses hard links.
    virtual Result<bool> link(const fs::path& from, const fs::path& to)
    {
        (void)from;
        (void)to;
        return false;
    }
    // A second name for the file `from` (never following a link there): an exclusive ".tmp" +
    // six letters/digits entry inside parent, on the same volume. Nothing (and no error) when
    // the file system refuses hard links.
    virtual Result<std::optional<fs::path>> link_temp_file(const fs::path& from, const fs::path& parent)
    {
        (void)from;
        (void)parent;
        return std::optional<fs::path>();
    }
    // A byte copy of the regular file `from` (no link followed) in an exclusive ".tmp" + six
    // letters/digits file inside parent; removed again when the copy fails.
    virtual Result<fs::path> copy_temp_file(const fs::path& from, const fs::path& parent)
    {
        (void)from;
        (void)parent;
        return fail("copy_temp_file is not supported here");
    }
    // The entries of a folder, without "." and "..", in no particular order.
    virtual Result<std::vector<DirectoryEntry>> list_directory(const fs::path& path)
    {
        (void)path;
        return fail("list_directory is not supported here");
    }
    // The lock on the existing file or folder at path (no link followed), taken without waiting.
    // Fails when path no longer names the entry that was locked.
    virtual Result<FileLock> try_lock(const fs::path& path)
    {
        (void)path;
        return fail("try_lock is not supported here");
    }
    // The lock on the lock file at path, created when missing; waits for another holder when `wait`.
    virtual Result<FileLock> lock_file(const fs::path& path, bool wait)
    {
        (void)path;
        (void)wait;
        return fail("lock_file is not supported here");
    }
    // Creates or truncates a regular file for streaming writes; no link is followed.
    virtual Result<std::unique_ptr<OutputFile>> create_file(const fs::path& path)
    {
        (void)path;
        return fail("create_file is not supported here");
    }
};

// The real file system of this machine.
Files& real_files();

// Six random ASCII letters or digits: the name part of temporary and staging entries.
std::string random_suffix();

// The prefix of the temporary names drawn above, unless a caller gives another.
inline constexpr std::string_view kTempPrefix = ".tmp";

// Whether `name` is `prefix` followed by six ASCII letters or digits: a name drawn here.
bool is_temp_name(std::string_view name, std::string_view prefix = kTempPrefix);

// "<message> (os error N)" for an errno value.
std::string os_error_text(int code);

}  // namespace platform
