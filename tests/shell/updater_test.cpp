#include "shell/minisign.hpp"
#include "shell/updater.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
namespace msg = shell::update_msg;

shell::SemanticVersion version(const char* text) { return shell::parse_semantic_version(text).value(); }

std::string base64(std::string_view bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(UpdaterVersions, PrecedenceOfSemanticVersions)
{
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"0.4.4", "0.4.4", 0},         {"0.4.5", "0.4.4", 1},         {"0.10.0", "0.9.9", 1},
        {"1.0.0", "0.99.99", 1},       {"0.4.5-beta.1", "0.4.5", -1}, {"0.4.5-beta.2", "0.4.5-beta.10", -1},
        {"0.4.5-alpha", "0.4.5-1", 1}, {"0.4.5-a.b", "0.4.5-a", 1},   {"0.4.4+build.7", "0.4.4", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::compare_versions(version(c.a), version(c.b)), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(shell::compare_versions(version(c.b), version(c.a)), -c.order) << c.b << " vs " << c.a;
    }
}

std::string manifest(const std::string& version, const std::string& entry)
{
    return R"({"version":")" + version + R"(","notes":"Neu","pub_date":"2026-12-01T00:00:00Z","platforms":{")" +
           shell::platform_key() + R"(":)" + entry + "}}";
}

const std::string kSignatureFile = "untrusted comment: x\nRUQ\ntrusted comment: version:0.4.5\nAAAA\n";

