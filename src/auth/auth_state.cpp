/*
 * Helpers over AuthState's generation counter and locks. clear_pending_login cancels sign-ins,
 * lock_session_if_current grants the session lock only when no newer generation exists, and
 * login_lock_busy folds any lock failure into one message.
 */
#include "auth/auth_state.hpp"

namespace auth {

Result<void> clear_pending_login(AuthState& state)
{
    state.login_generation.fetch_add(1);
    std::shared_ptr<PendingLogin> dropped;
    {
        auto slot = state.pending_login.lock(msg::kLoginBusy);
        if (!slot)
            return std::move(slot).error();
        // The old login is held in dropped until the function returns, so its listener closes
        // after the slot lock has been released.
        dropped = std::move(**slot);
        **slot = nullptr;
    }
    return ok();
}

Result<SessionGuard> lock_session_if_current(AuthState& state, std::uint64_t generation)
{
    auto session = state.minecraft_token.lock(msg::kSessionBusy);
    if (!session)
        return std::move(session).error();
    // Checked after the lock is taken, so a cancel that ran during the wait is still seen.
    if (state.login_generation.load() != generation)
        return fail(msg::kLoginCancelled);
    return session;
}

Result<PendingGuard> login_lock_busy(Result<PendingGuard> taken)
{
    if (!taken)
        return fail(msg::kLoginBusy);
    return taken;
}

}  // namespace auth
