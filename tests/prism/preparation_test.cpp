#include "prism/preparation.hpp"

#include "fakes/faulty_files.hpp"
#include "fakes/folder_snapshot.hpp"
#include "prism/config_files.hpp"
#include "prism/game_mods.hpp"
#include "prism/manifest.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using fakes::Snapshot;
using nlohmann::json;

constexpr const char* kId = "67e55044-10b1-426f-9247-bb680e5fe0c8";
constexpr const char* kFolder = "instances/Kest-67e55044-10b1-426f-9247-bb680e5fe0c8";

// A content folder, a Prism root and a stored instance with one installed mod.
struct Preparation {
    fakes::ScratchFolder root;
    json instance;

    Preparation()
    {
        fs::create_directories(content());
        instance = {{"id", kId},          {"name", "Survival"}, {"version", "26.3"},
                    {"loader", "fabric"}, {"memory", 4},        {"content", json::array()}};
        add_item("mods/sodium.jar", "sodium bytes");
    }
    fs::path content() const { return root.path() / "content"; }
    fs::path prism_root() const { return root.path() / "prism"; }
    fs::path target() const { return prism_root() / kFolder; }
    fs::path game() const { return target() / "minecraft"; }

    json& add_item(const std::string& path, const std::string& bytes)
    {
        fakes::write_text(content() / path, bytes);
        instance["content"].push_back({{"enabled", true},
                                       {"type", "mod"},
                                       {"status", "installed"},
                                       {"files", {{{"path", path}, {"sha512", prism::sha512_hex(bytes)}}}}});
        return instance["content"].back();
    }
    Result<prism::PreparedInstance> prepare(platform::Files& files, const std::optional<json>& banner = std::nullopt)
    {
        return prism::prepare_prism_instance(files, content(), prism_root(), instance, banner);
    }
    Result<prism::PreparedInstance> prepare(const std::optional<json>& banner = std::nullopt)
    {
        return prepare(platform::real_files(), banner);
    }
    Snapshot prism_files() const { return fakes::snapshot(prism_root()); }
};

std::string digest(std::string_view bytes) { return prism::sha512_hex(bytes); }

const json kBanner = {{"preset", "ice"}, {"revision", "9b2f7c1e-3d4a-4e5f-8a6b-1c2d3e4f5a6b"}};
const std::string kSelection = R"({"pixels":"","preset":"ice","revision":"9b2f7c1e-3d4a-4e5f-8a6b-1c2d3e4f5a6b"})";

TEST(PreparePrismInstance, FirstPreparationBuildsTheWholeInstance)
{
    Preparation p;
    auto prepared = p.prepare(kBanner);
    ASSERT_TRUE(prepared) << prepared.error().message;
    EXPECT_EQ(prepared->instance_id, std::string("Kest-") + kId);
    EXPECT_EQ(prepared->game_directory, p.game().string());
    EXPECT_EQ(
        prism::prepared_instance_record(*prepared).dump(),
        R"({"instanceId":"Kest-)" + std::string(kId) + R"(","gameDirectory":)" + json(p.game().string()).dump() +
            R"(,"message":"An Prism übergeben. Falls die Ersteinrichtung erscheint: Microsoft-Konto dort hinzufügen und diese Instanz starten. Welten und Spieleinstellungen liegen im angezeigten Prism-Spielordner."})");

    const std::string core(prism::core_mod_archive());
    const std::string fabric(prism::fabric_api_archive());
    const std::string manifest = std::string("{\n  \"owner\": \"") + kId + "\",\n  \"files\": {\n" +
                                 "    \"mods/fabric-api-0.164.0+26.3.jar\": \"" + digest(fabric) + "\",\n" +
                                 "    \"mods/kest-core-mc26.3-0.3.0-test.12.jar\": \"" + digest(core) + "\",\n" +
                                 "    \"mods/sodium.jar\": \"" + digest("sodium bytes") + "\"\n  }\n}";
    const std::string folder = kFolder;
    const Snapshot expected = {
        {"instances", "<dir>"},
        {folder, "<dir>"},
        {folder + "/instance.cfg", "[General]\nConfigVersion=1.2\nname=\"Kest \xC2\xB7 Survival\"\nOverrideMemory=true\n"
                                   "MinMemAlloc=512\nMaxMemAlloc=4096\nInstanceType=OneSix\n"},
        {folder + "/kest-managed.json", manifest},
        {folder + "/mmc-pack.json", prism::new_mmc_pack("0.19.5")},
        {folder + "/minecraft", "<dir>"},
        {folder + "/minecraft/config", "<dir>"},
        {folder + "/minecraft/config/kest-banner-selection.json", kSelection},
        {folder + "/minecraft/mods", "<dir>"},
        {folder + "/minecraft/mods/fabric-api-0.164.0+26.3.jar", fabric},
        {folder + "/minecraft/mods/kest-core-mc26.3-0.3.0-test.12.jar", core},
        {folder + "/minecraft/mods/sodium.jar", "sodium bytes"},
    };
    EXPECT_EQ(p.prism_files(), expected);
}

