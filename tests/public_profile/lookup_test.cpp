#include "public_profile/lookup.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

constexpr const char* kBadAddress = "Ungültige Skin-Adresse.";
constexpr const char* kUnknownSource = "Unbekannte Skin-Quelle.";

TEST(SkinAddress, TheRuleJudgesTheAddressAsTheStandardReadsIt)
{
    const struct {
        std::string text;
        const char* fetched;  // null: refused with `error`
        const char* error = "";
    } cases[] = {
        {"http://textures.minecraft.net/texture/a", "https://textures.minecraft.net/texture/a"},
        // the default port is no port, and the fetch goes to 443
        {"http://textures.minecraft.net:80/texture/a", "https://textures.minecraft.net/texture/a"},
        {"https://textures.minecraft.net:443/texture/a", "https://textures.minecraft.net/texture/a"},
        {"http://textures.minecraft.net:443/texture/a", nullptr, kUnknownSource},
        {"https://textures.minecraft.net:80/texture/a", nullptr, kUnknownSource},
        // encoded dot segments leave /texture/ or stay inside it
        {"https://textures.minecraft.net/texture/%2e%2e/x", nullptr, kUnknownSource},
        {"https://textures.minecraft.net/texture/%2E./x", nullptr, kUnknownSource},
        {"https://textures.minecraft.net/texture/a/%2e%2e/b", "https://textures.minecraft.net/texture/b"},
        {"https://textures.minecraft.net/x/%2e%2e/texture/a", "https://textures.minecraft.net/texture/a"},
        {"https://textures.minecraft.net\\texture\\a", "https://textures.minecraft.net/texture/a"},
        // controls: stripped at the ends, encoded in the path, refused in the host
        {" \t https://textures.minecraft.net/tex\nture/a \r\n"s, "https://textures.minecraft.net/texture/a"},
        {"https://textures.minecraft.net/texture/a\0b"s, "https://textures.minecraft.net/texture/a%00b"},
        {"https://textures.mine\0craft.net/texture/a"s, nullptr, kBadAddress},
        // addresses without a host parse and fail the source check
        {"data:image/png;base64,iVBORw0KGgo=", nullptr, kUnknownSource},
        {"mailto:x@y", nullptr, kUnknownSource},
        {"/texture/a", nullptr, kBadAddress},
        {"https://textures.minecraft.net/texture/a?", nullptr, kUnknownSource},
        {"https://:@textures.minecraft.net/texture/a", "https://textures.minecraft.net/texture/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = public_profile::validate_skin_url(c.text);
        if (!c.fetched) {
            ASSERT_FALSE(url) << url->text();
            EXPECT_EQ(url.error().message, c.error);
            continue;
        }
        ASSERT_TRUE(url) << url.error().message;
        EXPECT_EQ(url->text(), c.fetched);
    }
}

}  // namespace
