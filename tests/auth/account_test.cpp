#include "auth/account.hpp"
#include "auth/configuration.hpp"
#include "core/data_dir.hpp"
#include "fakes/faulty_files.hpp"
#include "fakes/folder_snapshot.hpp"
#include "fakes/temp_home.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace fs = std::filesystem;

namespace {

using fakes::read_text;
using fakes::write_text;

std::vector<std::string> names_in(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const auth::Account kSteve{"0f5b7a3c9d2e4b18a6c4e2d0b8f6a4c2", "Steve", std::string("data:image/png;base64,iVBORw0KGgo="), "slim",
                           1765000000};

TEST(AccountJson, FieldOrderNullSkinAndFullIntegers)
{
    EXPECT_EQ(*auth::write_account_json(kSteve),
              R"({"id":"0f5b7a3c9d2e4b18a6c4e2d0b8f6a4c2","name":"Steve","skin":"data:image/png;base64,iVBORw0KGgo=",)"
              R"("skinModel":"slim","authenticatedAt":1765000000})");
    auth::Account bare{"", "A\"\\\n\xC3\xA4", std::nullopt, "default", std::numeric_limits<std::uint64_t>::max()};
    EXPECT_EQ(*auth::write_account_json(bare),
              "{\"id\":\"\",\"name\":\"A\\\"\\\\\\n\xC3\xA4\",\"skin\":null,\"skinModel\":\"default\","
              "\"authenticatedAt\":18446744073709551615}");
    bare.authenticatedAt = 0;
    EXPECT_NE(auth::write_account_json(bare)->find("\"authenticatedAt\":0}"), std::string::npos);
    bare.name = "\xFF";
    EXPECT_EQ(auth::write_account_json(bare).error().message, "Ungültiges Profil.");
}

TEST(SaveAccount, WritesTheRecordThenTheMarkerOfTheIdInUse)
{
    fakes::TempHome home;
    const auto folder = home.data_folder();
    write_text(folder / "account.json", "old");
    write_text(folder / "auth-config.json", R"({"clientId":"{6A1E0C52-7F3B-4D9A-8E21-3C5B7D9F1A2E}"})");
    ASSERT_TRUE(auth::save_account(platform::real_files(), kSteve));
    EXPECT_EQ(read_text(folder / "account.json"), *auth::write_account_json(kSteve));
    EXPECT_EQ(read_text(folder / "microsoft-login-working.json"), R"({"clientId":"{6A1E0C52-7F3B-4D9A-8E21-3C5B7D9F1A2E}"})");
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"account.json", "auth-config.json", "microsoft-login-working.json"}));
}

TEST(SaveAccount, WithoutAnIdInUseTheMarkerStaysAsItWas)
{
    fakes::TempHome home;
    const auto folder = home.data_folder();
    write_text(folder / "auth-config.json", R"({"clientId":"nope"})");
    write_text(folder / "microsoft-login-working.json", "earlier");
    ASSERT_TRUE(auth::save_account(platform::real_files(), kSteve));
    EXPECT_EQ(read_text(folder / "account.json"), *auth::write_account_json(kSteve));
    EXPECT_EQ(read_text(folder / "microsoft-login-working.json"), "earlier");
}

TEST(SaveAccount, FailuresLeaveNoTemporaryFileAndTheOldRecord)
{
    const struct {
        fakes::Op op;
        const char* text;
    } cases[] = {
        {fakes::Op::create_temp_file, "Profil konnte nicht vorbereitet werden."},
        {fakes::Op::write, "Profil konnte nicht gespeichert werden."},
        {fakes::Op::sync, "Profil konnte nicht gespeichert werden."},
        {fakes::Op::rename, "Profil konnte nicht übernommen werden."},
    };
    for (const auto& c : cases) {
        fakes::TempHome home;
        const auto folder = home.data_folder();
        write_text(folder / "account.json", "old");
        fakes::FaultyFiles files;
        files.fail_nth(c.op, 1);
        auto saved = auth::save_account(files, kSteve);
        ASSERT_FALSE(saved) << c.text;
        EXPECT_EQ(saved.error().message, c.text);
        EXPECT_EQ(read_text(folder / "account.json"), "old");
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"account.json"}) << c.text;
    }
}

TEST(SaveAccount, AFolderInTheWayStaysAndALinkIsRefusedFirst)
{
    fakes::TempHome home;
    const auto folder = home.data_folder();
    fs::create_directories(folder / "account.json");
    write_text(folder / "account.json" / "inside", "x");
    auto saved = auth::save_account(platform::real_files(), kSteve);
    EXPECT_EQ(saved.error().message, "Profil konnte nicht übernommen werden.");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"account.json"});
    EXPECT_TRUE(fs::is_directory(folder / "account.json"));

    fs::remove_all(folder / "account.json");
    write_text(home.root() / "elsewhere", "theirs");
    fs::create_symlink(home.root() / "elsewhere", folder / "account.json");
    fakes::FaultyFiles files;
    saved = auth::save_account(files, kSteve);
    EXPECT_EQ(saved.error().message, core::kLinkInPath);
    EXPECT_EQ(files.calls(fakes::Op::create_temp_file), 0);
    EXPECT_EQ(read_text(home.root() / "elsewhere"), "theirs");
}

TEST(StoredCredential, CompactWithTheTwoMembersInOrder)
{
    EXPECT_EQ(auth::write_stored_credential("5b9d2c71-3e48-4f06-a1d7-8c2e9f4b6a30", "M.C1\"x"),
              R"({"clientId":"5b9d2c71-3e48-4f06-a1d7-8c2e9f4b6a30","refreshToken":"M.C1\"x"})");
}

}  // namespace
