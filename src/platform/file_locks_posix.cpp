// Advisory locks (flock) on files and folders of the real file system.

#include "platform/files_posix.hpp"

#include <fcntl.h>
#include <sys/file.h>

namespace platform {

namespace {

class PosixLockHandle final : public FileLock::Handle {
public:
    explicit PosixLockHandle(FileDescriptor fd) : m_fd(std::move(fd)) {}

private:
    FileDescriptor m_fd;  // closing it drops the lock
};

// A file system without locks: the commands work there as within one process.
bool locks_unsupported(int code) { return code == ENOLCK || code == EOPNOTSUPP || code == ENOSYS || code == EINVAL; }

// Takes the lock on the open descriptor `fd`. With `named`, the lock counts only while that path
// still names the locked entry: one removed (or replaced) between the open and the lock is gone.
Result<FileLock> hold(FileDescriptor fd, bool wait, const fs::path* named)
{
    if (fd.get() < 0)
        return last_error();
    FileLock::State state = FileLock::State::exclusive;
    while (::flock(fd.get(), LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        if (errno == EWOULDBLOCK && !wait)
            return FileLock::busy();
        if (locks_unsupported(errno)) {
            state = FileLock::State::lockless;
            break;
        }
        if (errno != EINTR)
            return last_error();
    }
    if (named) {
        struct stat held {};
        struct stat now {};
        if (::fstat(fd.get(), &held) != 0 || ::lstat(named->c_str(), &now) != 0)
            return last_error();
        if (held.st_dev != now.st_dev || held.st_ino != now.st_ino)
            return fail(os_error_text(ENOENT));
    }
    return FileLock(state, std::make_unique<PosixLockHandle>(std::move(fd)));
}

}  // namespace

Result<FileLock> PosixFiles::try_lock(const fs::path& path)
{
    return hold(FileDescriptor(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)), false, &path);
}

Result<FileLock> PosixFiles::lock_file(const fs::path& path, bool wait)
{
    return hold(FileDescriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600)),
                wait, nullptr);
}

}  // namespace platform
