#pragma once
// One process per data folder shows the launcher's window. It holds an advisory lock (flock) on a
// lock file in that folder and listens on a local socket in a folder only the user can reach; a
// later start on the same folder asks it there to show its window, and ends. The lock and the
// sockets are close-on-exec: an exec in place (the restart after an update) and the end of the
// process, however it ends, release them, and no program that the launcher starts inherits them.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// What a later start asks of the running window.
struct ShowRequest {
    // The later start's startup notification ID (it carries the time of the user's action);
    // empty when it was started without one.
    std::string startup_id;
    // The later start's Wayland activation token, with which the compositor lets the window take
    // the focus; empty when it was started without one.
    std::string activation_token;
};

// Shows the window for one request. `done(true)` once it was shown, `done(false)` (or never
// calling it) when it will not be, because the window is closing: the asking start then waits
// for this process to end. Called on the listener's thread; `done` may be called on any thread.
using ShowHandler = std::function<void(const ShowRequest& request, std::function<void(bool shown)> done)>;

// This process's hold on its data folder's window, kept until the process ends or execs.
class InstanceClaim {
public:
    virtual ~InstanceClaim() = default;
    // Answers later starts from now on, on a thread of its own; a start that asked before waits.
    virtual void serve(ShowHandler show) = 0;
};

enum class StartRole {
    window,           // this process shows the folder's window: `claim` holds it (`reason`: why no later start can reach it)
    shown_elsewhere,  // the process that holds it showed its window for this start
    unguarded,        // the lock could not be taken (`reason`): nothing keeps a second window out
    no_answer,        // another process holds it but did not show its window in time (`reason`)
};

struct InstanceStart {
    StartRole role = StartRole::unguarded;
    std::unique_ptr<InstanceClaim> claim;
    std::string reason;
};

// Takes the lock file at `lock_file` (created when missing, never through a link) without
// waiting. While another process holds it, asks that one to show its window, again and again
// while it is starting or ending, and takes the lock itself once that process has ended; gives
// up when `patience` has passed. A start that was shown its window creates and changes nothing.
InstanceStart claim_instance(const std::filesystem::path& lock_file, const ShowRequest& request,
                             std::chrono::milliseconds patience);

}  // namespace platform
