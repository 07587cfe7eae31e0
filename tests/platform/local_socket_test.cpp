#include "platform/local_socket.hpp"

#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

namespace fs = std::filesystem;

namespace {

struct TempFolder {
    TempFolder()
    {
        std::random_device random;
        path = fs::temp_directory_path() / ("kest-socket-" + std::to_string(random()));
        fs::create_directory(path);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// Restores an environment variable when the test ends.
struct EnvVar {
    EnvVar(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    const char* m_name;
    std::optional<std::string> m_old;
};

}  // namespace

TEST(LocalSocket, ConnectsOnlyToTheOwnersSocket)
{
    TempFolder folder;
    asio::io_context io;
    const fs::path socket_path = folder.path / "discord-ipc-0";
    asio::local::stream_protocol::acceptor acceptor(io, asio::local::stream_protocol::endpoint(socket_path.string()));
    fs::create_symlink(socket_path, folder.path / "discord-ipc-1");
    std::ofstream(folder.path / "discord-ipc-2") << "not a socket";
    const unsigned me = platform::current_user_id();

    auto own = platform::connect_socket_owned_by(socket_path, me);
    ASSERT_TRUE(own) << own.error().message;
    platform::close_socket(*own);

    const struct {
        const char* name;
        fs::path path;
        unsigned owner;
    } refused[] = {
        {"socket of another user", socket_path, me + 1},
        {"link to the user's socket", folder.path / "discord-ipc-1", me},
        {"regular file", folder.path / "discord-ipc-2", me},
        {"missing", folder.path / "discord-ipc-3", me},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        auto connected = platform::connect_socket_owned_by(c.path, c.owner);
        EXPECT_FALSE(connected);
        if (connected)
            platform::close_socket(*connected);
    }
}

TEST(LocalSocket, RefusesAListenerOfAnotherUserBehindAFileOfTheOwner)
{
    if (platform::current_user_id() != 0)
        GTEST_SKIP() << "giving the socket file to another user needs root";
    TempFolder folder;
    asio::io_context io;
    const fs::path socket_path = folder.path / "discord-ipc-0";
    asio::local::stream_protocol::acceptor acceptor(io, asio::local::stream_protocol::endpoint(socket_path.string()));
    // The file now belongs to 65534, the listener is still root: only the peer check can tell.
    ASSERT_EQ(::chown(socket_path.c_str(), 65534, 65534), 0);
    auto connected = platform::connect_socket_owned_by(socket_path, 65534);
    EXPECT_FALSE(connected);
    if (connected)
        platform::close_socket(*connected);
}

TEST(LocalSocket, CandidateFolders)
{
    const struct {
        const char* name;
        const char* runtime;
        const char* tmp;
        std::vector<fs::path> folders;
    } cases[] = {
        {"both set", "/run/user/1000", "/var/tmp", {"/run/user/1000", "/var/tmp", "/tmp"}},
        {"neither set", nullptr, nullptr, {"/tmp"}},
        {"empty values are skipped", "", "", {"/tmp"}},
        {"no folder twice", "/tmp", "/tmp", {"/tmp"}},
        {"only TMPDIR", nullptr, "/var/tmp", {"/var/tmp", "/tmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnvVar runtime("XDG_RUNTIME_DIR", c.runtime);
        EnvVar tmp("TMPDIR", c.tmp);
        EXPECT_EQ(platform::ipc_socket_folders(), c.folders);
    }
}