TEST(PreparePrismInstance, ProtectsWhatTheUserChangedInPrism)
{
    const std::string changed_before_write =
        "mods/sodium.jar wurde in Prism verändert. Bitte die Datei dort sichern oder entfernen, bevor Kest sie ersetzt.";
    const std::string changed_before_remove = "mods/sodium.jar wurde in Prism verändert. Bitte zuerst dort prüfen.";
    const struct {
        const char* name;
        std::function<void(Preparation&)> between;
        std::string message;  // empty: succeeds
        std::function<void(Preparation&)> check;
    } cases[] = {
        {"changed in Prism", [](Preparation& p) { fakes::write_text(p.game() / "mods/sodium.jar", "user's build"); },
         changed_before_write, nullptr},
        {"deleted in Prism", [](Preparation& p) { fs::remove(p.game() / "mods/sodium.jar"); }, "",
         [](Preparation& p) { EXPECT_EQ(fakes::read_text(p.game() / "mods/sodium.jar"), "sodium bytes"); }},
        {"switched off and changed",
         [](Preparation& p) {
             p.instance["content"][0]["enabled"] = false;
             fakes::write_text(p.game() / "mods/sodium.jar", "user's build");
         },
         changed_before_remove, nullptr},
        {"switched off and unchanged", [](Preparation& p) { p.instance["content"][0]["enabled"] = false; }, "",
         [](Preparation& p) {
             EXPECT_FALSE(fs::exists(p.game() / "mods/sodium.jar"));
             auto manifest = prism::parse_manifest(fakes::read_text(p.target() / "kest-managed.json"));
             ASSERT_TRUE(manifest);
             EXPECT_EQ(manifest->files.count("mods/sodium.jar"), 0u);
             EXPECT_EQ(manifest->files.size(), 2u);
         }},
        {"another owner",
         [](Preparation& p) { fakes::write_text(p.target() / "kest-managed.json", "{\"owner\":\"someone else\",\"files\":{}}"); },
         "Prism-Instanz gehört zu einem anderen Profil.", nullptr},
        {"no manifest", [](Preparation& p) { fs::remove(p.target() / "kest-managed.json"); },
         "No such file or directory (os error 2)", nullptr},
        {"empty manifest", [](Preparation& p) { fakes::write_text(p.target() / "kest-managed.json", ""); },
         "Diese Prism-Instanz wurde nicht von Kest angelegt.", nullptr},
        {"manifest above 1 MiB",
         [](Preparation& p) { fakes::write_text(p.target() / "kest-managed.json", std::string(1'048'577, ' ')); },
         "Datei überschreitet die erlaubte Größe.", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Preparation p;
        auto first = p.prepare();
        ASSERT_TRUE(first) << first.error().message;
        c.between(p);
        const Snapshot before = p.prism_files();
        auto second = p.prepare();
        if (c.message.empty()) {
            ASSERT_TRUE(second) << second.error().message;
            c.check(p);
        } else {
            ASSERT_FALSE(second);
            EXPECT_EQ(second.error().message, c.message);
            EXPECT_EQ(p.prism_files(), before);
        }
    }
}

// Prism switches a mod, a resource pack or a shader pack off by appending ".disabled" to its name.
TEST(PreparePrismInstance, LeavesWhatTheUserSwitchedOffInPrism)
{
    for (const std::string path : {"mods/sodium.jar", "resourcepacks/faithful.zip", "shaderpacks/bsl.zip"}) {
        SCOPED_TRACE(path);
        Preparation p;
        if (path != "mods/sodium.jar")
            p.add_item(path, "sodium bytes");
        ASSERT_TRUE(p.prepare());
        fs::rename(p.game() / path, p.game() / (path + ".disabled"));
        // a newer version in the launcher meanwhile: the switched-off one is still the one placed
        json& item = p.instance["content"].back();
        fakes::write_text(p.content() / path, "version 2");
        item["files"][0]["sha512"] = digest("version 2");
        const Snapshot game_before = fakes::snapshot(p.game());
        const std::string manifest_before = fakes::read_text(p.target() / "kest-managed.json");

        auto switched_off = p.prepare();
        ASSERT_TRUE(switched_off) << switched_off.error().message;
        EXPECT_EQ(fakes::snapshot(p.game()), game_before);
        EXPECT_EQ(fakes::read_text(p.target() / "kest-managed.json"), manifest_before);

        // switched on again in Prism: the launcher's own earlier file, replaced without a conflict
        fs::rename(p.game() / (path + ".disabled"), p.game() / path);
        auto switched_on = p.prepare();
        ASSERT_TRUE(switched_on) << switched_on.error().message;
        EXPECT_EQ(fakes::read_text(p.game() / path), "version 2");
        EXPECT_FALSE(fs::exists(p.game() / (path + ".disabled")));
    }
}

// A commit killed half-way in the launcher's content folder, or in the Prism instance, is rolled
// back first: otherwise the wrong checksum, or a file changed "in Prism", would stop the preparation.
TEST(PreparePrismInstance, RollsBackAnInterruptedCommitFirst)
{
    const struct {
        const char* name;
        std::function<fs::path(Preparation&)> folder;
        const char* path;
    } cases[] = {
        {"in the content folder", [](Preparation& p) { return p.content(); }, "mods/sodium.jar"},
        {"in the Prism instance", [](Preparation& p) { return p.target(); }, "minecraft/mods/sodium.jar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Preparation p;
        ASSERT_TRUE(p.prepare());
        const fs::path folder = c.folder(p);
        fakes::write_text(folder / c.path, "half-way bytes");
        fakes::write_text(folder / ".tmpKILLED/7", "sodium bytes");
        fakes::write_text(folder / ".tmpKILLED/journal", std::string(R"({"steps":[{"backup":"7","path":")") + c.path + R"("}]})");

        auto prepared = p.prepare();
        ASSERT_TRUE(prepared) << prepared.error().message;
        EXPECT_EQ(fakes::read_text(folder / c.path), "sodium bytes");
        EXPECT_EQ(fakes::read_text(p.game() / "mods/sodium.jar"), "sodium bytes");
        EXPECT_FALSE(fs::exists(folder / ".tmpKILLED"));
    }
}

TEST(PreparePrismInstance, RefusesBadRecordsBeforeCreatingAnything)
{
    const std::string version_gate =
        "Der private Prism-Test unterstützt zunächst Minecraft 26.3 mit Fabric. Bitte dafür eine passende Instanz anlegen.";
    const struct {
        const char* name;
        std::function<void(Preparation&)> change;
        std::string message;
    } cases[] = {
        {"id missing", [](Preparation& p) { p.instance.erase("id"); }, "Instanz-ID fehlt."},
        {"id not a UUID", [](Preparation& p) { p.instance["id"] = "abc"; }, "Ungültige Instanz-ID."},
        {"version 26.3.0", [](Preparation& p) { p.instance["version"] = "26.3.0"; }, version_gate},
        {"loader Fabric", [](Preparation& p) { p.instance["loader"] = "Fabric"; }, version_gate},
        {"loader forge", [](Preparation& p) { p.instance["loader"] = "forge"; }, version_gate},
        {"memory 1", [](Preparation& p) { p.instance["memory"] = 1; }, "Ungültige RAM-Zuweisung."},
        {"memory 33", [](Preparation& p) { p.instance["memory"] = 33; }, "Ungültige RAM-Zuweisung."},
        {"memory 4.0", [](Preparation& p) { p.instance["memory"] = 4.0; }, "Ungültige RAM-Zuweisung."},
        {"memory -4", [](Preparation& p) { p.instance["memory"] = -4; }, "Ungültige RAM-Zuweisung."},
        {"memory \"4\"", [](Preparation& p) { p.instance["memory"] = "4"; }, "Ungültige RAM-Zuweisung."},
        {"loader version of 65 bytes", [](Preparation& p) { p.instance["loaderVersion"] = std::string(65, '1'); },
         "Ungültige Fabric-Version."},
        {"loader version with a plus", [](Preparation& p) { p.instance["loaderVersion"] = "0.19.5+build"; },
         "Ungültige Fabric-Version."},
        {"name of 193 bytes", [](Preparation& p) { p.instance["name"] = std::string(193, 'n'); }, "Ungültiger Instanzname."},
        {"name with a tab", [](Preparation& p) { p.instance["name"] = "a\tb"; }, "Ungültiger Instanzname."},
        {"name with U+0085", [](Preparation& p) { p.instance["name"] = "a\xC2\x85"; }, "Ungültiger Instanzname."},
        {"empty name", [](Preparation& p) { p.instance["name"] = ""; }, "Ungültiger Instanzname."},
        {"content missing", [](Preparation& p) { p.instance.erase("content"); }, "Instanzinhalte fehlen."},
        {"item not installed", [](Preparation& p) { p.instance["content"][0]["status"] = "queued"; },
         "Bitte zuerst alle aktiven Inhalte herunterladen."},
        {"duplicate path in another case", [](Preparation& p) { p.add_item("mods/Sodium.jar", "other"); },
         "Doppelter Dateipfad in der Instanz."},
        {"private mod",
         [](Preparation& p) {
             p.instance["content"].push_back({{"status", "installed"}, {"files", {{{"path", "mods/Kest-Core-extra.jar"}}}}});
         },
         "Die private Kest-Mod wird automatisch eingebunden. Bitte die zusätzlich importierte Kest-Core-Datei aus dieser Instanz entfernen."},
        {"wrong checksum", [](Preparation& p) { p.instance["content"][0]["files"][0]["sha512"] = std::string(128, '0'); },
         "Eine Instanzdatei hat eine falsche Prüfsumme. Bitte erneut installieren."},
        {"content file missing", [](Preparation& p) { fs::remove(p.content() / "mods/sodium.jar"); },
         "No such file or directory (os error 2)"},
        {"path outside the content folders", [](Preparation& p) { p.add_item("saves/x.dat", "x"); },
         "Nur Mods, Shader und Ressourcenpakete werden synchronisiert."},
        {"bad banner", [](Preparation&) {}, "Unbekanntes Banner-Motiv."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Preparation p;
        c.change(p);
        const bool bad_banner = std::string(c.name) == "bad banner";
        auto prepared = p.prepare(bad_banner ? std::optional<json>(json{{"preset", "Ice"}}) : std::nullopt);
        ASSERT_FALSE(prepared);
        EXPECT_EQ(prepared.error().message, c.message);
        const Snapshot left = p.prism_files();
        EXPECT_TRUE(left.empty() || left == (Snapshot{{"instances", "<dir>"}})) << left.size();
    }
}

TEST(PreparePrismInstance, AcceptsTheEdgesOfTheRules)
{
    const struct {
        const char* name;
        std::function<void(Preparation&)> change;
        const char* loader_version;
    } cases[] = {
        {"memory 2", [](Preparation& p) { p.instance["memory"] = 2; }, "0.19.5"},
        {"memory 32", [](Preparation& p) { p.instance["memory"] = 32; }, "0.19.5"},
        {"name of 192 bytes", [](Preparation& p) { p.instance["name"] = std::string(192, 'n'); }, "0.19.5"},
        {"name of 96 two-byte characters",
         [](Preparation& p) {
             std::string name;
             for (int i = 0; i < 96; ++i)
                 name += "\xC3\xA4";
             p.instance["name"] = name;
         },
         "0.19.5"},
        {"name with U+00A0",
         [](Preparation& p) {
             p.instance["name"] = "a\xC2\xA0"
                                  "b";
         },
         "0.19.5"},
        {"loader version null", [](Preparation& p) { p.instance["loaderVersion"] = nullptr; }, "0.19.5"},
        {"loader version a number", [](Preparation& p) { p.instance["loaderVersion"] = 16; }, "0.19.5"},
        {"loader version empty", [](Preparation& p) { p.instance["loaderVersion"] = ""; }, "0.19.5"},
        {"loader version of 64 bytes", [](Preparation& p) { p.instance["loaderVersion"] = "0.16.14-" + std::string(56, 'a'); },
         nullptr},
        {"item switched off whatever its status",
         [](Preparation& p) {
             p.instance["content"].push_back({{"enabled", false}, {"status", "failed"}});
         },
         "0.19.5"},
        {"modpack item whatever its status",
         [](Preparation& p) {
             p.instance["content"].push_back({{"type", "modpack"}, {"status", "failed"}});
         },
         "0.19.5"},
        {"upper-case checksum",
         [](Preparation& p) {
             std::string upper = prism::sha512_hex("sodium bytes");
             for (char& ch : upper)
                 ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
             p.instance["content"][0]["files"][0]["sha512"] = upper;
         },
         "0.19.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Preparation p;
        c.change(p);
        auto prepared = p.prepare();
        ASSERT_TRUE(prepared) << prepared.error().message;
        const std::string loader = c.loader_version ? c.loader_version : p.instance["loaderVersion"].get<std::string>();
        EXPECT_EQ(fakes::read_text(p.target() / "mmc-pack.json"), prism::new_mmc_pack(loader));
    }
}

TEST(PreparePrismInstance, ContentWithItsOwnFabricApiReplacesTheEmbeddedCopy)
{
    Preparation p;
    ASSERT_TRUE(p.prepare());
    EXPECT_TRUE(fs::exists(p.game() / prism::kFabricApiPath));
    p.add_item("mods/Fabric-API-0.1.jar", "own api");
    auto prepared = p.prepare();
    ASSERT_TRUE(prepared) << prepared.error().message;
    EXPECT_FALSE(fs::exists(p.game() / prism::kFabricApiPath));
    EXPECT_EQ(fakes::read_text(p.game() / "mods/Fabric-API-0.1.jar"), "own api");
    EXPECT_TRUE(fs::exists(p.game() / prism::kCoreModPath));
}

TEST(PreparePrismInstance, BannerBeatsAModpackFileAtItsPath)
{
    Preparation p;
    fakes::write_text(p.content() / "config/kest-banner-selection.json", "from the modpack");
    fakes::write_text(p.content() / "config/other.json", "pack setting");
    p.instance["overrides"] = {{{"path", "config/kest-banner-selection.json"}}, {{"path", "config/other.json"}}};
    ASSERT_TRUE(p.prepare(kBanner));
    EXPECT_EQ(fakes::read_text(p.game() / "config/kest-banner-selection.json"), kSelection);
    EXPECT_EQ(fakes::read_text(p.game() / "config/other.json"), "pack setting");
}

TEST(PreparePrismInstance, BracedIdGetsTheLowerCaseFolderAndKeepsItsTextAsOwner)
{
    Preparation p;
    p.instance["id"] = "{67E55044-10B1-426F-9247-BB680E5FE0C8}";
    auto prepared = p.prepare();
    ASSERT_TRUE(prepared) << prepared.error().message;
    EXPECT_EQ(prepared->instance_id, std::string("Kest-") + kId);
    auto manifest = prism::parse_manifest(fakes::read_text(p.target() / "kest-managed.json"));
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->owner, "{67E55044-10B1-426F-9247-BB680E5FE0C8}");
    EXPECT_TRUE(p.prepare());
}

TEST(PreparePrismInstance, FailureWhileBuildingANewInstanceLeavesNoFolder)
{
    const struct {
        const char* name;
        fakes::Op op;
        int nth;
    } cases[] = {
        {"commit of the files", fakes::Op::rename, 3},
        // the first is the journal's
        {"rename of the staging folder", fakes::Op::rename_no_replace, 2},
        {"staging of a file", fakes::Op::write, 2},
        // five files in the staging folder, then "instance.cfg" under the instance's name
        {"commit of instance.cfg", fakes::Op::rename, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Preparation p;
        fakes::FaultyFiles files;
        files.fail_nth(c.op, c.nth);
        std::vector<fs::path> renamed;
        files.set_hook([&](fakes::Op op, const fs::path& to) {
            if (op == c.op && files.calls(op) == c.nth)
                renamed.push_back(to);
        });
        auto prepared = p.prepare(files);
        ASSERT_FALSE(prepared);
        EXPECT_EQ(prepared.error().message, "Injected failure (os error 5)");
        EXPECT_EQ(p.prism_files(), (Snapshot{{"instances", "<dir>"}}));
        ASSERT_EQ(renamed.size(), 1u);
        if (c.op == fakes::Op::rename_no_replace) {
            EXPECT_EQ(renamed[0], p.target());
        }
        if (c.nth == 6) {
            EXPECT_EQ(renamed[0], p.target() / "instance.cfg");
        }
    }
}

}  // namespace

// The kernel's NFS client refuses every rename flag: a first preparation still places its new
// instance, and never over a folder that appears at its name meanwhile.
TEST(PreparePrismInstance, AFirstPreparationWorksWhereRenamesThatNeverReplaceAreRefused)
{
    Preparation reference;
    ASSERT_TRUE(reference.prepare());

    Preparation p;
    fakes::FaultyFiles files;
    files.refuse_no_replace();
    auto prepared = p.prepare(files);
    ASSERT_TRUE(prepared) << prepared.error().message;
    EXPECT_EQ(p.prism_files(), reference.prism_files());

    Preparation raced;
    fakes::FaultyFiles racing;
    racing.refuse_no_replace();
    racing.set_hook([&](fakes::Op op, const fs::path& to) {
        if (op == fakes::Op::rename_no_replace && to == raced.target())
            fs::create_directory(to);
    });
    auto refused = raced.prepare(racing);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "File exists (os error 17)");
    EXPECT_EQ(raced.prism_files(), (Snapshot{{"instances", "<dir>"}, {kFolder, "<dir>"}}));
}
