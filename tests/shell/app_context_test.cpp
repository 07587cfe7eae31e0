#include "shell/app_context.hpp"

#include <gtest/gtest.h>

TEST(AppContext, PolicyHasTheNineDirectivesInOrder)
{
    EXPECT_EQ(shell::content_security_policy("https://api.modrinth.com", "https://cdn.modrinth.com"),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
              "img-src 'self' data: blob: https://cdn.modrinth.com; "
              "connect-src ipc: http://ipc.localhost https://api.modrinth.com https://cdn.modrinth.com; "
              "font-src 'self'; object-src 'none'; frame-src 'none'; base-uri 'self'");
}

TEST(AppContext, WindowIdentityAndUpdater)
{
    const auto context = shell::build_app_context(shell::embedded_assets());
    EXPECT_EQ(context.config.identifier, "app.lumoclient.launcher");
    EXPECT_EQ(context.config.version, "0.4.4");
    EXPECT_STREQ(shell::kUserAgent, "KestClient/0.4.4");
    EXPECT_EQ(context.package.version.major, 0u);
    EXPECT_EQ(context.package.version.minor, 4u);
    EXPECT_EQ(context.package.version.patch, 4u);
    EXPECT_EQ(context.package.package_name, "lumo-client");
    const auto& window = context.config.main_window;
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.title, "Kest Client");
    EXPECT_EQ(window.width, 1440);
    EXPECT_EQ(window.height, 940);
    EXPECT_EQ(window.min_width, 960);
    EXPECT_EQ(window.min_height, 720);
    EXPECT_FALSE(window.decorations);
    EXPECT_TRUE(window.transparent);
    EXPECT_FALSE(window.developer_tools);
    ASSERT_EQ(context.config.updater.endpoints.size(), 2u);
    EXPECT_NE(context.config.updater.endpoints[0].find("/releases/latest/download/latest.json"), std::string::npos);
    EXPECT_NE(context.config.updater.endpoints[1].find("/updates/latest.json"), std::string::npos);
    for (const auto& endpoint : context.config.updater.endpoints)
        EXPECT_EQ(endpoint.rfind("https://", 0), 0u);
    EXPECT_EQ(context.config.updater.public_key.size(), 152u);
}

// the icon group as the executable carries it, decoded at start
TEST(AppContext, DefaultWindowIconHasTheSixImagesOfTheIconGroup)
{
    const auto context = shell::build_app_context(shell::embedded_assets());
    ASSERT_TRUE(context.window_icon);
    std::vector<int> sizes;
    for (const auto& image : *context.window_icon) {
        EXPECT_EQ(image.width, image.height);
        EXPECT_EQ(image.rgba.size(), static_cast<std::size_t>(image.width * image.height * 4));
        sizes.push_back(image.width);
    }
    EXPECT_EQ(sizes, (std::vector<int>{256, 64, 48, 32, 24, 16}));
}

TEST(AppContext, SemanticVersionParsing)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {{"0.4.4", true}, {"1.2.3-beta.1+7", true}, {"0.4", false}, {"01.2.3", false}, {"1.2.x", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shell::parse_semantic_version(c.text).has_value(), c.valid);
    }
}
