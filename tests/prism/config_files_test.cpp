#include "prism/config_files.hpp"

#include "fakes/folder_snapshot.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(NewMmcPack, HasTheFixedEighteenLines)
{
    const std::string expected = "{\n"
                                 "  \"components\": [\n"
                                 "    {\n"
                                 "      \"important\": true,\n"
                                 "      \"uid\": \"net.minecraft\",\n"
                                 "      \"version\": \"26.3\"\n"
                                 "    },\n"
                                 "    {\n"
                                 "      \"uid\": \"net.fabricmc.intermediary\",\n"
                                 "      \"version\": \"26.3\"\n"
                                 "    },\n"
                                 "    {\n"
                                 "      \"uid\": \"net.fabricmc.fabric-loader\",\n"
                                 "      \"version\": \"0.19.5\"\n"
                                 "    }\n"
                                 "  ],\n"
                                 "  \"formatVersion\": 1\n"
                                 "}";
    EXPECT_EQ(prism::new_mmc_pack("0.19.5"), expected);
    std::string other = expected;
    other.replace(other.find("0.19.5"), 6, "0.16.14");
    EXPECT_EQ(prism::new_mmc_pack("0.16.14"), other);
}

TEST(CheckMmcPack, RefusesChangedVersions)
{
    const std::string loader = R"({"uid":"net.fabricmc.fabric-loader","version":"0.19.5")";
    const std::string game = R"({"uid":"net.minecraft","version":"26.3"})";
    const struct {
        const char* name;
        std::string text;
        std::string message;  // empty: passes
    } cases[] = {
        {"as written", prism::new_mmc_pack("0.19.5"), ""},
        {"other intermediary",
         R"({"components":[)" + game + R"(,{"uid":"net.fabricmc.intermediary","version":"1"},)" + loader + "}]}", ""},
        {"loader disabled false", R"({"components":[)" + game + "," + loader + R"(,"disabled":false}]})", ""},
        {"loader disabled", R"({"components":[)" + game + "," + loader + R"(,"disabled":true}]})",
         "Die Version wurde in Prism verändert. Bitte eine neue Kest-Instanz verwenden."},
        {"other loader version", prism::new_mmc_pack("0.18.0"),
         "Die Version wurde in Prism verändert. Bitte eine neue Kest-Instanz verwenden."},
        {"no game component", R"({"components":[)" + loader + "}]}",
         "Die Version wurde in Prism verändert. Bitte eine neue Kest-Instanz verwenden."},
        {"components not an array", R"({"components":{}})", "Ungültiges Prism-Profil."},
        {"an array document", "[]", "Ungültiges Prism-Profil."},
        {"not JSON", "{", "EOF while parsing an object at line 1 column 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::ScratchFolder work;
        fakes::write_text(work.path() / "mmc-pack.json", c.text);
        auto checked = prism::check_mmc_pack(platform::real_files(), work.path(), "0.19.5");
        if (c.message.empty())
            EXPECT_TRUE(checked) << checked.error().message;
        else
            EXPECT_EQ(checked ? std::string() : checked.error().message, c.message);
    }
}

TEST(CheckMmcPack, MissingFileGivesTheReadText)
{
    fakes::ScratchFolder work;
    auto checked = prism::check_mmc_pack(platform::real_files(), work.path(), "0.19.5");
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().message, "No such file or directory (os error 2)");
}

TEST(UpdatedInstanceCfg, KeepsPrismsLinesAndSetsFour)
{
    const std::string block = "name=\"Kest \xC2\xB7 Survival\"\nOverrideMemory=true\nMinMemAlloc=512\nMaxMemAlloc=4096\n";
    const struct {
        const char* name;
        std::string current;
        std::string expected;
    } cases[] = {
        {"default text", prism::kDefaultInstanceCfg, "[General]\nConfigVersion=1.2\n" + block + "InstanceType=OneSix\n"},
        {"CRLF, old name, another section, a Java path",
         "[General]\r\nConfigVersion=1.2\r\nname=Old\r\nJavaPath=C:/java\r\n[Other]\r\nMaxMemAlloc=1024\r\nkeep=1",
         "[General]\n" + block + "ConfigVersion=1.2\nJavaPath=C:/java\n[Other]\nkeep=1\n"},
        {"section line with spaces", "  [General]  \n", "  [General]  \nConfigVersion=1.2\n" + block},
        {"a bare name line and keys with blanks", "[General]\nname\n MinMemAlloc =1\nusername=x\n",
         "[General]\nConfigVersion=1.2\n" + block + "username=x\n"},
        {"version key only in another section", "[General]\n[Other]\nConfigVersion=1.2\n",
         "[General]\nConfigVersion=1.2\n" + block + "[Other]\nConfigVersion=1.2\n"},
        {"Unicode white space around the section and the keys",
         "\u3000[General]\u00A0\n\u2003name\u0085=Old\n\u1680ConfigVersion\u202F=1.2\nMaxMemAlloc\u2028=1\n\u200Bname=kept\n",
         "\u3000[General]\u00A0\n" + block + "\u1680ConfigVersion\u202F=1.2\n\u200Bname=kept\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = prism::updated_instance_cfg(c.current, "Survival", 4);
        ASSERT_TRUE(text) << text.error().message;
        EXPECT_EQ(*text, c.expected);
    }
}

TEST(UpdatedInstanceCfg, RefusesAFileWithoutGeneralSection)
{
    for (const std::string& current :
         {std::string(), std::string("[general]\nname=x\n"), std::string("\xEF\xBB\xBF[General]\n")}) {
        SCOPED_TRACE(current);
        auto text = prism::updated_instance_cfg(current, "x", 2);
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error().message, "Ungültige Prism-Instanzkonfiguration.");
    }
}

