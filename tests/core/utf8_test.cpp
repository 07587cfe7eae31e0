#include "core/utf8.hpp"

#include <gtest/gtest.h>

TEST(Utf8, FindsTheFirstBadSequence)
{
    const struct {
        std::string_view bytes;
        const char* text;  // nullptr: valid
    } cases[] = {
        {"plain ascii, long enough for the word loop", nullptr},
        {"\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf", nullptr},
        {"\xff", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"abcdefghij\x80", "invalid utf-8 sequence of 1 bytes from index 10"},
        {"ab\xc3", "incomplete utf-8 byte sequence from index 2"},
        {"\xc0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"\xc3x", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"\xe0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"\xed\xa0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"\xe2\x82", "incomplete utf-8 byte sequence from index 0"},
        {"\xe2\x82x", "invalid utf-8 sequence of 2 bytes from index 0"},
        {"\xf0\x9f\x98x", "invalid utf-8 sequence of 3 bytes from index 0"},
        {"\xf0\x9f\x98", "incomplete utf-8 byte sequence from index 0"},
        {"\xf4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"\xf5\x80\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        const auto error = core::find_utf8_error(c.bytes);
        if (!c.text) {
            EXPECT_FALSE(error);
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(core::utf8_error_text(*error), c.text);
    }
}
