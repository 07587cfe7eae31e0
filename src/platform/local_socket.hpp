#pragma once
// Local stream sockets that belong to the current user (the Discord client's IPC endpoint on Linux).

#include "platform/result.hpp"

#include <filesystem>
#include <vector>

namespace platform {

// Folders that may hold the Discord client's IPC sockets, in the order to try:
// $XDG_RUNTIME_DIR, then $TMPDIR (each when set and not empty), then /tmp; no folder twice.
std::vector<std::filesystem::path> ipc_socket_folders();

// The effective user ID of this process.
unsigned current_user_id();

// Connects to the stream socket at `path` and gives the connected descriptor (non-blocking,
// close-on-exec; the caller owns it). Refused, as if absent, unless the path itself (not a link)
// is a socket owned by `owner` and the listening peer runs as `owner`.
Result<int> connect_socket_owned_by(const std::filesystem::path& path, unsigned owner);

// connect_socket_owned_by with the current user.
inline Result<int> connect_own_socket(const std::filesystem::path& path)
{
    return connect_socket_owned_by(path, current_user_id());
}

// Closes a descriptor that connect_socket_owned_by gave and nobody else took over.
void close_socket(int descriptor);

}  // namespace platform
