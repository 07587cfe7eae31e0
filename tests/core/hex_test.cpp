#include "core/hex.hpp"
#include "core/sha512.hpp"
#include "core/uuid.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

TEST(LowerHex, TwoDigitsForEachByte)
{
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string expected;
    } cases[] = {
        {"nothing", {}, ""},
        {"one byte", {0x0a}, "0a"},
        {"every digit", {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}, "0123456789abcdef"},
        {"both ends", {0x00, 0xff}, "00ff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::lower_hex(c.bytes), c.expected);
    }
}

TEST(LowerHex, SpellsUuidsAndDigests)
{
    const core::Uuid uuid = {0x67, 0xe5, 0x50, 0x44, 0x10, 0xb1, 0x42, 0x6f, 0x92, 0x47, 0xbb, 0x68, 0x0e, 0x5f, 0xe0, 0xc8};
    EXPECT_EQ(core::hyphenated_lower(uuid), "67e55044-10b1-426f-9247-bb680e5fe0c8");
    EXPECT_EQ(core::simple_lower(uuid), "67e5504410b1426f9247bb680e5fe0c8");
    core::Sha512Stream stream;
    stream.update("abc");
    EXPECT_EQ(stream.finish_hex(), "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                                   "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
}

TEST(PercentEncoded, UpperCaseDigits)
{
    std::string out = "a";
    for (const unsigned char byte : {0x00, 0x2f, 0xc3, 0xff})
        core::append_percent_encoded(out, byte);
    EXPECT_EQ(out, "a%00%2F%C3%FF");
}
