#include "prism/banner.hpp"

#include "fakes/faulty_files.hpp"
#include "fakes/folder_snapshot.hpp"
#include "fakes/temp_home.hpp"
#include "prism/manifest.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kRevision = "9b2f7c1e-3d4a-4e5f-8a6b-1c2d3e4f5a6b";

std::string pixels(std::size_t length, char fill = 'A') { return std::string(length, fill); }

TEST(EncodeBannerSelection, ChecksInOrderAndWritesCompactJson)
{
    const struct {
        const char* name;
        json banner;
        std::string result;  // the bytes, or the failure text
    } cases[] = {
        {"ice",
         {{"preset", "ice"}, {"revision", kRevision}},
         R"({"pixels":"","preset":"ice","revision":"9b2f7c1e-3d4a-4e5f-8a6b-1c2d3e4f5a6b"})"},
        {"none is a choice",
         {{"preset", "none"}, {"revision", kRevision}},
         R"({"pixels":"","preset":"none","revision":"9b2f7c1e-3d4a-4e5f-8a6b-1c2d3e4f5a6b"})"},
        {"pixels of another preset dropped",
         {{"preset", "kest"}, {"pixels", "abc"}, {"revision", kRevision}},
         R"({"pixels":"","preset":"kest","revision":"9b2f7c1e-3d4a-4e5f-8a6b-1c2d3e4f5a6b"})"},
        {"braced revision kept",
         {{"preset", "aurora"}, {"revision", "{9B2F7C1E-3D4A-4E5F-8A6B-1C2D3E4F5A6B}"}},
         R"({"pixels":"","preset":"aurora","revision":"{9B2F7C1E-3D4A-4E5F-8A6B-1C2D3E4F5A6B}"})"},
        {"null banner", nullptr, "Banner-Motiv fehlt."},
        {"preset a number", {{"preset", 1}}, "Banner-Motiv fehlt."},
        {"capital preset", {{"preset", "Ice"}, {"revision", kRevision}}, "Unbekanntes Banner-Motiv."},
        {"custom one short",
         {{"preset", "custom"}, {"pixels", pixels(655'359)}, {"revision", kRevision}},
         "Ungültige Banner-Bildpunkte."},
        {"custom one long",
         {{"preset", "custom"}, {"pixels", pixels(655'361)}, {"revision", kRevision}},
         "Ungültige Banner-Bildpunkte."},
        {"custom with padding",
         {{"preset", "custom"}, {"pixels", pixels(655'359) + "="}, {"revision", kRevision}},
         "Ungültige Banner-Bildpunkte."},
        {"custom with a hyphen",
         {{"preset", "custom"}, {"pixels", "-" + pixels(655'359)}, {"revision", kRevision}},
         "Ungültige Banner-Bildpunkte."},
        {"bad pixels before a missing revision", {{"preset", "custom"}}, "Ungültige Banner-Bildpunkte."},
        {"revision missing", {{"preset", "sunset"}}, "Banner-Version fehlt."},
        {"revision not a UUID", {{"preset", "sunset"}, {"revision", "r1"}}, "Ungültige Banner-Version."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto encoded = prism::encode_banner_selection(c.banner);
        EXPECT_EQ(encoded ? *encoded : encoded.error().message, c.result);
    }
    auto custom = prism::encode_banner_selection(
        {{"preset", "custom"}, {"pixels", pixels(655'360, '/')}, {"revision", kRevision}});
    ASSERT_TRUE(custom);
    EXPECT_EQ(*custom, R"({"pixels":")" + pixels(655'360, '/') +
                           R"(","preset":"custom","revision":"9b2f7c1e-3d4a-4e5f-8a6b-1c2d3e4f5a6b"})");
}

// A private roaming folder with a saved state and Prism instance folders.
struct Exchange {
    fakes::TempHome home;
    fs::path instances() const { return home.data_folder() / "prism" / "instances"; }
    fs::path shared() const { return home.roaming() / "KestClient"; }
    void save_banner(const json& banner) const
    {
        fakes::write_text(home.data_folder() / "state.json",
                          json{{"schemaVersion", 1}, {"settings", {{"banner", banner}}}}.dump());
    }
    fs::path managed(const std::string& folder, const std::string& owner) const
    {
        fakes::write_text(instances() / folder / "kest-managed.json", prism::write_manifest_json({owner, {}}));
        return instances() / folder;
    }
};

const std::string kUuid = "67e55044-10b1-426f-9247-bb680e5fe0c8";
const std::string kSelection = R"({"pixels":"","preset":"ice","revision":"9b2f7c1e-3d4a-4e5f-8a6b-1c2d3e4f5a6b"})";
const json kBanner = {{"preset", "ice"}, {"revision", kRevision}};

TEST(PublishBannerSelection, WritesTheSharedFileAndEveryManagedInstance)
{
    Exchange x;
    fs::create_directories(x.home.data_folder());
    x.save_banner(kBanner);
    const fs::path plain = x.managed("Kest-" + kUuid, kUuid);
    // stored IDs in braced or simple upper-case form get lower-case hyphenated folders
    const fs::path braced = x.managed("Kest-11111111-2222-4333-8444-555555555555", "{11111111-2222-4333-8444-555555555555}");
    const fs::path upper = x.managed("Kest-aaaaaaaa-2222-4333-8444-555555555555", "AAAAAAAA222243338444555555555555");
    fs::create_directories(x.instances() / "Kest-abc");
    fs::create_directories(x.instances() / "Other");
    fakes::write_text(x.instances() / "Kest-x.txt", "not a folder");

    ASSERT_TRUE(prism::publish_banner_selection(platform::real_files()));
    EXPECT_EQ(fakes::read_text(x.shared() / "banner-selection.json"), kSelection);
    EXPECT_EQ(fakes::read_text(plain / "minecraft/config/kest-banner-selection.json"), kSelection);
    EXPECT_EQ(fakes::read_text(braced / "minecraft/config/kest-banner-selection.json"), kSelection);
    EXPECT_FALSE(fs::exists(x.instances() / "Kest-abc" / "minecraft"));
    EXPECT_FALSE(fs::exists(x.instances() / "Other" / "minecraft"));
    EXPECT_EQ(fakes::read_text(x.instances() / "Kest-x.txt"), "not a folder");
    EXPECT_EQ(fakes::read_text(upper / "minecraft/config/kest-banner-selection.json"), kSelection);
}

TEST(PublishBannerSelection, FailsOnForeignOrLinkedFolders)
{
    const struct {
        const char* name;
        std::function<void(Exchange&)> arrange;
        std::string message;
    } cases[] = {
        {"owner of another instance", [](Exchange& x) { x.managed("Kest-" + kUuid, "11111111-2222-4333-8444-555555555555"); },
         "Unbekannte Prism-Instanz."},
        {"owner text that is no UUID", [](Exchange& x) { x.managed("Kest-" + kUuid, "someone"); }, "Unbekannte Prism-Instanz."},
        {"linked folder",
         [](Exchange& x) {
             const fs::path real = x.managed("real", kUuid);
             fs::create_directory_symlink(real, x.instances() / ("Kest-" + kUuid));
         },
         "Verknüpfungen innerhalb des Instanzpfads werden nicht unterstützt."},
        {"linked manifest",
         [](Exchange& x) {
             const fs::path real = x.managed("real", kUuid);
             fs::create_directories(x.instances() / ("Kest-" + kUuid));
             fs::create_symlink(real / "kest-managed.json", x.instances() / ("Kest-" + kUuid) / "kest-managed.json");
         },
         "Verknüpfungen innerhalb des Instanzpfads werden nicht unterstützt."},
        {"broken manifest", [](Exchange& x) { fakes::write_text(x.instances() / ("Kest-" + kUuid) / "kest-managed.json", "{}"); },
         "missing field `owner` at line 1 column 2"},
        {"no banner saved", [](Exchange& x) { x.save_banner(nullptr); }, "Banner-Motiv fehlt."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exchange x;
        fs::create_directories(x.instances());
        x.save_banner(kBanner);
        c.arrange(x);
        auto published = prism::publish_banner_selection(platform::real_files());
        ASSERT_FALSE(published);
        EXPECT_EQ(published.error().message, c.message);
        EXPECT_FALSE(fs::exists(x.instances() / ("Kest-" + kUuid) / "minecraft"));
    }
}

// The walk goes through the file-system door: a failed listing fails the exchange, and a manifest
// whose metadata cannot be read is passed over.
TEST(PublishBannerSelection, FaultsOfTheWalkReachIt)
{
    const struct {
        const char* name;
        fakes::Op op;
        bool listing;
    } cases[] = {
        {"listing", fakes::Op::list_directory, true},
        {"manifest's metadata", fakes::Op::status_followed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exchange x;
        x.save_banner(kBanner);
        const fs::path plain = x.managed("Kest-" + kUuid, kUuid);
        fakes::FaultyFiles files;
        files.fail_path(c.op, c.listing ? x.instances() : plain / "kest-managed.json", "Permission denied (os error 13)");
        auto published = prism::publish_banner_selection(files);
        if (c.listing) {
            ASSERT_FALSE(published);
            EXPECT_EQ(published.error().message, "Permission denied (os error 13)");
        } else {
            EXPECT_TRUE(published) << published.error().message;
        }
        EXPECT_EQ(fakes::read_text(x.shared() / "banner-selection.json"), kSelection);
        EXPECT_FALSE(fs::exists(plain / "minecraft"));
    }
}

TEST(PublishBannerSelection, WithoutPrismFolderWritesOnlyTheSharedFile)
{
    Exchange x;
    fs::create_directories(x.home.data_folder());
    x.save_banner(kBanner);
    ASSERT_TRUE(prism::publish_banner_selection(platform::real_files()));
    EXPECT_EQ(fakes::read_text(x.shared() / "banner-selection.json"), kSelection);
    EXPECT_FALSE(fs::exists(x.home.data_folder() / "prism"));
}

TEST(ReadBannerStatus, CopiesTheModsValues)
{
    const struct {
        const char* name;
        std::optional<std::string> file;
        std::string reply;  // or the failure text
    } cases[] = {
        {"no file", std::nullopt, R"({"phase":"pending"})"},
        {"phase only", R"({"phase":"synced"})", R"({"modVersion":null,"phase":"synced","revision":null})"},
        {"all members", R"({"revision":"r","phase":"applied","modVersion":"0.3.0"})",
         R"({"modVersion":"0.3.0","phase":"applied","revision":"r"})"},
        {"numbers and objects", R"({"phase":{"a":1},"revision":7})", R"({"modVersion":null,"phase":{"a":1},"revision":7})"},
        {"not an object", "[1]", R"({"modVersion":null,"phase":null,"revision":null})"},
        {"partly written", R"({"phase":"syn)", "EOF while parsing a string at line 1 column 13"},
        {"4,096 bytes", R"({"phase":"synced"})" + std::string(4096 - 18, ' '),
         R"({"modVersion":null,"phase":"synced","revision":null})"},
        {"4,097 bytes", R"({"phase":"synced"})" + std::string(4097 - 18, ' '), "Datei überschreitet die erlaubte Größe."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exchange x;
        if (c.file)
            fakes::write_text(x.shared() / "banner-status.json", *c.file);
        auto status = prism::read_banner_status(platform::real_files());
        EXPECT_EQ(status ? status->dump() : status.error().message, c.reply);
        EXPECT_TRUE(fs::is_directory(x.shared()));
    }
}

}  // namespace
