#include "core/url.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// Inputs and results from the URL standard's own test data (no base URL), grouped by rule.
TEST(Url, ReadsAddressesAsTheStandardDoes)
{
    const struct {
        std::string input;
        const char* href;  // null: the parse fails with `error`
        const char* error = "";
    } cases[] = {
        // a scheme's default port is dropped
        {"http://f:00000000000000000000080/c", "http://f/c"},
        {"http://f:00000000000000/c", "http://f:0/c"},
        {"https://example.com:443/x", "https://example.com/x"},
        {"http://example.com:443/x", "http://example.com:443/x"},
        {"ws://example.com:80/", "ws://example.com/"},
        {"sc://example.com:80/", "sc://example.com:80/"},
        {"http://f:\n/c", "http://f/c"},
        {"http://f:65536/c", nullptr, "invalid port number"},
        {"http://f:b/c", nullptr, "invalid port number"},
        {"http://f: /c", nullptr, "invalid port number"},
        {"http://foo:-80/", nullptr, "invalid port number"},
        // percent-encoded dot segments
        {"http://example.com/foo/%2e", "http://example.com/foo/"},
        {"http://example.com/foo/%2e%2", "http://example.com/foo/%2e%2"},
        {"http://example.com/foo/%2e./%2e%2e/.%2e/%2e.bar", "http://example.com/%2e.bar"},
        {"http://example.com/foo/%2E%2E/x", "http://example.com/x"},
        {"http://example.com////../..", "http://example.com//"},
        {"http://example.com/foo/bar//../..", "http://example.com/foo/"},
        {"http://example.com/foo/../../../ton", "http://example.com/ton"},
        {"http://www/foo%2Ehtml", "http://www/foo%2Ehtml"},
        {"sc://x/a/%2e%2e/b", "sc://x/b"},
        // a backslash separates in special schemes only
        {"http:\\\\www.google.com\\foo", "http://www.google.com/foo"},
        {"http://a\\b:c\\d@foo.com", "http://a/b:c/d@foo.com"},
        {"http://example.com/a\\..\\b", "http://example.com/b"},
        {"sc:\\../", "sc:\\../"},
        {"sc://x/a\\..\\b", "sc://x/a\\..\\b"},
        // forbidden code points: refused in a host, percent-encoded elsewhere
        {"http://example.org/test?a#b\0c"s, "http://example.org/test?a#b%00c"},
        {"https://x/a\0b"s, "https://x/a%00b"},
        {"https://x/?a\0b"s, "https://x/?a%00b"},
        {"non-special:cannot-be-a-base-url-\0\x01\x1F\x1E~\x7F\xC2\x80"s,
         "non-special:cannot-be-a-base-url-%00%01%1F%1E~%7F%C2%80"},
        {"sc://a\0b/"s, nullptr, "invalid domain character"},
        {"http://a\0b/"s, nullptr, "invalid domain character"},
        {"http://a<b", nullptr, "invalid domain character"},
        {"http://a^b", nullptr, "invalid domain character"},
        {"non-special://a<b", nullptr, "invalid domain character"},
        {"http://ex%00ample.com/", nullptr, "invalid domain character"},
        {"http://example.com/foo\"bar<>`{}", "http://example.com/foo%22bar%3C%3E%60%7B%7D"},
        {"https://x/\xEF\xBF\xBD?\xEF\xBF\xBD#\xEF\xBF\xBD", "https://x/%EF%BF%BD?%EF%BF%BD#%EF%BF%BD"},
        // C0 controls and spaces at the ends go, tabs and newlines anywhere
        {"\0\x1B\x04\x12 http://example.com/\x1F \r "s, "http://example.com/"},
        {"http://example\t.\norg", "http://example.org/"},
        {"ht\ttp://example.com/a\nb?c\rd", "http://example.com/ab?cd"},
        // schemes that are not special: addresses without a host
        {"data:text/html,test#test", "data:text/html,test#test"},
        {"mailto:x@y", "mailto:x@y"},
        {"sc: x ?y", "sc: x%20?y"},
        {"madeupscheme:/example.com/", "madeupscheme:/example.com/"},
        {"non-spec:/.//p", "non-spec:/.//p"},
        {"sc://\xC3\xB1/", "sc://%C3%B1/"},
        {"http:/example.com/", "http://example.com/"},
        // hosts
        {"http://user:pass@foo:21/bar;par?b#c", "http://user:pass@foo:21/bar;par?b#c"},
        {"https://test:@test", "https://test@test/"},
        {"http://EXAMPLE.com/", "http://example.com/"},
        {"http://[1:0::]", "http://[1::]/"},
        {"http://[::127.0.0.1]", "http://[::7f00:1]/"},
        {"http://[1::2]:3:4", nullptr, "invalid port number"},
        {"http://[www.google.com]/", nullptr, "invalid IPv6 address"},
        {"http://0x7f.1", "http://127.0.0.1/"},
        {"http://4294967295", "http://255.255.255.255/"},
        {"http://4294967296", nullptr, "invalid IPv4 address"},
        {"https://fa\xC3\x9F.ExAmPlE/", "https://xn--fa-hia.example/"},
        {"http://\xEF\xBC\xA7\xEF\xBD\x8F.com", "http://go.com/"},
        {"http://", nullptr, "empty host"},
        {"http://user:pass@/", nullptr, "empty host"},
        {"http://@/www.example.com", nullptr, "empty host"},
        {"file:C:/x/../../..", "file:///C:/"},
        {"file://localhost/x", "file:///x"},
        // no scheme, and no base to resolve against
        {"/x", nullptr, "relative URL without a base"},
        {"example.com/x", nullptr, "relative URL without a base"},
        {"1http://x/", nullptr, "relative URL without a base"},
        {"", nullptr, "relative URL without a base"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto url = core::Url::parse(c.input);
        if (!c.href) {
            ASSERT_FALSE(url) << url->text();
            EXPECT_EQ(url.error().message, c.error);
            continue;
        }
        ASSERT_TRUE(url) << url.error().message;
        EXPECT_EQ(url->text(), c.href);
    }
}

TEST(Url, GivesTheParts)
{
    auto url = core::Url::parse("HTTPS://u:p@Example.COM:8443/a/./b?q=1#f");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->user(), "u");
    EXPECT_TRUE(url->has_password());
    EXPECT_EQ(url->host(), "example.com");
    EXPECT_TRUE(url->has_port());
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->path(), "/a/b");
    EXPECT_EQ(url->query(), "q=1");

    auto mail = core::Url::parse("mailto:x@y");
    ASSERT_TRUE(mail);
    EXPECT_FALSE(mail->has_host());
    EXPECT_EQ(mail->path(), "x@y");
    EXPECT_EQ(mail->port(), 0);

    auto bare = core::Url::parse("https://x/?");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->has_query());
    EXPECT_EQ(bare->query(), "");
}

TEST(Url, SchemeSetterDropsAPortThatBecomesTheDefault)
{
    const struct {
        const char* input;
        const char* https;
    } cases[] = {
        {"http://x:443/a", "https://x/a"},
        {"http://x:80/a", "https://x/a"},  // the parser already dropped 80
        {"http://x:8080/a", "https://x:8080/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto url = core::Url::parse(c.input);
        ASSERT_TRUE(url);
        ASSERT_TRUE(url->set_scheme("https"));
        EXPECT_EQ(url->text(), c.https);
    }
    auto mail = core::Url::parse("mailto:x@y");
    ASSERT_TRUE(mail);
    EXPECT_FALSE(mail->set_scheme("https"));
}

}  // namespace
