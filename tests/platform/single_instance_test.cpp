#include "platform/single_instance.hpp"

#include "fakes/kill_rounds.hpp"
#include "fakes/scoped_env.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using fakes::ScopedEnv;
using fakes::TempFolder;
using platform::InstanceStart;
using platform::ShowRequest;
using platform::StartRole;

namespace {

// A private runtime folder for the sockets and one data folder with its lock file.
struct Session {
    Session() : runtime_env("XDG_RUNTIME_DIR", runtime.path.c_str())
    {
        fs::permissions(runtime.path, fs::perms::owner_all, fs::perm_options::replace);
    }
    fs::path lock(const char* folder = "data") const
    {
        fs::create_directories(data.path / folder);
        return data.path / folder / "window.lock";
    }
    // the socket files in the runtime folder
    std::vector<fs::path> sockets() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(runtime.path))
            if (entry.is_socket())
                found.push_back(entry.path());
        return found;
    }
    TempFolder runtime;
    TempFolder data;
    ScopedEnv runtime_env;
};

// Every entry below a folder with its bytes and modification time.
std::map<std::string, std::string> listing(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string bytes;
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        entries[entry.path().lexically_relative(folder).string()] =
            bytes + "@" + std::to_string(fs::last_write_time(entry.path()).time_since_epoch().count());
    }
    return entries;
}

