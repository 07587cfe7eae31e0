#include "platform/process.hpp"

#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

extern char** environ;

namespace platform {

namespace {

void wait_for(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Up to `limit` bytes of a small /proc file; empty when it can't be read (the process ended).
std::string read_proc_file(const std::string& path, std::size_t limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string bytes(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
};

}  // namespace

Result<void> spawn_detached(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0)
        return fail(os_error_text(rc));
    std::thread([pid] { wait_for(pid); }).detach();
    return ok();
}

Result<std::filesystem::path> executable_path()
{
    std::string buffer(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0)
        return fail(os_error_text(errno));
    if (static_cast<size_t>(length) == buffer.size())
        return fail(os_error_text(ENAMETOOLONG));
    buffer.resize(static_cast<size_t>(length));
    return std::filesystem::path(buffer);
}

Result<void> make_executable(const std::filesystem::path& path)
{
    if (::chmod(path.c_str(), 0755) != 0)
        return fail(os_error_text(errno));
    return ok();
}

Result<void> replace_process(const std::filesystem::path& program)
{
    const std::string name = program.string();
    char* const argv[] = {const_cast<char*>(name.c_str()), nullptr};
    ::execve(name.c_str(), argv, environ);
    return fail(os_error_text(errno));
}

Result<ChildProcess> spawn_quiet(const ProcessCommand& command)
{
    const std::string program = command.program.string();
    std::vector<char*> args;
    args.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : command.args)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    FileActions files;
    for (int stream = 0; stream < 3; ++stream)
        if (int rc = posix_spawn_file_actions_addopen(&files.actions, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0);
            rc != 0)
            return fail(os_error_text(rc));
    // every other descriptor of ours stays behind, whatever its close-on-exec flag
    if (int rc = posix_spawn_file_actions_addclosefrom_np(&files.actions, 3); rc != 0)
        return fail(os_error_text(rc));
    pid_t pid = 0;
    if (int rc = posix_spawn(&pid, program.c_str(), &files.actions, nullptr, args.data(), environ); rc != 0)
        return fail(os_error_text(rc));
    return ChildProcess{static_cast<long>(pid)};
}

Result<void> reap_in_background(ChildProcess child)
{
    try {
        std::thread([pid = static_cast<pid_t>(child.pid)] { wait_for(pid); }).detach();
    } catch (const std::system_error& error) {
        return fail(os_error_text(error.code().value()));
    }
    return ok();
}

Result<bool> is_program_running(std::string_view name)
{
    std::unique_ptr<DIR, DirCloser> proc(::opendir("/proc"));
    if (!proc)
        return fail(os_error_text(errno));
    while (const dirent* entry = ::readdir(proc.get())) {
        const char* id = entry->d_name;
        if (!*id || std::strspn(id, "0123456789") != std::strlen(id))
            continue;
        const std::string base = std::string("/proc/") + id;
        // a process that has ended but was not waited for yet (a zombie) runs no more
        const std::string stat = read_proc_file(base + "/stat", 512);
        const auto close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' || stat[close + 2] == 'X')
            continue;
        std::string comm = read_proc_file(base + "/comm", 64);
        if (!comm.empty() && comm.back() == '\n')
            comm.pop_back();
        if (same_name(comm, name))
            return true;
        const std::string cmdline = read_proc_file(base + "/cmdline", 4096);
        const std::string first = cmdline.substr(0, cmdline.find('\0'));
        const auto slash = first.rfind('/');
        if (same_name(slash == std::string::npos ? first : first.substr(slash + 1), name))
            return true;
    }
    return false;
}

}  // namespace platform
