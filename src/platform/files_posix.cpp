// The real file system's file operations: POSIX calls, no link followed where a check depends
// on it.

#include "platform/files_posix.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>

#include <cstring>
#include <system_error>

namespace platform {

std::string os_error_text(int code) { return std::system_category().message(code) + " (os error " + std::to_string(code) + ")"; }

Result<void> write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return last_error();
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return ok();
}

EntryKind kind_of(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryKind::file;
    if (S_ISDIR(mode))
        return EntryKind::directory;
    if (S_ISLNK(mode))
        return EntryKind::symlink;
    return EntryKind::other;
}

Result<FileDescriptor> open_regular(const fs::path& path, struct stat& info)
{
    // O_NONBLOCK: a FIFO must not hang the caller; O_NOFOLLOW: no link is followed.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return last_error();
    if (::fstat(fd.get(), &info) != 0)
        return last_error();
    if (!S_ISREG(info.st_mode))
        return fail(os_error_text(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
    return fd;
}

namespace {

class PosixOutputFile final : public OutputFile {
public:
    explicit PosixOutputFile(int fd) : m_fd(fd) {}
    Result<void> write(std::string_view bytes) override { return write_all(m_fd.get(), bytes); }
    Result<void> sync() override
    {
        if (::fsync(m_fd.get()) != 0)
            return last_error();
        return ok();
    }
    Result<void> close() override
    {
        if (m_fd.get() >= 0 && m_fd.close() != 0)
            return last_error();
        return ok();
    }
    void begin_writeback() override { (void)::sync_file_range(m_fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE); }

private:
    FileDescriptor m_fd;
};

// What `call` (lstat or stat) tells of path; a missing entry is kind `missing`, not an error.
Result<EntryInfo> examine(const fs::path& path, int (*call)(const char*, struct stat*))
{
    struct stat info {};
    if (call(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return EntryInfo{EntryKind::missing, 0};
        return last_error();
    }
    return EntryInfo{kind_of(info.st_mode), static_cast<std::uint64_t>(info.st_size)};
}

}  // namespace

Result<EntryInfo> PosixFiles::status(const fs::path& path) { return examine(path, ::lstat); }

Result<EntryInfo> PosixFiles::status_followed(const fs::path& path) { return examine(path, ::stat); }

Result<void> PosixFiles::create_directory(const fs::path& path)
{
    if (::mkdir(path.c_str(), 0777) == 0)
        return ok();
    const int code = errno;
    struct stat info {};
    if (code == EEXIST && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return ok();
    return fail(os_error_text(code));
}

Result<std::string> PosixFiles::read_limited(const fs::path& path, std::uint64_t limit)
{
    struct stat info {};
    auto fd = open_regular(path, info);
    if (!fd)
        return std::move(fd).error();
    std::string bytes;
    const std::uint64_t wanted = limit + 1;
    bytes.reserve(static_cast<size_t>(std::min<std::uint64_t>(wanted, static_cast<std::uint64_t>(info.st_size) + 1)));
    char buffer[64 * 1024];
    while (bytes.size() < wanted) {
        const size_t room = static_cast<size_t>(std::min<std::uint64_t>(sizeof buffer, wanted - bytes.size()));
        const ssize_t n = ::read(fd->get(), buffer, room);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return last_error();
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

Result<bool> PosixFiles::link(const fs::path& from, const fs::path& to)
{
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0)
        return true;
    if (links_refused(errno))
        return false;
    return last_error();
}

Result<std::vector<DirectoryEntry>> PosixFiles::list_directory(const fs::path& path)
{
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return last_error();
    std::unique_ptr<DIR, int (*)(DIR*)> owner(dir, ::closedir);
    std::vector<DirectoryEntry> entries;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                return last_error();
            return entries;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        // gone since the listing: not an entry any more
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const auto since_epoch = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
        entries.push_back(DirectoryEntry{
            std::string(name), kind_of(info.st_mode),
            std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch))});
    }
}

Result<void> PosixFiles::write_file(const fs::path& path, std::string_view bytes)
{
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd.get() < 0)
        return last_error();
    if (auto written = write_all(fd.get(), bytes); !written)
        return written;
    if (::fsync(fd.get()) != 0)
        return last_error();
    if (fd.close() != 0)
        return last_error();
    return ok();
}

Result<void> PosixFiles::copy_file(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error)
        return fail(os_error_text(error.value()));
    return ok();
}

Result<void> PosixFiles::rename(const fs::path& from, const fs::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return last_error();
    return ok();
}

Result<bool> PosixFiles::try_rename_no_replace(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS)
        return false;
    return last_error();
}

Result<void> PosixFiles::remove_file(const fs::path& path)
{
    if (::unlink(path.c_str()) != 0)
        return last_error();
    return ok();
}

Result<void> PosixFiles::remove_all(const fs::path& path)
{
    std::error_code error;
    fs::remove_all(path, error);
    if (error)
        return fail(os_error_text(error.value()));
    return ok();
}

Result<std::unique_ptr<OutputFile>> PosixFiles::create_file(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return last_error();
    return std::unique_ptr<OutputFile>(std::make_unique<PosixOutputFile>(fd));
}

Result<void> PosixFiles::sync_directory(const fs::path& path)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return last_error();
    if (::fsync(fd.get()) != 0)
        return last_error();
    return ok();
}
Files& real_files()
{
    static PosixFiles files;
    return files;
}

}  // namespace platform
