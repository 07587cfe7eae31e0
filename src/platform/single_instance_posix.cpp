#include "platform/single_instance.hpp"

#include "platform/environment.hpp"
#include "platform/files_posix.hpp"
#include "platform/local_socket.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kRequestLimit = 1024;
constexpr int kListenBacklog = 16;
// how long one connected start may take to send its request
constexpr auto kRequestTime = std::chrono::seconds(2);
// between two attempts of a start that found the lock held and got no answer
constexpr auto kRetryPause = std::chrono::milliseconds(50);
constexpr const char* kShown = "shown\n";

int remaining_ms(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on the descriptor until the deadline; false when the time ran out.
bool wait_for(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, remaining_ms(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool send_all(int fd, std::string_view bytes, Clock::time_point deadline)
{
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(fd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

// One line without its line feed; nothing when the peer closed first, the line is too long or
// the time ran out.
std::optional<std::string> receive_line(int fd, Clock::time_point deadline)
{
    std::string line;
    char buffer[256];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got > 0) {
            line.append(buffer, static_cast<std::size_t>(got));
            if (const auto end = line.find('\n'); end != std::string::npos) {
                line.resize(end);
                return line;
            }
            if (line.size() > kRequestLimit)
                return std::nullopt;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(fd, POLLIN, deadline))
            continue;
        return std::nullopt;
    }
}

// A folder that only this user can reach: $XDG_RUNTIME_DIR when it is one, else a folder of the
// user's own in /tmp, made when missing. Held open, so that the checked folder is the one used and
// a socket path through it stays short, however long the folder's own path is.
Result<FileDescriptor> private_folder()
{
    const uid_t me = ::geteuid();
    auto open_checked = [me](const std::string& path, int flags) -> Result<FileDescriptor> {
        FileDescriptor folder(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | flags));
        if (folder.get() < 0)
            return last_error();
        struct stat info {};
        if (::fstat(folder.get(), &info) != 0)
            return last_error();
        if (info.st_uid != me || (info.st_mode & 077) != 0)
            return fail("the folder " + path + " is open to other users");
        return folder;
    };
    if (auto runtime = env("XDG_RUNTIME_DIR"); runtime && !runtime->empty() && runtime->front() == '/')
        if (auto folder = open_checked(*runtime, 0))
            return folder;
    const std::string own = "/tmp/kest-client-" + std::to_string(me);
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST)
        return last_error();
    return open_checked(own, O_NOFOLLOW);
}

// The socket's address through the held folder.
std::string address_in(const FileDescriptor& folder, const std::string& name)
{
    return "/proc/self/fd/" + std::to_string(folder.get()) + "/" + name;
}

// The path of address_in, well below the 108 bytes of a socket address.
sockaddr_un socket_address(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Listens at `name` in the folder. Only the lock's holder calls it, so a socket file found there
// was left by a holder that ended without removing it.
Result<FileDescriptor> listen_at(const FileDescriptor& folder, const std::string& name)
{
    if (::unlinkat(folder.get(), name.c_str(), 0) != 0 && errno != ENOENT)
        return last_error();
    FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listener.get() < 0)
        return last_error();
    const sockaddr_un address = socket_address(address_in(folder, name));
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener.get(), kListenBacklog) != 0)
        return last_error();
    return listener;
}

// Only printable ASCII without blanks reaches the window as a startup ID or an activation token;
// anything else is left out.
std::string word_or_empty(std::string_view text)
{
    for (const char c : text)
        if (c <= ' ' || c > '~')
            return {};
    return std::string(text);
}

// "show STARTUP_ID ACTIVATION_TOKEN", either of them empty; a request without the token's place
// ("show STARTUP_ID") has none.
ShowRequest request_of(std::string_view line)
{
    constexpr std::string_view kVerb = "show ";
    if (!line.starts_with(kVerb))
        return {};
    line.remove_prefix(kVerb.size());
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos)
        return {word_or_empty(line), {}};
    return {word_or_empty(line.substr(0, blank)), word_or_empty(line.substr(blank + 1))};
}

bool peer_is_me(int fd)
{
    ucred peer{};
    socklen_t length = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid();
}

