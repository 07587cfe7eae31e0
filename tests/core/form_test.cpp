#include "core/base64.hpp"
#include "core/form.hpp"
#include "core/utf8.hpp"
#include "core/uuid.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(FormEncode, KeepsTheUnreservedFourAndEncodesTheRestInUpperCase)
{
    const struct {
        std::string value;
        std::string encoded;
    } cases[] = {
        {"XboxLive.signin offline_access", "XboxLive.signin+offline_access"},
        {"*-._~", "*-._%7E"},
        {"http://localhost:4711/callback", "http%3A%2F%2Flocalhost%3A4711%2Fcallback"},
        {"a+b=c&d", "a%2Bb%3Dc%26d"},
        {"\xC3\xA4", "%C3%A4"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::form_urlencode({{"k", c.value}}), "k=" + c.encoded) << c.value;
    EXPECT_EQ(core::form_urlencode({{"b", "2"}, {"a", "1"}}), "b=2&a=1");
}

TEST(FormDecode, ReadsPairsAsTheUrlStandardDoes)
{
    const core::FormPairs pairs = core::form_urldecode("a=1&&b=x+y%20z&c&d==e&%zz=%4&e=%FF");
    const core::FormPairs expected = {{"a", "1"}, {"b", "x y z"}, {"c", ""}, {"d", "=e"}, {"%zz", "%4"}, {"e", "\xEF\xBF\xBD"}};
    EXPECT_EQ(pairs, expected);
    EXPECT_TRUE(core::form_urldecode("").empty());
}

TEST(RandomUuid, VersionFourWithTheVariantBitsAndNoRepeats)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const auto uuid = core::random_uuid_v4();
        ASSERT_TRUE(uuid);
        const std::string text = core::hyphenated_lower(*uuid);
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        EXPECT_TRUE(seen.insert(text).second);
        const std::string simple = core::simple_lower(*uuid);
        EXPECT_EQ(simple.size(), 32u);
        EXPECT_EQ(core::parse_uuid(simple), uuid);
    }
}

TEST(Base64Encode, StandardPaddedAndUrlSafeUnpadded)
{
    const struct {
        std::string bytes, standard, url;
    } cases[] = {
        {"", "", ""}, {"f", "Zg==", "Zg"}, {"fo", "Zm8=", "Zm8"}, {"foo", "Zm9v", "Zm9v"}, {"\xFB\xFF\xBF", "+/+/", "-_-_"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::encode_base64(c.bytes), c.standard);
        EXPECT_EQ(core::encode_base64url_unpadded(c.bytes), c.url);
        EXPECT_EQ(*core::decode_base64_canonical(c.standard), c.bytes);
    }
}

TEST(Utf8, TrimsUnicodeWhiteSpaceAndCountsUtf16Units)
{
    EXPECT_EQ(core::trim_unicode_whitespace(" \t\u00A0\u3000Steve\u2003\n"), "Steve");
    EXPECT_EQ(core::trim_unicode_whitespace("\u200BSteve"), "\u200BSteve");  // zero width space is no white space
    EXPECT_EQ(core::trim_unicode_whitespace(" \u00A0 "), "");
    EXPECT_EQ(core::trim_unicode_whitespace("a b"), "a b");
    EXPECT_EQ(core::utf16_length("a\u00E4\u20AC\U0001F600"), 5u);
}

}  // namespace
