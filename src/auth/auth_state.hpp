#pragma once
// The sign-in's shared state, created by start-up in its initial form, and the generation rule
// that cancel, sign-out and a new sign-in use to make every sign-in in flight give up.

#include "auth/messages.hpp"
#include "core/async_lock.hpp"
#include "core/poison_mutex.hpp"
#include "platform/result.hpp"

#include <asio/ip/tcp.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace auth {

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

// A Microsoft sign-in between begin and complete; destroying it closes its listener.
struct PendingLogin {
    asio::ip::tcp::acceptor listener;
    std::string client_id;
    std::string code_verifier;
    std::string state;
    std::string redirect_uri;
    std::chrono::steady_clock::time_point deadline;
    std::uint64_t generation = 0;
};

struct AuthState {
    core::PoisonMutex<std::optional<std::string>> minecraft_token;  // also the session lock
    core::PoisonMutex<std::shared_ptr<PendingLogin>> pending_login;
    std::atomic<std::uint64_t> login_generation{0};
    core::AsyncLock sign_in_lock;
    // the monotonic clock of the deadlines; tests set another
    MonotonicClock clock = [] { return std::chrono::steady_clock::now(); };
};

using SessionGuard = core::PoisonMutex<std::optional<std::string>>::Guard;
using PendingGuard = core::PoisonMutex<std::shared_ptr<PendingLogin>>::Guard;

// Raises the generation, then empties the slot; the caller holds the session lock.
Result<void> clear_pending_login(AuthState& state);

// The session lock, held, when the generation is still `generation`.
Result<SessionGuard> lock_session_if_current(AuthState& state, std::uint64_t generation);

// The pending lock, or "Anmeldung ist belegt." for a broken one.
Result<PendingGuard> login_lock_busy(Result<PendingGuard> taken);

}  // namespace auth