void answer_starts(int listener, const ShowHandler& show)
{
    for (;;) {
        FileDescriptor peer(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        if (peer.get() < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                std::this_thread::sleep_for(kRetryPause);
                continue;
            }
            // shut down at the claim's end
            return;
        }
        if (!peer_is_me(peer.get()))
            continue;
        const auto line = receive_line(peer.get(), Clock::now() + kRequestTime);
        if (!line)
            continue;
        auto connection = std::make_shared<FileDescriptor>(std::move(peer));
        show(request_of(*line), [connection](bool shown) {
            if (shown)
                (void)send_all(connection->get(), kShown, Clock::now() + kRequestTime);
            (void)connection->close();
        });
    }
}

class PosixInstanceClaim final : public InstanceClaim {
public:
    PosixInstanceClaim(FileLock lock, FileDescriptor listener) : m_lock(std::move(lock)), m_listener(std::move(listener)) {}
    ~PosixInstanceClaim() override
    {
        // wakes the accept of the listener's thread
        if (m_listener.get() >= 0)
            ::shutdown(m_listener.get(), SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
    }

    void serve(ShowHandler show) override
    {
        if (m_listener.get() < 0 || m_thread.joinable())
            return;
        try {
            m_thread = std::thread([listener = m_listener.get(), show = std::move(show)] { answer_starts(listener, show); });
        } catch (const std::system_error&) {
            // no thread: later starts find no answer and give up
        }
    }

private:
    FileLock m_lock;
    FileDescriptor m_listener;
    std::thread m_thread;
};

// Asks the holder listening at `path` to show its window; true once it said so.
bool ask_to_show(const std::string& path, const ShowRequest& request, Clock::time_point deadline)
{
    auto connected = connect_own_socket(path);
    if (!connected)
        return false;
    const FileDescriptor connection(*connected);
    const std::string line = "show " + word_or_empty(request.startup_id) + " " + word_or_empty(request.activation_token) + "\n";
    if (!send_all(connection.get(), line, deadline))
        return false;
    // a holder that is still starting answers once its window is made; one that is ending closes
    const auto reply = receive_line(connection.get(), deadline);
    return reply && *reply + "\n" == kShown;
}

// The socket's name, after the lock file itself, which every path to the data folder reaches.
Result<std::string> socket_name(const std::filesystem::path& lock_file)
{
    struct stat info {};
    if (::lstat(lock_file.c_str(), &info) != 0)
        return last_error();
    char name[64];
    std::snprintf(name, sizeof(name), "kest-client-%llx-%llx", static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    return std::string(name);
}

InstanceStart unguarded(std::string reason) { return InstanceStart{StartRole::unguarded, nullptr, std::move(reason)}; }

}  // namespace

InstanceStart claim_instance(const std::filesystem::path& lock_file, const ShowRequest& request,
                             std::chrono::milliseconds patience)
{
    const auto deadline = Clock::now() + patience;
    auto folder = private_folder();
    for (;;) {
        auto lock = real_files().lock_file(lock_file, false);
        if (!lock)
            return unguarded(lock.error().message);
        if (lock->state() == FileLock::State::lockless)
            return unguarded("the file system of " + lock_file.string() + " has no locks");
        const auto name = socket_name(lock_file);
        if (!name)
            return unguarded(name.error().message);
        if (lock->state() == FileLock::State::exclusive) {
            auto listener = folder ? listen_at(*folder, *name) : Result<FileDescriptor>(folder.error());
            // without a socket this process still keeps the folder; later starts find no answer
            std::string reason = listener ? std::string() : listener.error().message;
            FileDescriptor listening(listener ? listener->release() : -1);
            return InstanceStart{StartRole::window, std::make_unique<PosixInstanceClaim>(std::move(*lock), std::move(listening)),
                                 std::move(reason)};
        }
        if (folder && ask_to_show(address_in(*folder, *name), request, deadline))
            return InstanceStart{StartRole::shown_elsewhere, nullptr, {}};
        if (Clock::now() >= deadline)
            return InstanceStart{StartRole::no_answer, nullptr,
                                 folder ? "the running launcher did not answer" : folder.error().message};
        std::this_thread::sleep_for(std::min<Clock::duration>(kRetryPause, deadline - Clock::now()));
    }
}

}  // namespace platform
