#include "auth/restore.hpp"

#include "auth/account.hpp"
#include "auth/auth_state.hpp"
#include "auth/configuration.hpp"
#include "auth/minecraft_chain.hpp"
#include "auth/service_client.hpp"
#include "core/build_settings.hpp"
#include "core/data_dir.hpp"
#include "core/form.hpp"
#include "core/http_reply.hpp"
#include "core/json_members.hpp"

namespace auth {

namespace http = core::http;

namespace {

std::optional<std::string> text_member(const json& value, const char* key) { return core::json_text(&value, key); }

// The token endpoint's reply object with a text "access_token".
asio::awaitable<Result<json>> refresh_microsoft_session(http::Client& client, const std::string& client_id,
                                                        const std::string& refresh_token)
{
    // named: g++ 12 destroys a class temporary inside a co_await expression twice
    core::FormPairs form{{"grant_type", "refresh_token"},
                         {"client_id", client_id},
                         {"refresh_token", refresh_token},
                         {"scope", "XboxLive.signin offline_access"}};
    auto value = co_await post_token_form(
        client, std::move(form), "Die Sitzung konnte nicht erneuert werden. Bitte Internetverbindung prüfen.", kLabelRefresh);
    if (!value)
        co_return std::move(value).error();
    if (!text_member(*value, "access_token"))
        co_return fail("Die Microsoft-Sitzung ist abgelaufen. Bitte erneut anmelden.");
    co_return std::move(*value);
}

}  // namespace

asio::awaitable<bridge::CommandResult> restore_account(bridge::AsyncCall call)
{
    AuthState& state = call.shared.auth;
    auto sign_in = co_await state.sign_in_lock.lock();
    const std::uint64_t generation = state.login_generation.load();
    auto entry = open_credential_entry();
    if (!entry)
        co_return std::move(entry).error();
    const auto stored = entry->read();
    if (stored.status == CredentialStatus::absent)
        co_return bridge::null_reply();
    if (stored.status != CredentialStatus::ok)
        co_return fail("Die gespeicherte Microsoft-Sitzung ist nicht zugänglich.");
    const json secret = json::parse(stored.secret, nullptr, false);
    if (secret.is_discarded())
        co_return fail("Die gespeicherte Sitzung ist ungültig. Bitte erneut anmelden.");
    const auto client_id = client_id_in_use(call.app.files());
    if (!client_id)
        co_return fail("Microsoft-App-ID fehlt.");
    if (text_member(secret, "clientId") != client_id)
        co_return bridge::null_reply();
    const auto refresh_token = text_member(secret, "refreshToken");
    if (!refresh_token)
        co_return fail("Die gespeicherte Sitzung ist unvollständig.");

    auto client = auth_http_client(call.app.transport());
    if (!client)
        co_return std::move(client).error();
    auto renewed = co_await refresh_microsoft_session(*client, *client_id, *refresh_token);
    if (!renewed)
        co_return std::move(renewed).error();
    auto access_token = *text_member(*renewed, "access_token");
    auto session = co_await sign_in_minecraft(*client, std::move(access_token));
    if (!session)
        co_return std::move(session).error();

    {
        auto guard = lock_session_if_current(state, generation);
        if (!guard)
            co_return bridge::null_reply();
        const std::string keep = text_member(*renewed, "refresh_token").value_or(*refresh_token);
        auto writer = open_credential_entry();
        if (!writer)
            co_return std::move(writer).error();
        if (writer->write(write_stored_credential(*client_id, keep)) != CredentialStatus::ok)
            co_return fail("Die erneuerte Sitzung konnte nicht sicher gespeichert werden.");
        **guard = session->access_token;
        if (auto saved = save_account(call.app.files(), session->account); !saved)
            co_return std::move(saved).error();
    }
    auto account = write_account_json(session->account);
    if (!account)
        co_return std::move(account).error();
    co_return bridge::Reply{std::move(*account)};
}

bridge::CommandResult sign_out(bridge::SyncCall call)
{
    AuthState& state = call.shared.auth;
    auto session = state.minecraft_token.lock(kSessionBusy);
    if (!session)
        return std::move(session).error();
    if (auto cleared = clear_pending_login(state); !cleared)
        return std::move(cleared).error();
    auto entry = open_credential_entry();
    if (!entry)
        return std::move(entry).error();
    if (entry->remove() == CredentialStatus::failed)
        return fail("Die gespeicherte Sitzung konnte nicht aus Windows entfernt werden.");
    **session = std::nullopt;
    platform::Files& files = call.app.files();
    auto folder = core::data_dir(files);
    if (!folder)
        return std::move(folder).error();
    const auto account = *folder / kAccountFile;
    auto info = files.status(account);
    if (info && info->kind != platform::EntryKind::missing && !files.remove_file(account))
        return fail("Das lokale Profil konnte nicht entfernt werden.");
    return bridge::null_reply();
}

}  // namespace auth
