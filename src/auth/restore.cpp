/*
 * Two commands on the shared AuthState: restoring the sign-in from a stored refresh token, and
 * signing out. Restore holds sign_in_lock throughout and reads the credential on the blocking
 * pool. It then renews the Microsoft token, runs sign_in_minecraft, and commits only through
 * lock_session_if_current with the generation read at the start. Sign-out runs as one pool job: it
 * locks the Minecraft session, clears any pending browser login, removes the stored credential,
 * empties the session and deletes the account file.
 */
#include "auth/restore.hpp"

#include "auth/account.hpp"
#include "auth/auth_state.hpp"
#include "auth/configuration.hpp"
#include "auth/messages.hpp"
#include "auth/minecraft_chain.hpp"
#include "auth/service_client.hpp"
#include "core/build_settings.hpp"
#include "core/data_dir.hpp"
#include "core/form.hpp"
#include "core/http_reply.hpp"
#include "core/json_members.hpp"
#include "core/runtime.hpp"

namespace auth {

namespace http = core::http;

namespace {

std::optional<std::string> text_member(const json& value, const char* key) { return core::json_text(&value, key); }

// What the stored sign-in renews.
struct StoredSignIn {
    std::string client_id;
    std::string refresh_token;
};

// The stored credential when it belongs to the ID in use; none when there is nothing to renew.
// Reads the secret store and the configuration: runs on the blocking pool.
Result<std::optional<StoredSignIn>> read_stored_sign_in(bridge::App& app)
{
    const std::optional<StoredSignIn> nothing;
    auto entry = open_credential_entry(app.secrets());
    if (!entry)
        return std::move(entry).error();
    // Only absent means there is nothing stored. Any other status apart from ok is reported as
    // unreachable.
    const auto stored = entry->read();
    if (stored.status == CredentialStatus::absent)
        return nothing;
    if (stored.status != CredentialStatus::ok)
        return fail(msg::kStoredUnreachable);
    const json secret = json::parse(stored.secret, nullptr, false);
    if (secret.is_discarded())
        return fail(msg::kStoredInvalid);
    const auto client_id = client_id_in_use(app.files());
    if (!client_id)
        return fail(msg::kNoClientId);
    // An entry stored for a different client ID is treated as nothing to renew, not as an error,
    // so restore ends with a null reply.
    if (text_member(secret, "clientId") != client_id)
        return nothing;
    const auto refresh_token = text_member(secret, "refreshToken");
    if (!refresh_token)
        return fail(msg::kStoredIncomplete);
    return std::optional<StoredSignIn>(StoredSignIn{*client_id, *refresh_token});
}

// The token endpoint's reply object with a text "access_token".
asio::awaitable<Result<json>> refresh_microsoft_session(http::Client& client, const std::string& client_id,
                                                        const std::string& refresh_token)
{
    // named: g++ 12 destroys a class temporary inside a co_await expression twice
    core::FormPairs form{
        {"grant_type", "refresh_token"}, {"client_id", client_id}, {"refresh_token", refresh_token}, {"scope", kTokenScope}};
    auto value = co_await post_token_form(client, std::move(form), msg::kRefreshUnreachable, msg::kLabelRefresh);
    if (!value)
        co_return std::move(value).error();
    // The token endpoint accepted the refresh but gave no access token; this is reported to the
    // user as an expired session.
    if (!text_member(*value, "access_token"))
        co_return fail(msg::kSessionExpired);
    co_return std::move(*value);
}

}  // namespace

asio::awaitable<bridge::CommandResult> restore_account(bridge::AsyncCall call)
{
    AuthState& state = call.shared.auth;
    bridge::App& app = call.app;
    auto sign_in = co_await state.sign_in_lock.lock();
    // Read before any waiting. If login_generation has changed by commit time,
    // lock_session_if_current yields no guard and this result is discarded with a null reply.
    const std::uint64_t generation = state.login_generation.load();
    auto stored = co_await core::run_blocking([&app] { return read_stored_sign_in(app); });
    if (!stored)
        co_return std::move(stored).error();
    // Nothing stored, or a credential for another client ID, gives a null reply, not an error.
    if (!*stored)
        co_return bridge::null_reply();
    const StoredSignIn& credential = **stored;

    auto client = co_await core::run_blocking([&app] { return auth_http_client(app.transport()); });
    if (!client)
        co_return std::move(client).error();
    auto renewed = co_await refresh_microsoft_session(*client, credential.client_id, credential.refresh_token);
    if (!renewed)
        co_return std::move(renewed).error();
    // refresh_microsoft_session already rejected replies without a text access_token, so this
    // optional is set here.
    auto access_token = *text_member(*renewed, "access_token");
    auto session = co_await sign_in_minecraft(*client, std::move(access_token));
    if (!session)
        co_return std::move(session).error();

    // the session lock is taken and released on one thread of the pool
    const std::string keep = text_member(*renewed, "refresh_token").value_or(credential.refresh_token);
    // keep is the refresh token from the new reply when there is one, otherwise the old stored
    // token. The lambda captures by reference and runs inside one pool job; false means the
    // generation moved on, which gives a null reply.
    auto committed = co_await core::run_blocking([&]() -> Result<bool> {
        auto guard = lock_session_if_current(state, generation);
        if (!guard)
            return false;
        if (auto saved = store_session(*guard, app, credential.client_id, keep, session->access_token, session->account,
                                       msg::kRenewedNotStored);
            !saved)
            return std::move(saved).error();
        return true;
    });
    if (!committed)
        co_return std::move(committed).error();
    if (!*committed)
        co_return bridge::null_reply();
    co_return account_reply(session->account);
}

asio::awaitable<bridge::CommandResult> sign_out(bridge::AsyncCall call)
{
    AuthState& state = call.shared.auth;
    bridge::App& app = call.app;
    // the store may ask for its unlock before it deletes: the whole locked section is one job of
    // the pool, so the session lock is taken and released on one thread
    auto signed_out = co_await core::run_blocking([&state, &app]() -> bridge::CommandResult {
        // Sign-out fails with the busy text here rather than changing anything when the session is
        // held elsewhere.
        auto session = state.minecraft_token.lock(msg::kSessionBusy);
        if (!session)
            return std::move(session).error();
        if (auto cleared = clear_pending_login(state); !cleared)
            return std::move(cleared).error();
        auto entry = open_credential_entry(app.secrets());
        if (!entry)
            return std::move(entry).error();
        // Only a failed removal stops sign-out. An absent credential counts as already removed.
        if (entry->remove() == CredentialStatus::failed)
            return fail(msg::kStoredNotRemoved);
        **session = std::nullopt;
        platform::Files& files = app.files();
        auto folder = core::data_dir(files);
        if (!folder)
            return std::move(folder).error();
        const auto account = *folder / kAccountFile;
        auto info = files.status(account);
        // The file is removed only when status reports an entry. A missing file, or a status call
        // that fails, leaves nothing to remove. By this point the credential and the session are
        // already cleared, even if removing the file then fails.
        if (info && info->kind != platform::EntryKind::missing && !files.remove_file(account))
            return fail(msg::kProfileNotRemoved);
        return bridge::null_reply();
    });
    co_return signed_out;
}

}  // namespace auth