TEST(UpdaterManifest, NewerReleaseForThisSystem)
{
    const auto body = manifest("0.4.5",
                               R"({"url":"https://example.test/kest-client","signature":")" + base64(kSignatureFile) + R"("})");
    auto release = shell::read_manifest(body, version("0.4.4"));
    ASSERT_TRUE(release) << release.error().message;
    ASSERT_TRUE(*release);
    EXPECT_EQ((*release)->version, "0.4.5");
    EXPECT_EQ((*release)->notes, "Neu");
    EXPECT_EQ((*release)->date, "2026-12-01T00:00:00Z");
    EXPECT_EQ((*release)->url, "https://example.test/kest-client");
    EXPECT_EQ((*release)->signature, kSignatureFile);
}

TEST(UpdaterManifest, SameOrOlderVersionIsNoUpdate)
{
    // running 0.4.5-rc.1; the entry is not even read
    for (const char* offered : {"0.4.5-rc.1", "0.4.5-beta", "0.4.4", "0.3.9"}) {
        auto release = shell::read_manifest(manifest(offered, "7"), version("0.4.5-rc.1"));
        ASSERT_TRUE(release) << offered;
        EXPECT_FALSE(*release) << offered;
    }
}

TEST(UpdaterManifest, RefusesWhatItCannotUse)
{
    const std::string sig = base64(kSignatureFile);
    const struct {
        const char* name;
        std::string body;
        const char* error;
    } cases[] = {
        {"not JSON", "<html>", msg::kManifestInvalid},
        {"a list", "[]", msg::kManifestInvalid},
        {"no version", R"({"platforms":{}})", msg::kManifestInvalid},
        {"a version that is no semantic version", manifest("v0.4.5", "{}"), msg::kManifestInvalid},
        {"a numeric version", R"({"version":5,"platforms":{}})", msg::kManifestInvalid},
        {"no platforms", R"({"version":"0.4.5"})", msg::kManifestInvalid},
        {"no package for this system", R"({"version":"0.4.5","platforms":{"windows-x86_64":{}}})", msg::kNoPackage},
        {"a plain-HTTP package", manifest("0.4.5", R"({"url":"http://example.test/k","signature":")" + sig + R"("})"),
         msg::kManifestInvalid},
        {"a package address with a user",
         manifest("0.4.5", R"({"url":"https://u:p@example.test/k","signature":")" + sig + R"("})"), msg::kManifestInvalid},
        {"no signature", manifest("0.4.5", R"({"url":"https://example.test/k"})"), msg::kManifestInvalid},
        {"a signature that is not base64", manifest("0.4.5", R"({"url":"https://example.test/k","signature":"%%"})"),
         msg::kManifestInvalid},
        {"an oversized signature",
         manifest("0.4.5", R"({"url":"https://example.test/k","signature":")" + std::string(5000, 'A') + R"("})"),
         msg::kManifestInvalid},
    };
    for (const auto& c : cases) {
        auto release = shell::read_manifest(c.body, version("0.4.4"));
        ASSERT_FALSE(release) << c.name;
        EXPECT_EQ(release.error().message, c.error) << c.name;
    }
}

TEST(UpdaterSignature, SignedVersionField)
{
    const struct {
        const char* comment;
        std::optional<std::string> version;
    } cases[] = {
        {"version:0.4.5", "0.4.5"},
        {"timestamp:1765843200\tfile:kest-client\tversion:0.4.5", "0.4.5"},
        {"file:kest-client version:1.0.0-rc.1 hashed", "1.0.0-rc.1"},
        {"timestamp:1765843200\tfile:kest-client\thashed", std::nullopt},
        {"version:", std::nullopt},
        {"version:0.4.5 version:0.4.6", std::nullopt},
        {"myversion:0.4.5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::minisign::signed_version(c.comment), c.version) << c.comment;
}

// Keys and signatures made by the minisign program at test time.
class MinisignFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() /
                ("kest-minisign-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        make_key("a");
        make_key("b");
        std::ofstream(m_dir / "package", std::ios::binary) << std::string(300000, 'k') << "end";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void make_key(const std::string& name)
    {
        run("minisign -G -W -f -p " + (m_dir / (name + ".pub")).string() + " -s " + (m_dir / (name + ".key")).string());
    }
    // The signature file of `file` made with key `name` and the trusted comment.
    std::string sign(const std::string& name, const std::string& comment, const std::string& file = "package")
    {
        const auto out = m_dir / (file + "." + name + ".minisig");
        run("minisign -S -s " + (m_dir / (name + ".key")).string() + " -m " + (m_dir / file).string() + " -x " + out.string() +
            " -t '" + comment + "'");
        return read_text(out);
    }
    shell::minisign::PublicKey key(const std::string& name)
    {
        return *shell::minisign::parse_public_key(read_text(m_dir / (name + ".pub")));
    }
    std::array<std::uint8_t, 64> hash_of(const std::string& bytes)
    {
        shell::minisign::FileHash hash;
        // in two parts, as a download arrives
        hash.update(std::string_view(bytes).substr(0, 1000));
        hash.update(std::string_view(bytes).substr(1000));
        return hash.finish();
    }
    static void run(const std::string& command)
    {
        ASSERT_EQ(std::system((command + " </dev/null >/dev/null 2>&1").c_str()), 0) << command;
    }

    fs::path m_dir;
};

TEST_F(MinisignFiles, GoodSignatureVerifies)
{
    const auto signature = *shell::minisign::parse_signature(sign("a", "version:0.4.5"));
    const auto a = key("a");
    EXPECT_EQ(signature.trusted_comment, "version:0.4.5");
    EXPECT_TRUE(shell::minisign::trusted_comment_verifies(a, signature));
    EXPECT_TRUE(shell::minisign::file_signature_verifies(a, signature, hash_of(read_text(m_dir / "package"))));
}

TEST_F(MinisignFiles, ChangedFileCommentOrKeyFails)
{
    const auto a = key("a");
    const auto b = key("b");
    auto signature = *shell::minisign::parse_signature(sign("a", "version:0.4.5"));
    auto changed = read_text(m_dir / "package");
    changed.back() = 'E';
    EXPECT_FALSE(shell::minisign::file_signature_verifies(a, signature, hash_of(changed)));
    EXPECT_FALSE(shell::minisign::file_signature_verifies(b, signature, hash_of(read_text(m_dir / "package"))));
    EXPECT_FALSE(shell::minisign::trusted_comment_verifies(b, signature));
    EXPECT_NE(signature.key_id, b.key_id);
    signature.trusted_comment = "version:0.4.6";
    EXPECT_FALSE(shell::minisign::trusted_comment_verifies(a, signature));
}

TEST_F(MinisignFiles, MalformedFilesAreRefused)
{
    const std::string good = sign("a", "version:0.4.5");
    const std::string legacy_form = [&] {
        // "Ed": a signature over the file itself, which this updater does not take
        std::string text = good;
        text[text.find('\n') + 2] = 'W';
        return text;
    }();
    const std::string cases[] = {
        "",
        good.substr(0, good.rfind("trusted comment:")),
        "untrusted comment: x\n" + good.substr(good.find('\n') + 1, 20) + "\n" + good.substr(good.find("trusted comment:")),
        legacy_form,
        good + "extra line\n",
    };
    for (const auto& text : cases)
        EXPECT_FALSE(shell::minisign::parse_signature(text)) << text;
    EXPECT_FALSE(shell::minisign::parse_public_key(good));
    EXPECT_FALSE(shell::minisign::parse_public_key("untrusted comment: x\nRWQ\n"));
}

}  // namespace
