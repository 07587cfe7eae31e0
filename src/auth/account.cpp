#include "auth/account.hpp"

#include "auth/configuration.hpp"
#include "core/data_dir.hpp"
#include "core/utf8.hpp"

#include <nlohmann/json.hpp>

namespace auth {

namespace {

using ordered_json = nlohmann::ordered_json;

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
    record["skin"] = account.skin ? ordered_json(*account.skin) : ordered_json(nullptr);
    record["skinModel"] = account.skinModel;
    record["authenticatedAt"] = account.authenticatedAt;
    try {
        return record.dump();
    } catch (const ordered_json::exception&) {
        return fail("Ungültiges Profil.");
    }
}

Result<void> save_account(platform::Files& files, const Account& account)
{
    auto folder = core::data_dir(files);
    if (!folder)
        return std::move(folder).error();
    const auto target = *folder / kAccountFile;
    if (auto checked = core::reject_reparse_points(files, target); !checked)
        return checked;
    std::filesystem::path attempted;
    auto temp = files.create_temp_file(*folder, attempted);
    if (!temp)
        return fail("Profil konnte nicht vorbereitet werden.");
    const auto temp_path = (*temp)->path();
    auto discard = [&](const char* text) -> Result<void> {
        temp->reset();
        (void)files.remove_file(temp_path);
        return fail(text);
    };
    auto bytes = write_account_json(account);
    if (!bytes)
        return discard("Ungültiges Profil.");
    if (!(*temp)->write(*bytes) || !(*temp)->sync())
        return discard("Profil konnte nicht gespeichert werden.");
    if (!files.rename(temp_path, target))
        return discard("Profil konnte nicht übernommen werden.");
    temp->reset();

    const auto marker = *folder / kLoginMarkerFile;
    if (auto checked = core::reject_reparse_points(files, marker); !checked)
        return checked;
    const auto client_id = client_id_in_use(files);
    if (!client_id)
        return ok();
    ordered_json record;
    record["clientId"] = *client_id;
    if (!files.write_file(marker, record.dump()))
        return fail("Anmeldestatus konnte nicht gespeichert werden.");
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
    if (!core::is_valid_utf8(found.secret))
        return {CredentialStatus::failed, {}};
    return {CredentialStatus::ok, std::move(found.secret)};
}

CredentialStatus CredentialEntry::write(const std::string& secret)
{
    if (!core::is_valid_utf8(secret) || core::utf16_length(secret) > kCredentialUnitLimit)
        return CredentialStatus::failed;
    const CredentialStatus status = from(m_secrets.write(kCredentialService, kCredentialUser, secret));
    return status == CredentialStatus::ok ? status : CredentialStatus::failed;
}

CredentialStatus CredentialEntry::remove() { return from(m_secrets.remove(kCredentialService, kCredentialUser)); }

Result<CredentialEntry> open_credential_entry(platform::Secrets& secrets) { return CredentialEntry(secrets); }

Result<void> credential_store_error(CredentialStatus written)
{
    if (written == CredentialStatus::ok)
        return ok();
    return fail(kStoreWriteFailed);
}

}  // namespace auth
