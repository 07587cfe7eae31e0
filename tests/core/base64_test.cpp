#include "core/base64.hpp"

#include <gtest/gtest.h>

TEST(Base64, DecodesCanonicalText)
{
    const struct {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"", ""},
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"QUJDRA==", "ABCD"},
        {"+/+/", "\xfb\xff\xbf"},
        {"AAAA", std::string(3, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto decoded = core::decode_base64_canonical(c.text);
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(*decoded, c.bytes);
    }
}

TEST(Base64, RefusesWithTheDecodersTexts)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"QQ", "Invalid padding"},
        {"QUI", "Invalid padding"},
        {"QQ=", "Invalid padding"},
        {"AB#D", "Invalid symbol 35, offset 2."},
        {"Q", "Invalid input length: 1"},
        {"QUJDR", "Invalid input length: 5"},
        {"QUJD\n", "Invalid symbol 10, offset 4."},
        {"A#CD\n", "Invalid symbol 10, offset 4."},  // a lone trailing byte is named first
        {"QUJD QUJD", "Invalid symbol 32, offset 4."},
        {"QUJ\nQUJD", "Invalid symbol 10, offset 3."},
        {"QR==", "Invalid last symbol 82, offset 1."},
        {"QUJ=", "Invalid last symbol 74, offset 2."},
        {"Q===", "Invalid symbol 61, offset 1."},
        {"====", "Invalid symbol 61, offset 0."},
        {"QQ=A", "Invalid symbol 61, offset 2."},
        {"QQ==QUJD", "Invalid symbol 61, offset 2."},
        {"QUI=QUJD", "Invalid symbol 61, offset 3."},
        {"-_-_", "Invalid symbol 45, offset 0."},
        {"QUJDRA=", "Invalid padding"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto decoded = core::decode_base64_canonical(c.text);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().message, c.message);
    }
}
