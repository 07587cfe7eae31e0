// Temporary names of the real file system: random suffixes, and the folders and files made
// under a fresh name.

#include "platform/files_posix.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>

#include <random>

namespace platform {

namespace {

// mkdtemp and mkostemp draw from the same letters for their six X
constexpr std::string_view kSuffixAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Six letters, as many as the X that mkdtemp and mkostemp fill, so is_temp_name recognises the
// names of both sources by their length alone.
constexpr std::size_t kSuffixLength = 6;

}  // namespace

// Each of the six letters is drawn evenly from the 62 of the alphabet, which gives 62^6, about
// 56.8 billion, names. The generator is thread_local and seeded once per thread from
// random_device, so threads never share its state and need no lock.
std::string random_suffix()
{
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kSuffixAlphabet.size() - 1);
    std::string suffix;
    for (std::size_t i = 0; i < kSuffixLength; ++i)
        suffix.push_back(kSuffixAlphabet[pick(generator)]);
    return suffix;
}

// True only for the prefix followed by exactly six letters of the alphabet. With prefix ".tmp",
// ".tmpAb3xZ9" (10 bytes) matches, while ".tmpAb3xZ" (9 bytes) and ".tmpAb3xZ_" do not.
// find_first_not_of starts after the prefix, so only the suffix is checked against the alphabet.
bool is_temp_name(std::string_view name, std::string_view prefix)
{
    return name.size() == prefix.size() + kSuffixLength && name.starts_with(prefix) &&
           name.find_first_not_of(kSuffixAlphabet, prefix.size()) == std::string_view::npos;
}

namespace {

// Calls `make` with fresh ".tmp" names inside parent until it no longer meets a taken name.
template <typename Make>
int with_fresh_name(const fs::path& parent, fs::path& name, Make make)
{
    // At most 64 names are tried. Only a taken name (EEXIST) leads to another draw.
    constexpr int kDraws = 64;
    for (int draw = 0;; ++draw) {
        name = parent / (std::string(kTempPrefix) + random_suffix());
        // `make` returns 0 on success, or -1 with errno set. That errno decides between retrying
        // and giving up, and callers read it through last_error.
        if (make(name) == 0)
            return 0;
        // Any other error ends at once. After the 64th taken name, -1 returns with errno still
        // EEXIST.
        if (errno != EEXIST || draw + 1 == kDraws)
            return -1;
    }
}

// Copies the rest of `in` to `out`; in the kernel where it can, else through a buffer.
Result<void> copy_contents(int in, int out)
{
    while (true) {
        // Null offsets make the kernel use and advance both descriptors' own file offsets, up to 1
        // GiB (1 << 30) per call. A return of 0 means the input is used up.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0)
            return ok();
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        // These errors mean the kernel cannot copy between this pair of files. The buffered loop
        // below goes on from the current offsets, so any bytes the kernel already copied are not
        // copied again.
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return last_error();
        break;
    }
    // A 1 MiB buffer for the copy through user space.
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

// Holds the descriptor opened by create_temp_file for later writes and syncs, together with the
// name it was made under.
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

}  // namespace

Result<fs::path> PosixFiles::make_temp_dir(const fs::path& parent, std::string_view prefix)
{
    // mkdtemp fills the trailing XXXXXX in place, so the string's buffer must be writable. The
    // returned path is the filled name of a folder made with mode 0700.
    std::string name = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(name.data()))
        return last_error();
    return fs::path(name);
}

Result<fs::path> PosixFiles::write_temp_file(const fs::path& parent, std::string_view bytes)
{
    // mkostemp opens the file with O_RDWR, O_CREAT and O_EXCL, adds O_CLOEXEC, and gives it mode
    // 0600. The name gets the ".tmp" prefix that is_temp_name checks for.
    std::string name = (parent / ".tmpXXXXXX").string();
    FileDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return last_error();
    auto written = write_all(fd.get(), bytes);
    // Write, fsync and close each run only after the step before succeeded. A failing close counts
    // as a failure too, and any failure unlinks the partly written file so that no stray temporary
    // name is left behind.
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

// `attempted` holds each name as it is tried, so after a failure the caller still has the last
// one. O_EXCL keeps an existing file from ever being opened.
Result<std::unique_ptr<TempFile>> PosixFiles::create_temp_file(const fs::path& parent, fs::path& attempted)
{
    int fd = -1;
    if (with_fresh_name(parent, attempted, [&](const fs::path& name) {
            fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            return fd >= 0 ? 0 : -1;
        }) != 0)
        return last_error();
    // The open descriptor passes to PosixTempFile, which keeps it from here on.
    return std::unique_ptr<TempFile>(std::make_unique<PosixTempFile>(fd, attempted));
}

// A hard link to `from` under a fresh ".tmp" name. When links_refused accepts the errno, the
// result is an empty optional rather than an error.
Result<std::optional<fs::path>> PosixFiles::link_temp_file(const fs::path& from, const fs::path& parent)
{
    fs::path name;
    if (with_fresh_name(parent, name,
                        [&](const fs::path& to) { return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0); }) == 0)
        return std::optional<fs::path>(std::move(name));
    if (links_refused(errno))
        return std::optional<fs::path>();
    return last_error();
}

Result<fs::path> PosixFiles::copy_temp_file(const fs::path& from, const fs::path& parent)
{
    struct stat info {};
    auto in = open_regular(from, info);
    if (!in)
        return std::move(in).error();
    fs::path name;
    int raw = -1;
    if (with_fresh_name(parent, name, [&](const fs::path& to) {
            // The copy keeps the source's permission bits, which the process umask may still
            // reduce. open_regular fills `info`.
            raw = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777);
            return raw >= 0 ? 0 : -1;
        }) != 0)
        return last_error();
    FileDescriptor out(raw);
    auto copied = copy_contents(in->get(), out.get());
    // A failed copy or close unlinks the partial copy before the error is returned.
    if (copied && out.close() != 0)
        copied = last_error();
    if (!copied) {
        ::unlink(name.c_str());
        return std::move(copied).error();
    }
    return name;
}

}  // namespace platform
