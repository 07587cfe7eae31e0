// The real file system: POSIX calls, no link followed where a check depends on it.

#include "platform/files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

namespace platform {

std::string os_error_text(int code)
{
    return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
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

std::string random_name()
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, 61);
    std::string name = ".tmp";
    for (int i = 0; i < 6; ++i)
        name.push_back(kAlphabet[pick(generator)]);
    return name;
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
        EntryKind kind = EntryKind::other;
        if (S_ISREG(info.st_mode))
            kind = EntryKind::file;
        else if (S_ISDIR(info.st_mode))
            kind = EntryKind::directory;
        else if (S_ISLNK(info.st_mode))
            kind = EntryKind::symlink;
        return EntryInfo{kind, static_cast<std::uint64_t>(info.st_size)};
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

    Result<fs::path> make_temp_dir(const fs::path& parent) override
    {
        std::string name = (parent / ".tmpXXXXXX").string();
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
        constexpr int kDraws = 64;
        for (int draw = 0;; ++draw) {
            attempted = parent / random_name();
            const int fd = ::open(attempted.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0)
                return std::unique_ptr<TempFile>(std::make_unique<PosixTempFile>(fd, attempted));
            if (errno != EEXIST || draw + 1 == kDraws)
                return last_error();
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
