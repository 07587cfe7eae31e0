/*
 * Turns the signed-in account into a compact JSON record and persists it. save_account writes
 * "account.json" through a synced temporary file and one rename, then writes the sign-in marker
 * with the client ID in use. CredentialEntry wraps the platform secret store for the single
 * refresh-token entry, mapping its statuses and refusing text that is not UTF-8. store_session
 * runs these in order under the held session lock: the credential, then the in-memory Minecraft
 * token, then "account.json". account_reply reuses the same JSON for a sign-in's reply.
 */
#include "auth/account.hpp"

#include "auth/configuration.hpp"
#include "auth/messages.hpp"
#include "core/data_dir.hpp"
#include "core/utf8.hpp"

#include <nlohmann/json.hpp>

namespace auth {

namespace {

using ordered_json = nlohmann::ordered_json;

// Maps the store's status one to one. failed, or any value outside the enum, falls through to the
// final return and becomes failed.
CredentialStatus from(platform::SecretStatus status)
{
    switch (status) {
    case platform::SecretStatus::ok: return CredentialStatus::ok;
    case platform::SecretStatus::absent: return CredentialStatus::absent;
    case platform::SecretStatus::failed: break;
    }
    return CredentialStatus::failed;
}

}  // namespace

Result<std::string> write_account_json(const Account& account)
{
    ordered_json record;
    record["id"] = account.id;
    record["name"] = account.name;
    // A missing skin is written as JSON null rather than left out, so the record always has the
    // same five keys.
    record["skin"] = account.skin ? ordered_json(*account.skin) : ordered_json(nullptr);
    record["skinModel"] = account.skinModel;
    record["authenticatedAt"] = account.authenticatedAt;
    // With nlohmann's default strict handler, dump throws on text that is not valid UTF-8. That
    // exception is turned into kBadProfile here.
    try {
        return record.dump();
    } catch (const ordered_json::exception&) {
        return fail(msg::kBadProfile);
    }
}

Result<void> save_account(platform::Files& files, const Account& account)
{
    auto folder = core::data_dir(files);
    if (!folder)
        return std::move(folder).error();
    const auto target = *folder / kAccountFile;
    // A failing check is returned as it is, before any temporary file exists.
    if (auto checked = core::reject_reparse_points(files, target); !checked)
        return checked;
    std::filesystem::path attempted;
    auto temp = files.create_temp_file(*folder, attempted);
    if (!temp)
        return fail(msg::kProfileNotPrepared);
    const auto temp_path = (*temp)->path();
    // Closes the handle before removing the file, so it is never deleted while still open, then
    // reports the given text.
    auto discard = [&](const char* text) -> Result<void> {
        temp->reset();
        (void)files.remove_file(temp_path);
        return fail(text);
    };
    auto bytes = write_account_json(account);
    if (!bytes)
        return discard(msg::kBadProfile);
    // The sync comes before the rename, so the name "account.json" only ever points at bytes
    // already on disk.
    if (!(*temp)->write(*bytes) || !(*temp)->sync())
        return discard(msg::kProfileNotSaved);
    if (!files.rename(temp_path, target))
        return discard(msg::kProfileNotTaken);
    // Closed only after the rename succeeded, so every failure path above goes through discard.
    temp->reset();

    const auto marker = *folder / kLoginMarkerFile;
    if (auto checked = core::reject_reparse_points(files, marker); !checked)
        return checked;
    // Without a usable client ID the account is still saved and reported as ok; the marker keeps
    // whatever it held before.
    const auto client_id = client_id_in_use(files);
    if (!client_id)
        return ok();
    ordered_json record;
    record["clientId"] = *client_id;
    // The marker is written directly rather than through a temporary file, and "account.json" is
    // already in place when this fails.
    if (!files.write_file(marker, record.dump()))
        return fail(msg::kMarkerNotSaved);
    return ok();
}

std::string write_stored_credential(const std::string& client_id, const std::string& refresh_token)
{
    ordered_json record;
    record["clientId"] = client_id;
    record["refreshToken"] = refresh_token;
    return record.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

CredentialRead CredentialEntry::read()
{
    auto found = m_secrets.read(kCredentialService, kCredentialUser);
    const CredentialStatus status = from(found.status);
    if (status != CredentialStatus::ok)
        return {status, {}};
    // A stored secret that is not UTF-8 is reported as failed, never handed back as ok.
    if (!core::is_valid_utf8(found.secret))
        return {CredentialStatus::failed, {}};
    return {CredentialStatus::ok, std::move(found.secret)};
}

CredentialStatus CredentialEntry::write(const std::string& secret)
{
    // The limit counts UTF-16 units, not bytes. An emoji takes 2 units, so 641 of them (1,282
    // units) are refused, while 1,280 ASCII characters pass.
    if (!core::is_valid_utf8(secret) || core::utf16_length(secret) > kCredentialUnitLimit)
        return CredentialStatus::failed;
    const CredentialStatus status = from(m_secrets.write(kCredentialService, kCredentialUser, secret));
    // Any status other than ok from a write, absent included, becomes failed.
    return status == CredentialStatus::ok ? status : CredentialStatus::failed;
}

CredentialStatus CredentialEntry::remove() { return from(m_secrets.remove(kCredentialService, kCredentialUser)); }

// Always succeeds; the store is first reached by read, write or remove.
Result<CredentialEntry> open_credential_entry(platform::Secrets& secrets) { return CredentialEntry(secrets); }

Result<void> store_session(SessionGuard& session, bridge::App& app, const std::string& client_id,
                           const std::string& refresh_token, const std::string& minecraft_token, const Account& account,
                           const char* not_stored)
{
    auto entry = open_credential_entry(app.secrets());
    if (!entry)
        return std::move(entry).error();
    // The credential goes first, so a failed write leaves both the in-memory token and
    // "account.json" untouched.
    if (entry->write(write_stored_credential(client_id, refresh_token)) != CredentialStatus::ok)
        return fail(not_stored);
    *session = minecraft_token;
    // The token is already set and the credential stored when this runs, so a save failure leaves
    // those two in place.
    return save_account(app.files(), account);
}

bridge::CommandResult account_reply(const Account& account)
{
    auto record = write_account_json(account);
    if (!record)
        return std::move(record).error();
    return bridge::Reply{std::move(*record)};
}

}  // namespace auth