TEST(InstanceCfgNameLine, EscapesBackslashesThenQuotes)
{
    const struct {
        const char* name;
        const char* line;
    } cases[] = {
        {"Survival", "name=\"Kest \xC2\xB7 Survival\""},
        {"say \"hi\"", "name=\"Kest \xC2\xB7 say \\\"hi\\\"\""},
        {"a\\b", "name=\"Kest \xC2\xB7 a\\\\b\""},
        {"x\\\"y", "name=\"Kest \xC2\xB7 x\\\\\\\"y\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(prism::instance_cfg_name_line(c.name), c.line);
    }
    auto text = prism::updated_instance_cfg(prism::kDefaultInstanceCfg, "x", 32);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\nMaxMemAlloc=32768\n"), std::string::npos);
}

TEST(PlanInstanceCfg, RefusesTextThatIsNotUtf8)
{
    fakes::ScratchFolder work;
    fakes::write_text(work.path() / "instance.cfg", "[General]\nname=\xff\n");
    auto planned = prism::plan_instance_cfg(platform::real_files(), work.path(), "x", 2);
    ASSERT_FALSE(planned);
    EXPECT_EQ(planned.error().message, "invalid utf-8 sequence of 1 bytes from index 15");
}

TEST(PlanOverrideCopies, CopiesOnlyMissingConfigurationFiles)
{
    fakes::ScratchFolder content;
    fakes::ScratchFolder game;
    for (const char* path :
         {"config/a.json", "options.txt", "config/kept.json", "mods/x.jar", "Options.txt", "config/kest-banner-selection.json"})
        fakes::write_text(content.path() / path, std::string("from pack ") + path);
    fakes::write_text(game.path() / "config/kept.json", "edited in game");
    const json instance = {{"overrides",
                            {{{"path", "config/a.json"}},
                             {{"path", "options.txt"}},
                             {{"path", "config/kept.json"}},
                             {{"path", "config/missing.json"}},
                             {{"path", "mods/x.jar"}},
                             {{"path", "Options.txt"}},
                             {{"path", "cfg"}},
                             {{"path", "config/kest-banner-selection.json"}}}}};
    std::vector<prism::InstanceWrite> plan;
    auto planned = prism::plan_override_copies(platform::real_files(), instance, content.path(), game.path(),
                                               std::string("config/kest-banner-selection.json"), plan);
    ASSERT_TRUE(planned) << planned.error().message;
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].path, "minecraft/config/a.json");
    EXPECT_EQ(plan[0].content, "from pack config/a.json");
    EXPECT_EQ(plan[1].path, "minecraft/options.txt");
}

TEST(PlanOverrideCopies, RefusesALinkedSource)
{
    fakes::ScratchFolder content;
    fakes::ScratchFolder game;
    fakes::write_text(content.path() / "config/a.json", "from pack");
    fakes::write_text(content.path() / "elsewhere.json", "outside the overrides");
    fs::create_symlink(content.path() / "elsewhere.json", content.path() / "config/linked.json");
    const json instance = {{"overrides", {{{"path", "config/a.json"}}, {{"path", "config/linked.json"}}}}};
    std::vector<prism::InstanceWrite> plan;
    auto planned = prism::plan_override_copies(platform::real_files(), instance, content.path(), game.path(), std::nullopt, plan);
    ASSERT_FALSE(planned);
    EXPECT_EQ(planned.error().message, "Verknüpfungen innerhalb des Instanzpfads werden nicht unterstützt.");
}

TEST(PlanOverrideCopies, RefusesBadElements)
{
    const struct {
        const char* name;
        json overrides;
        std::string message;
    } cases[] = {
        {"path not a string", json::array({{{"path", 3}}}), "Ungültiger Override."},
        {"element not an object", json::array({"config/a.json"}), "Ungültiger Override."},
        {"climbing out", json::array({{{"path", "config/../x"}}}), "Unsicherer Dateipfad im Modpack."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::ScratchFolder folder;
        std::vector<prism::InstanceWrite> plan;
        auto planned = prism::plan_override_copies(platform::real_files(), json{{"overrides", c.overrides}}, folder.path(),
                                                   folder.path() / "minecraft", std::nullopt, plan);
        ASSERT_FALSE(planned);
        EXPECT_EQ(planned.error().message, c.message);
    }
}

}  // namespace
