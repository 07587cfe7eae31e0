#include "fakes/folder_snapshot.hpp"
#include "shell/app_context.hpp"
#include "shell/assets.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

using fakes::read_text;

std::string csp_hash(const std::string& bytes)
{
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    unsigned char encoded[64];
    const int n = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
    return "'sha256-" + std::string(reinterpret_cast<char*>(encoded), static_cast<size_t>(n)) + "'";
}

const fs::path kDist = fs::path(KEST_SOURCE_DIR) / "dist";
const std::string kPolicy = shell::content_security_policy("https://api.modrinth.com", "https://cdn.modrinth.com");

}  // namespace

TEST(AssetTable, EveryDistFileIsARowWithItsPlainBytes)
{
    const auto& table = shell::embedded_assets();
    std::set<std::string> rows;
    for (const auto& row : table.assets)
        rows.insert(std::string(row.path));
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(kDist))
        if (entry.is_regular_file())
            files.insert("/" + fs::relative(entry.path(), kDist).generic_string());
    EXPECT_EQ(rows, files);
    for (const auto& path : files) {
        SCOPED_TRACE(path);
        const auto bytes = shell::asset_bytes(table, path);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(*bytes, read_text(kDist / path.substr(1)));
    }
}

TEST(AssetTable, ScriptHashesMatchThePlainScripts)
{
    const auto& table = shell::embedded_assets();
    std::set<std::string> expected;
    for (const auto& row : table.assets) {
        const std::string path(row.path);
        if (path.size() > 3 && path.substr(path.size() - 3) == ".js")
            expected.insert(csp_hash(*shell::asset_bytes(table, path)));
    }
    ASSERT_FALSE(expected.empty());
    std::set<std::string> hashes(table.script_hashes.begin(), table.script_hashes.end());
    EXPECT_EQ(hashes, expected);
    for (const auto& hash : hashes)
        EXPECT_EQ(hash.size(), 53u);
    ASSERT_EQ(table.page_hashes.size(), 1u);
    EXPECT_EQ(table.page_hashes[0].path, "/index.html");
    EXPECT_TRUE(table.page_hashes[0].inline_script_hashes.empty());
}

TEST(AssetTable, PathsThatNameNoFileGetThePage)
{
    const auto& table = shell::embedded_assets();
    const std::string page = *shell::asset_bytes(table, "/index.html");
    for (const char* path :
         {"/", "", "/index", "/index.html", "/library", "/library/", "/assets/", "/no/such/file.js", "/?x=1"}) {
        SCOPED_TRACE(path);
        const auto served = shell::serve_asset(table, path, kPolicy);
        ASSERT_TRUE(served);
        EXPECT_EQ(served->path, "/index.html");
        EXPECT_EQ(served->body, page);
        EXPECT_EQ(served->content_type, "text/html; charset=utf-8");
    }
}

TEST(AssetTable, HtmlRepliesCarryThePolicyWithTheScriptHashes)
{
    const auto& table = shell::embedded_assets();
    const auto page = shell::serve_asset(table, "/", kPolicy);
    ASSERT_TRUE(page);
    std::string sources;
    for (const auto& hash : table.script_hashes)
        sources += " " + std::string(hash);
    EXPECT_NE(page->content_security_policy.find("script-src 'self'" + sources + "; style-src"), std::string::npos)
        << page->content_security_policy;

    for (const auto& row : table.assets) {
        const std::string path(row.path);
        if (path == "/index.html")
            continue;
        SCOPED_TRACE(path);
        const auto served = shell::serve_asset(table, path, kPolicy);
        ASSERT_TRUE(served);
        EXPECT_EQ(served->path, path);
        EXPECT_TRUE(served->content_security_policy.empty());
    }
}

TEST(AssetTable, ContentTypesFollowTheFileType)
{
    const struct {
        const char* path;
        const char* type;
    } cases[] = {
        {"/assets/index-abc.js", "text/javascript"},
        {"/assets/index-abc.css", "text/css"},
        {"/kest.svg", "image/svg+xml"},
        {"/artwork/overworld.png", "image/png"},
        {"/index.html", "text/html"},
        {"/blob.bin", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(shell::content_type_for(c.path), c.type);
    }
}

TEST(AssetTable, PageAndLogosAreAsShipped)
{
    const auto& table = shell::embedded_assets();
    const std::string page = *shell::asset_bytes(table, "/index.html");
    for (const char* needle :
         {"<html lang=\"de\">", "name=\"theme-color\" content=\"#141414\"", "Kest Client – dein persönlicher Raum für Minecraft.",
          "href=\"/kest.svg\"", "<title>Kest Client</title>", "KEST CLIENT", "Launcher wird vorbereitet …", "#080e18", "#edf4ff",
          "type=\"module\" crossorigin"}) {
        SCOPED_TRACE(needle);
        EXPECT_NE(page.find(needle), std::string::npos);
    }
    const std::string kest = *shell::asset_bytes(table, "/kest.svg");
    const std::string lumo = *shell::asset_bytes(table, "/lumo.svg");
    EXPECT_EQ(kest.substr(kest.size() - 2), "\r\n");
    EXPECT_EQ(lumo.back(), '\n');
    EXPECT_EQ(kest.substr(0, kest.size() - 2), lumo.substr(0, lumo.size() - 1));
}
