#pragma once
// The real file system's parts shared by its files: descriptors, errors, and the class itself.

#include "platform/files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

inline CommandError last_error() { return fail(os_error_text(errno)); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    // close reports late write errors
    int close() { return ::close(std::exchange(m_fd, -1)); }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

Result<void> write_all(int fd, std::string_view bytes);

EntryKind kind_of(mode_t mode);

// Opens the regular file at path for reading, never following a link; a FIFO does not hang the
// caller. `info` gets its metadata.
Result<FileDescriptor> open_regular(const fs::path& path, struct stat& info);

// File systems without hard links, or a file at its link limit.
inline bool links_refused(int code) { return code == EPERM || code == EOPNOTSUPP || code == ENOSYS || code == EMLINK; }

// POSIX calls, no link followed where a check depends on it. File operations in files_posix.cpp,
// temporary names and files in temp_files_posix.cpp, locks in file_locks_posix.cpp.
class PosixFiles final : public Files {
public:
    Result<EntryInfo> status(const fs::path& path) override;
    Result<EntryInfo> status_followed(const fs::path& path) override;
    Result<void> create_directory(const fs::path& path) override;
    Result<std::string> read_limited(const fs::path& path, std::uint64_t limit) override;
    Result<fs::path> make_temp_dir(const fs::path& parent, std::string_view prefix) override;
    Result<fs::path> write_temp_file(const fs::path& parent, std::string_view bytes) override;
    Result<std::unique_ptr<TempFile>> create_temp_file(const fs::path& parent, fs::path& attempted) override;
    Result<bool> link(const fs::path& from, const fs::path& to) override;
    Result<std::optional<fs::path>> link_temp_file(const fs::path& from, const fs::path& parent) override;
    Result<fs::path> copy_temp_file(const fs::path& from, const fs::path& parent) override;
    Result<std::vector<DirectoryEntry>> list_directory(const fs::path& path) override;
    Result<void> write_file(const fs::path& path, std::string_view bytes) override;
    Result<void> copy_file(const fs::path& from, const fs::path& to) override;
    Result<void> rename(const fs::path& from, const fs::path& to) override;
    Result<bool> try_rename_no_replace(const fs::path& from, const fs::path& to) override;
    Result<void> remove_file(const fs::path& path) override;
    Result<void> remove_all(const fs::path& path) override;
    Result<FileLock> try_lock(const fs::path& path) override;
    Result<FileLock> lock_file(const fs::path& path, bool wait) override;
    Result<std::unique_ptr<OutputFile>> create_file(const fs::path& path) override;
    Result<void> sync_directory(const fs::path& path) override;
};

}  // namespace platform
