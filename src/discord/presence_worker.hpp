#pragma once
// The presence worker: watches the switch, connects to the Discord client, shows the
// launcher's activity for as long as a session lasts, clears it and retries every 10 s.

#include "core/watch_cell.hpp"
#include "discord/ipc_frame.hpp"
#include "platform/result.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace discord {

using ConnectedFlag = std::shared_ptr<std::atomic<bool>>;

inline constexpr std::chrono::seconds kReplyWait{8};
inline constexpr std::chrono::milliseconds kClearingWrite{500};
inline constexpr std::chrono::seconds kRetryPause{10};

inline constexpr const char* kButtonLabel = "Kest herunterladen";
inline constexpr const char* kDetails = "Im Launcher";
inline constexpr const char* kState = "Idling";

// Whole seconds since 1970 from the wall clock; 0 when the clock is earlier.
std::int64_t presence_start_time();

// A random version-4 UUID, 36 characters, hyphenated lower case.
std::string random_nonce();

// {"client_id": <application ID>, "v": 1}
nlohmann::json handshake_document();

// The SET_ACTIVITY request; `args`.`activity` is null when `enabled` is false.
nlohmann::json set_activity_request(const std::string& nonce, std::int64_t start_time, bool enabled);

// The first of discord-ipc-0 … discord-ipc-9 in each candidate folder that opens as the user's own.
std::optional<IpcPipe> open_ipc_pipe(const asio::any_io_executor& executor);

// One connection: handshake, READY, the activity, its acknowledgement, then pongs for pings.
// Never ends with success; gives the failure that ended it. `pipe` belongs to the caller and
// must outlive the session, also when the caller drops it at an await.
asio::awaitable<CommandError> run_presence_session(IpcPipe& pipe, ConnectedFlag connected, std::int64_t start_time);

// The background task; ends only when the switch's cell is closed.
asio::awaitable<void> run_presence_worker(core::WatchReceiver<bool> receiver, ConnectedFlag connected);

}  // namespace discord
