// The real file system: POSIX calls, no link followed where a check depends on it.

#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

namespace platform {

std::string os_error_text(int code) { return std::system_category().message(code) + " (os error " + std::to_string(code) + ")"; }

std::string random_suffix()
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, 61);
    std::string suffix;
    for (int i = 0; i < 6; ++i)
        suffix.push_back(kAlphabet[pick(generator)]);
    return suffix;
}

namespace {

CommandError last_error() { return fail(os_error_text(errno)); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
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

// File systems without hard links, or a file at its link limit.
bool links_refused(int code) { return code == EPERM || code == EOPNOTSUPP || code == ENOSYS || code == EMLINK; }

// Calls `make` with fresh ".tmp" names inside parent until it no longer meets a taken name.
template <typename Make>
int with_fresh_name(const fs::path& parent, fs::path& name, Make make)
{
    constexpr int kDraws = 64;
    for (int draw = 0;; ++draw) {
        name = parent / (".tmp" + random_suffix());
        if (make(name) == 0)
            return 0;
        if (errno != EEXIST || draw + 1 == kDraws)
            return -1;
    }
}

// Copies the rest of `in` to `out`; in the kernel where it can, else through a buffer.
Result<void> copy_contents(int in, int out)
{
    while (true) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0)
            return ok();
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return last_error();
        break;
    }
    std::string buffer(1 << 20, '\0');
    while (true) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return last_error();
        }
        if (n == 0)
            return ok();
        if (auto written = write_all(out, std::string_view(buffer.data(), static_cast<size_t>(n))); !written)
            return written;
    }
}

class PosixTempFile final : public TempFile {
public:
    PosixTempFile(int fd, fs::path path) : m_fd(fd), m_path(std::move(path)) {}
    const fs::path& path() const override { return m_path; }
    Result<void> write(std::string_view bytes) override { return write_all(m_fd.get(), bytes); }
    Result<void> sync() override
    {
        if (::fsync(m_fd.get()) != 0)
            return last_error();
        return ok();
    }

private:
    FileDescriptor m_fd;
    fs::path m_path;
};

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

class PosixFileLock final : public FileLock {
public:
    PosixFileLock(int fd, bool excludes) : m_fd(fd), m_excludes(excludes) {}
    bool excludes() const override { return m_excludes; }

private:
    FileDescriptor m_fd;  // closing it drops the lock
    bool m_excludes;
};

enum class Flock { taken, held, unsupported, failed };

// flock on the open descriptor; `held` when not waiting and another holder has it. A file
// system without locks is `unsupported`: the commands work there as within one process.
Flock take_flock(int fd, bool wait)
{
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        if (errno == EWOULDBLOCK && !wait)
            return Flock::held;
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)
            return Flock::unsupported;
        if (errno != EINTR)
            return Flock::failed;
    }
    return Flock::taken;
}

