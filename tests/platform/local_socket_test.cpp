#include "platform/local_socket.hpp"

#include "fakes/scoped_env.hpp"

#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

using fakes::ScopedEnv;
using fakes::TempFolder;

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
        ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
        ScopedEnv tmp("TMPDIR", c.tmp);
        EXPECT_EQ(platform::ipc_socket_folders(), c.folders);
    }
}
