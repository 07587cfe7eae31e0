#include "platform/process.hpp"

#include "platform/files.hpp"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace platform {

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
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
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

}  // namespace platform