// A window that shows itself for every request and records what each asked for.
class ShownWindow {
public:
    platform::ShowHandler handler()
    {
        return [this](const ShowRequest& request, std::function<void(bool)> done) {
            {
                std::scoped_lock lock(m_mutex);
                m_requests.push_back({request.startup_id, request.activation_token});
            }
            done(true);
        };
    }
    // each request's startup ID and activation token
    std::vector<std::pair<std::string, std::string>> requests()
    {
        std::scoped_lock lock(m_mutex);
        return m_requests;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::string, std::string>> m_requests;
};

// The first start's claim on `lock`, answering later starts through `window`; null when it failed.
std::unique_ptr<platform::InstanceClaim> serve_window(const fs::path& lock, ShownWindow& window)
{
    InstanceStart first = platform::claim_instance(lock, {}, 10s);
    EXPECT_EQ(first.role, StartRole::window) << first.reason;
    if (first.claim)
        first.claim->serve(window.handler());
    return std::move(first.claim);
}

TEST(SingleInstance, ALaterStartIsShownTheRunningWindowAndWritesNothing)
{
    Session session;
    const fs::path lock = session.lock();
    ShownWindow window;
    const auto claim = serve_window(lock, window);
    ASSERT_TRUE(claim);
    const auto before = listing(session.data.path);

    using Pair = std::pair<std::string, std::string>;
    const struct {
        const char* name;
        ShowRequest sent;
        Pair received;  // startup ID, activation token
    } cases[] = {
        {"neither", {}, {}},
        {"a startup ID with its time", {"launcher-4711-host_TIME123456", ""}, {"launcher-4711-host_TIME123456", ""}},
        {"an activation token alone", {"", "a1b2-c3d4/token"}, {"", "a1b2-c3d4/token"}},
        {"both", {"launcher-1_TIME9", "tok"}, {"launcher-1_TIME9", "tok"}},
        {"a blank inside the startup ID", {"launcher 4711_TIME1", "tok"}, {"", "tok"}},
        {"a blank inside the token", {"launcher-1_TIME9", "to k"}, {"launcher-1_TIME9", ""}},
        {"a control character", {"launcher\t4711", "tok\x7f"}, {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const InstanceStart later = platform::claim_instance(lock, c.sent, 10s);
        EXPECT_EQ(later.role, StartRole::shown_elsewhere) << later.reason;
        EXPECT_FALSE(later.claim);
        ASSERT_FALSE(window.requests().empty());
        EXPECT_EQ(window.requests().back(), c.received);
    }
    EXPECT_EQ(window.requests().size(), std::size(cases));
    EXPECT_EQ(listing(session.data.path), before);

    // another data folder has a window of its own
    const InstanceStart other = platform::claim_instance(session.lock("other"), {}, 10s);
    EXPECT_EQ(other.role, StartRole::window) << other.reason;
}

TEST(SingleInstance, AKilledHolderBlocksNothing)
{
    Session session;
    const fs::path lock = session.lock();
    ASSERT_TRUE(fakes::kill_after_mark(0, [&](const std::function<void()>& mark) {
        InstanceStart held = platform::claim_instance(lock, {}, 10s);
        if (held.role != StartRole::window)
            ::_exit(3);
        held.claim->serve([](const ShowRequest&, std::function<void(bool)> done) { done(true); });
        mark();
        for (;;)
            ::pause();
    }));
    // the killed holder's socket file stays behind, with nobody listening
    ASSERT_EQ(session.sockets().size(), 1u);

    ShownWindow window;
    const auto next = serve_window(lock, window);
    ASSERT_TRUE(next);
    const InstanceStart later = platform::claim_instance(lock, {}, 10s);
    EXPECT_EQ(later.role, StartRole::shown_elsewhere) << later.reason;
    EXPECT_EQ(window.requests().size(), 1u);
    EXPECT_EQ(session.sockets().size(), 1u);
}

TEST(SingleInstance, AnExecReleasesTheLockAndTheSocket)
{
    Session session;
    const fs::path lock = session.lock();
    int held[2];
    ASSERT_EQ(::pipe2(held, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(held[0]);
        InstanceStart start = platform::claim_instance(lock, {}, 10s);
        if (start.role != StartRole::window)
            ::_exit(3);
        start.claim->serve([](const ShowRequest&, std::function<void(bool)> done) { done(true); });
        (void)!::write(held[1], "h", 1);
        // the pipe's end closes with the exec, which tells the parent that it happened
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(4);
    }
    ::close(held[1]);
    char mark = 0;
    pollfd wait{held[0], POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, 10'000), 1);
    ASSERT_EQ(::read(held[0], &mark, 1), 1);
    ASSERT_EQ(::poll(&wait, 1, 10'000), 1);
    EXPECT_EQ(::read(held[0], &mark, 1), 0) << "the child never reached its exec";
    ::close(held[0]);

    // the program after the exec runs on, holding neither
    const InstanceStart next = platform::claim_instance(lock, {}, 3s);
    EXPECT_EQ(next.role, StartRole::window) << next.reason;
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << "the child ended";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(SingleInstance, AWindowThatIsClosingHandsTheFolderToTheNextStart)
{
    Session session;
    const fs::path lock = session.lock();
    InstanceStart first = platform::claim_instance(lock, {}, 10s);
    ASSERT_EQ(first.role, StartRole::window) << first.reason;
    std::mutex mutex;
    std::condition_variable changed;
    int refused = 0;
    first.claim->serve([&](const ShowRequest&, std::function<void(bool)> done) {
        done(false);
        std::scoped_lock held(mutex);
        ++refused;
        changed.notify_all();
    });

    auto later = std::async(std::launch::async, [&] { return platform::claim_instance(lock, {}, 20s); });
    {
        std::unique_lock held(mutex);
        ASSERT_TRUE(changed.wait_for(held, 10s, [&] { return refused > 0; })) << "the later start never asked";
    }
    // the closing window's process ends
    first.claim.reset();
    ASSERT_EQ(later.wait_for(10s), std::future_status::ready);
    const InstanceStart taken = later.get();
    EXPECT_EQ(taken.role, StartRole::window) << taken.reason;
}

TEST(SingleInstance, GivesUpOnAHolderThatNeverAnswers)
{
    Session session;
    const fs::path lock = session.lock();
    InstanceStart first = platform::claim_instance(lock, {}, 10s);
    ASSERT_EQ(first.role, StartRole::window) << first.reason;
    // holds the folder but never serves: a window that hangs in its start
    const auto started = std::chrono::steady_clock::now();
    const InstanceStart later = platform::claim_instance(lock, {}, 300ms);
    EXPECT_EQ(later.role, StartRole::no_answer);
    EXPECT_FALSE(later.claim);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
}

TEST(SingleInstance, IgnoresAStartOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a peer of another user needs root";
    Session session;
    const fs::path lock = session.lock();
    ShownWindow window;
    const auto claim = serve_window(lock, window);
    ASSERT_TRUE(claim);
    // opened up, so that only the peer check keeps the other user out
    ASSERT_EQ(session.sockets().size(), 1u);
    const fs::path socket_path = session.sockets().front();
    fs::permissions(session.runtime.path, fs::perms::all, fs::perm_options::replace);
    fs::permissions(socket_path, fs::perms::all, fs::perm_options::replace);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            ::_exit(11);
        // the listener may have closed already
        (void)!::send(fd, "show \n", 6, MSG_NOSIGNAL);
        char reply[16];
        // 0: closed (or reset) without an answer
        ::_exit(::read(fd, reply, sizeof(reply)) <= 0 ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(window.requests().empty());

    // the user's own start is still shown the window
    fs::permissions(session.runtime.path, fs::perms::owner_all, fs::perm_options::replace);
    const InstanceStart later = platform::claim_instance(lock, {}, 10s);
    EXPECT_EQ(later.role, StartRole::shown_elsewhere) << later.reason;
}

}  // namespace