class PosixFiles final : public Files {
public:
    Result<EntryInfo> status(const fs::path& path) override
    {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return EntryInfo{EntryKind::missing, 0};
            return last_error();
        }
        return EntryInfo{kind_of(info.st_mode), static_cast<std::uint64_t>(info.st_size)};
    }

    Result<void> create_directory(const fs::path& path) override
    {
        if (::mkdir(path.c_str(), 0777) == 0)
            return ok();
        const int code = errno;
        struct stat info {};
        if (code == EEXIST && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return ok();
        return fail(os_error_text(code));
    }

    Result<std::string> read_limited(const fs::path& path, std::uint64_t limit) override
    {
        // O_NONBLOCK: a FIFO must not hang the caller; O_NOFOLLOW: no link is followed.
        FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (fd.get() < 0)
            return last_error();
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0)
            return last_error();
        if (S_ISDIR(info.st_mode))
            return fail(os_error_text(EISDIR));
        if (!S_ISREG(info.st_mode))
            return fail(os_error_text(EINVAL));
        std::string bytes;
        const std::uint64_t wanted = limit + 1;
        bytes.reserve(static_cast<size_t>(std::min<std::uint64_t>(wanted, static_cast<std::uint64_t>(info.st_size) + 1)));
        char buffer[64 * 1024];
        while (bytes.size() < wanted) {
            const size_t room = static_cast<size_t>(std::min<std::uint64_t>(sizeof buffer, wanted - bytes.size()));
            const ssize_t n = ::read(fd.get(), buffer, room);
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

    Result<fs::path> make_temp_dir(const fs::path& parent, std::string_view prefix) override
    {
        std::string name = (parent / (std::string(prefix) + "XXXXXX")).string();
        if (!::mkdtemp(name.data()))
            return last_error();
        return fs::path(name);
    }

    Result<fs::path> write_temp_file(const fs::path& parent, std::string_view bytes) override
    {
        std::string name = (parent / ".tmpXXXXXX").string();
        FileDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
        if (fd.get() < 0)
            return last_error();
        auto written = write_all(fd.get(), bytes);
        if (written && ::fsync(fd.get()) != 0)
            written = last_error();
        if (written && fd.close() != 0)
            written = last_error();
        if (!written) {
            ::unlink(name.c_str());
            return std::move(written).error();
        }
        return fs::path(name);
    }

    Result<std::unique_ptr<TempFile>> create_temp_file(const fs::path& parent, fs::path& attempted) override
    {
        int fd = -1;
        if (with_fresh_name(parent, attempted, [&](const fs::path& name) {
                fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                return fd >= 0 ? 0 : -1;
            }) != 0)
            return last_error();
        return std::unique_ptr<TempFile>(std::make_unique<PosixTempFile>(fd, attempted));
    }

    Result<bool> link(const fs::path& from, const fs::path& to) override
    {
        if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0)
            return true;
        if (links_refused(errno))
            return false;
        return last_error();
    }

    Result<std::optional<fs::path>> link_temp_file(const fs::path& from, const fs::path& parent) override
    {
        fs::path name;
        if (with_fresh_name(parent, name,
                            [&](const fs::path& to) { return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0); }) == 0)
            return std::optional<fs::path>(std::move(name));
        if (links_refused(errno))
            return std::optional<fs::path>();
        return last_error();
    }

    Result<fs::path> copy_temp_file(const fs::path& from, const fs::path& parent) override
    {
        FileDescriptor in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (in.get() < 0)
            return last_error();
        struct stat info {};
        if (::fstat(in.get(), &info) != 0)
            return last_error();
        if (!S_ISREG(info.st_mode))
            return fail(os_error_text(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
        fs::path name;
        int raw = -1;
        if (with_fresh_name(parent, name, [&](const fs::path& to) {
                raw = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777);
                return raw >= 0 ? 0 : -1;
            }) != 0)
            return last_error();
        FileDescriptor out(raw);
        auto copied = copy_contents(in.get(), out.get());
        if (copied && out.close() != 0)
            copied = last_error();
        if (!copied) {
            ::unlink(name.c_str());
            return std::move(copied).error();
        }
        return name;
    }

    Result<std::vector<DirectoryEntry>> list_directory(const fs::path& path) override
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
            entries.push_back(DirectoryEntry{std::string(name), kind_of(info.st_mode),
                                             std::chrono::system_clock::time_point(
                                                 std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch))});
        }
    }

    Result<void> write_file(const fs::path& path, std::string_view bytes) override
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

    Result<void> copy_file(const fs::path& from, const fs::path& to) override
    {
        std::error_code error;
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
        if (error)
            return fail(os_error_text(error.value()));
        return ok();
    }

    Result<void> rename(const fs::path& from, const fs::path& to) override
    {
        if (::rename(from.c_str(), to.c_str()) != 0)
            return last_error();
        return ok();
    }

    Result<void> rename_no_replace(const fs::path& from, const fs::path& to) override
    {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return ok();
        if (errno != EINVAL && errno != ENOSYS)
            return last_error();
        // file systems without RENAME_NOREPLACE: link fails when the target exists
        if (::link(from.c_str(), to.c_str()) != 0)
            return last_error();
        if (::unlink(from.c_str()) != 0)
            return last_error();
        return ok();
    }

    Result<void> remove_file(const fs::path& path) override
    {
        if (::unlink(path.c_str()) != 0)
            return last_error();
        return ok();
    }

    Result<void> remove_all(const fs::path& path) override
    {
        std::error_code error;
        fs::remove_all(path, error);
        if (error)
            return fail(os_error_text(error.value()));
        return ok();
    }

    Result<std::unique_ptr<FileLock>> try_lock(const fs::path& path) override
    {
        FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (fd.get() < 0)
            return last_error();
        const Flock taken = take_flock(fd.get(), false);
        if (taken == Flock::held)
            return std::unique_ptr<FileLock>();
        if (taken == Flock::failed)
            return last_error();
        // removed (or replaced) between the open and the lock: what is locked is gone
        struct stat held {};
        struct stat named {};
        if (::fstat(fd.get(), &held) != 0 || ::lstat(path.c_str(), &named) != 0)
            return last_error();
        if (held.st_dev != named.st_dev || held.st_ino != named.st_ino)
            return fail(os_error_text(ENOENT));
        return std::unique_ptr<FileLock>(std::make_unique<PosixFileLock>(fd.release(), taken == Flock::taken));
    }

    Result<std::unique_ptr<FileLock>> lock_file(const fs::path& path, bool wait) override
    {
        FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
        if (fd.get() < 0)
            return last_error();
        const Flock taken = take_flock(fd.get(), wait);
        if (taken == Flock::held)
            return std::unique_ptr<FileLock>();
        if (taken == Flock::failed)
            return last_error();
        return std::unique_ptr<FileLock>(std::make_unique<PosixFileLock>(fd.release(), taken == Flock::taken));
    }

    Result<std::unique_ptr<OutputFile>> create_file(const fs::path& path) override
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0)
            return last_error();
        return std::unique_ptr<OutputFile>(std::make_unique<PosixOutputFile>(fd));
    }

    Result<void> sync_directory(const fs::path& path) override
    {
        FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.get() < 0)
            return last_error();
        if (::fsync(fd.get()) != 0)
            return last_error();
        return ok();
    }
};

}  // namespace

Files& real_files()
{
    static PosixFiles files;
    return files;
}

}  // namespace platform
