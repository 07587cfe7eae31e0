#include "prism/manifest.hpp"

#include <gtest/gtest.h>

namespace {

using prism::Manifest;

TEST(ParseManifest, ReadsBothForms)
{
    const struct {
        const char* name;
        std::string text;
        Manifest expected;
    } cases[] = {
        {"files before owner", R"({"files":{"mods/a.jar":"ab"},"owner":"X"})", {"X", {{"mods/a.jar", "ab"}}}},
        {"array of owner and empty object", R"(["X",{}])", {"X", {}}},
        {"unknown member with nested value", R"({"owner":"X","extra":[{"a":null}],"files":{}})", {"X", {}}},
        {"repeated key inside files keeps the later", R"({"owner":"X","files":{"k":"1","k":"2"}})", {"X", {{"k", "2"}}}},
        {"white space around and a final line feed", " \t{\"owner\":\"X\",\"files\":{}}\n", {"X", {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto manifest = prism::parse_manifest(c.text);
        ASSERT_TRUE(manifest) << manifest.error().message;
        EXPECT_EQ(manifest->owner, c.expected.owner);
        EXPECT_EQ(manifest->files, c.expected.files);
    }
}

TEST(ParseManifest, GivesTheReadersTextsWithPlace)
{
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"empty object", "{}", "missing field `owner` at line 1 column 2"},
        {"only owner", R"({"owner":"X"})", "missing field `files` at line 1 column 13"},
        {"owner twice", R"({"owner":"X","owner":"Y"})", "duplicate field `owner` at line 1 column 20"},
        {"owner twice on the second line", "{\"owner\":\"X\",\n \"owner\" :\"Y\",\"files\":{}}",
         "duplicate field `owner` at line 2 column 9"},
        {"files twice", R"({"files":{},"owner":"X","files":{}})", "duplicate field `files` at line 1 column 31"},
        {"owner a number", R"({"owner":5,"files":{}})", "invalid type: integer `5`, expected a string at line 1 column 10"},
        {"a digest that is a number", R"({"owner":"X","files":{"k":1.5}})",
         "invalid type: floating point `1.5`, expected a string at line 1 column 29"},
        {"files an array", R"({"owner":"X","files":[]})", "invalid type: sequence, expected a map at line 1 column 21"},
        {"a string document", R"("X")", "invalid type: string \"X\", expected struct Manifest at line 1 column 3"},
        {"null", "null", "invalid type: null, expected struct Manifest at line 1 column 4"},
        {"one element", R"(["X"])", "invalid length 1, expected struct Manifest with 2 elements at line 1 column 5"},
        {"no element", "[]", "invalid length 0, expected struct Manifest with 2 elements at line 1 column 2"},
        {"three elements", R"(["X",{},1])", "trailing characters at line 1 column 9"},
        {"malformed unknown member", R"({"owner":"X","extra":[1,],"files":{}})", "trailing comma at line 1 column 25"},
        {"something after the object", R"({"owner":"X","files":{}} x)", "trailing characters at line 1 column 26"},
        {"empty text", "", "EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto manifest = prism::parse_manifest(c.text);
        ASSERT_FALSE(manifest);
        EXPECT_EQ(manifest.error().message, c.message);
    }
}

TEST(WriteManifestJson, WritesTheFixedLayout)
{
    EXPECT_EQ(prism::write_manifest_json(Manifest{"X", {}}), "{\n  \"owner\": \"X\",\n  \"files\": {}\n}");
    Manifest manifest{"a\"b\\c\x01/\x7f\xc3\xa4", {{"mods/a.jar", "11"}, {"mods/B.jar", "22"}}};
    EXPECT_EQ(prism::write_manifest_json(manifest),
              "{\n  \"owner\": \"a\\\"b\\\\c\\u0001/\x7f\xc3\xa4\",\n  \"files\": {\n    \"mods/B.jar\": \"22\",\n"
              "    \"mods/a.jar\": \"11\"\n  }\n}");
    auto read_back = prism::parse_manifest(prism::write_manifest_json(manifest));
    ASSERT_TRUE(read_back);
    EXPECT_EQ(read_back->owner, manifest.owner);
    EXPECT_EQ(read_back->files, manifest.files);
}

TEST(Sha512, DigestAndComparison)
{
    const std::string abc =
        "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";
    EXPECT_EQ(prism::sha512_hex("abc"), abc);
    std::string upper = abc;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(prism::sha512_differs("abc", abc));
    EXPECT_FALSE(prism::sha512_differs("abc", upper));
    EXPECT_TRUE(prism::sha512_differs("abc", ""));
    EXPECT_TRUE(prism::sha512_differs("abc", abc.substr(0, 127)));
    EXPECT_TRUE(prism::sha512_differs("abc", " " + abc.substr(1)));
    EXPECT_TRUE(prism::sha512_differs("abd", abc));
}

TEST(ManifestFileHashes, KeepsKeysAndHashesBytes)
{
    const auto hashes = prism::manifest_file_hashes({{"mods/b.jar", "abc"}, {"mods/A.jar", ""}});
    ASSERT_EQ(hashes.size(), 2u);
    EXPECT_EQ(hashes.begin()->first, "mods/A.jar");
    EXPECT_EQ(hashes.at("mods/b.jar"), prism::sha512_hex("abc"));
}

}  // namespace
