#include "content/paths.hpp"
#include "core/ascii.hpp"

#include <gtest/gtest.h>

namespace {

constexpr const char* kPass = "";
constexpr const char* kInvalid = "Ungültiger Dateipfad.";
constexpr const char* kUnsafe = "Unsicherer Dateipfad im Modpack.";
constexpr const char* kNotContent = "Nur Mods, Shader und Ressourcenpakete werden synchronisiert.";

std::string repeat(std::string_view part, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += part;
    return text;
}

struct Case {
    std::string name;
    std::string path;
    const char* modpack;  // kPass or the text
    const char* content;
};

std::vector<Case> cases()
{
    return {
        {"empty", "", kInvalid, kInvalid},
        {"239 bytes", "mods/" + repeat("a", 230) + ".jar", kPass, kPass},
        {"240 bytes", "mods/" + repeat("a", 231) + ".jar", kInvalid, kInvalid},
        {"120 two-byte letters (240 bytes)", repeat("ä", 120), kInvalid, kInvalid},
        {"116 two-byte letters among 239 bytes", "mods/" + repeat("ä", 116) + "aa", kPass, kPass},
        {"drive letter", "C:/x", kInvalid, kInvalid},
        {"drive letter before a segment fault", "C:/../x", kInvalid, kInvalid},
        {"backslash", "mods\\x.jar", kInvalid, kInvalid},
        {"NUL", std::string("mods/a\0.jar", 11), kInvalid, kInvalid},
        {"leading separator", "/mods/a.jar", kUnsafe, kUnsafe},
        {"doubled separator", "mods//a.jar", kUnsafe, kUnsafe},
        {"trailing separator", "mods/", kUnsafe, kUnsafe},
        {"current folder", "./a", kUnsafe, kUnsafe},
        {"parent folder", "mods/../a", kUnsafe, kUnsafe},
        {"three dots", "a/...", kUnsafe, kUnsafe},
        {"trailing space", "mods/a.jar ", kUnsafe, kUnsafe},
        {"trailing dot", "mods/a.", kUnsafe, kUnsafe},
        {"less than", "mods/a<b.jar", kUnsafe, kUnsafe},
        {"greater than", "mods/a>b.jar", kUnsafe, kUnsafe},
        {"quote", "mods/a\"b.jar", kUnsafe, kUnsafe},
        {"bar", "mods/a|b.jar", kUnsafe, kUnsafe},
        {"question mark", "mods/a?.jar", kUnsafe, kUnsafe},
        {"star", "mods/*.jar", kUnsafe, kUnsafe},
        {"con", "con", kUnsafe, kUnsafe},
        {"Con.txt", "Con.txt", kUnsafe, kUnsafe},
        {"nul.tar.gz", "nul.tar.gz", kUnsafe, kUnsafe},
        {"lpt9.log", "lpt9.log", kUnsafe, kUnsafe},
        {"aux with extension in a folder", "mods/aux.jar", kUnsafe, kUnsafe},
        {"Lpt1 in a folder", "mods/Lpt1", kUnsafe, kUnsafe},
        {"PRN as a folder", "PRN/x.txt", kUnsafe, kUnsafe},
        {"COM0", "COM0", kPass, kNotContent},
        {"CONSOLE", "CONSOLE", kPass, kNotContent},
        {"con and a space", "con .txt", kPass, kNotContent},
        {"aux-pack", "aux-pack", kPass, kNotContent},
        {"com10 (stem of 5 bytes)", "mods/com10.jar", kPass, kPass},
        {"non-ASCII device look-alike", "mods/cön.jar", kPass, kPass},
        {"dots inside", "mods/a..b", kPass, kPass},
        {"hidden file", "mods/.hidden", kPass, kPass},
        {"leading space", "mods/ a.jar", kPass, kPass},
        {"control character", "mods/\x01.jar", kPass, kPass},
        {"options.txt", "options.txt", kPass, kNotContent},
        {"config file", "config/a.json", kPass, kNotContent},
        {"mods alone", "mods", kPass, kNotContent},
        {"folder in other case", "Mods/a.jar", kPass, kNotContent},
        {"shader pack", "shaderpacks/x.zip", kPass, kPass},
        {"resource pack", "resourcepacks/x.zip", kPass, kPass},
        {"deeper folder", "mods/sub/x.jar", kPass, kPass},
        {"no extension needed", "mods/readme", kPass, kPass},
    };
}

void expect_rule(const Result<std::string>& result, const char* expected, const std::string& path)
{
    if (*expected == '\0') {
        ASSERT_TRUE(result) << result.error().message;
        EXPECT_EQ(*result, path);  // unchanged, separators included
    } else {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, expected);
    }
}

}  // namespace

TEST(ContentPaths, TableOfCases)
{
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        expect_rule(content::validate_modpack_path(c.path), c.modpack, c.path);
        expect_rule(content::validate_content_path(c.path), c.content, c.path);
    }
}

TEST(ContentPaths, LowerCasingTouchesOnlyAsciiLetters) { EXPECT_EQ(core::ascii_lower("Mods/ÄB.JAR"), "mods/Äb.jar"); }
