#include "platform/local_socket.hpp"

#include "platform/environment.hpp"
#include "platform/files.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

constexpr const char* kNotOwnSocket = "not a socket of the current user";

}  // namespace

std::vector<std::filesystem::path> ipc_socket_folders()
{
    std::vector<std::filesystem::path> folders;
    auto add = [&](const std::filesystem::path& folder) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
        if (auto value = env(name); value && !value->empty())
            add(*value);
    add("/tmp");
    return folders;
}

unsigned current_user_id() { return static_cast<unsigned>(::geteuid()); }

Result<int> connect_socket_owned_by(const std::filesystem::path& path, unsigned owner)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return fail(os_error_text(errno));
    if (!S_ISSOCK(info.st_mode) || info.st_uid != owner)
        return fail(kNotOwnSocket);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& name = path.native();
    if (name.size() >= sizeof(address.sun_path))
        return fail(os_error_text(ENAMETOOLONG));
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);

    // Non-blocking: a listener with a full backlog fails at once instead of stalling the caller.
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return fail(os_error_text(errno));
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        const int code = errno;
        ::close(descriptor);
        return fail(os_error_text(code));
    }
    // The file's owner is not enough: whoever listens on it must be the same user.
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != owner) {
        ::close(descriptor);
        return fail(kNotOwnSocket);
    }
    return descriptor;
}

void close_socket(int descriptor) { ::close(descriptor); }

}  // namespace platform
