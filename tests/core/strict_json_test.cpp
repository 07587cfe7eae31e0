#include "core/strict_json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string check_text(std::string_view text)
{
    const auto check = core::check_json(text);
    return check.error ? core::json_error_text(*check.error) : "ok";
}

}  // namespace

TEST(StrictJson, FaultsNameWhatAndWhere)
{
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"{\"schemaVersion\":1} x", "trailing characters at line 1 column 21"},
        {"{\"a\":1}{}", "trailing characters at line 1 column 8"},
        {"1 \f", "trailing characters at line 1 column 3"},
        {"null\v", "trailing characters at line 1 column 5"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{,}", "key must be a string at line 1 column 2"},
        {"[,1]", "expected value at line 1 column 2"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"trux", "expected ident at line 1 column 4"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"01", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"+1", "expected value at line 1 column 1"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.x", "invalid number at line 1 column 3"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e+x", "invalid number at line 1 column 4"},
        {"1e400", "number out of range at line 1 column 5"},
        {"[123456789012345678901234567890e300]", "number out of range at line 1 column 35"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"a\\x\"", "invalid escape at line 1 column 4"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 7"},
        {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
        {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
        {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
        {"\xc2\xa0"
         "1",
         "expected value at line 1 column 1"},
        {"\n\n  x", "expected value at line 3 column 3"},
        {"{\"a\":1\r\n,\n\"b\" 2}", "expected `:` at line 3 column 5"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
        {nested(128), "recursion limit exceeded at line 1 column 128"},
        {"{\"a\":" + nested(127) + "}", "recursion limit exceeded at line 1 column 132"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(check_text(c.text), c.message);
        auto parsed = core::parse_json(c.text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().message, c.message);
    }
}

TEST(StrictJson, AcceptsWhatIsValid)
{
    const std::string cases[] = {
        nested(127),
        " \t\r\n{\"a\": [1, -2, 3.5e-2, 0, -0, 1E+2, 1e-400, true, false, null]} \t\r\n",
        "\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u00e4 \\uD83D\\uDE00\"",
        "\"\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80\"",
        "18446744073709551616",
        "-9223372036854775809",
        "1.7976931348623157e308",
        "0e999999",
        "{\"a\":1,\"a\":2}",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_EQ(check_text(text), "ok");
        EXPECT_TRUE(core::parse_json(text));
    }
}

TEST(StrictJson, ParsedValues)
{
    auto value = core::parse_json("{\"b\":[1,-2,2.5,\"\\u00e4\\uD83D\\uDE00\\n\"],\"a\":1,\"a\":{\"x\":null}}");
    ASSERT_TRUE(value) << value.error().message;
    EXPECT_EQ(*value, nlohmann::json::parse(R"({"a":{"x":null},"b":[1,-2,2.5,"ä😀\n"]})"));
    EXPECT_TRUE((*value)["b"][0].is_number_unsigned());
    EXPECT_TRUE((*value)["b"][1].is_number_integer());
    EXPECT_TRUE(core::parse_json("18446744073709551616")->is_number_float());
    EXPECT_TRUE(core::parse_json("-9223372036854775808")->is_number_integer());
}

TEST(StrictJson, SchemaVersionMustBeTheInteger1)
{
    const struct {
        const char* text;
        bool one;
    } cases[] = {
        {R"({"schemaVersion":1})", true},
        {R"( {"instances":[],"schemaVersion" : 1 ,"settings":{}} )", true},
        {R"({"schema\u0056ersion":1})", true},
        {R"({"schemaVersion":2,"schemaVersion":1})", true},
        {R"({"schemaVersion":1,"schemaVersion":2})", false},
        {R"({"schemaVersion":1.0})", false},
        {R"({"schemaVersion":1e0})", false},
        {R"({"schemaVersion":"1"})", false},
        {R"({"schemaVersion":[1]})", false},
        {R"({"schemaVersion":{"schemaVersion":1}})", false},
        {R"({"schemaVersion":true})", false},
        {R"({"schemaVersion":null})", false},
        {R"({"schemaVersion":-1})", false},
        {R"({"schemaVersion":2})", false},
        {R"({"schemaversion":1})", false},
        {R"({"a":{"schemaVersion":1}})", false},
        {R"([{"schemaVersion":1}])", false},
        {"[]", false},
        {"{}", false},
        {"1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto check = core::check_json(c.text);
        EXPECT_FALSE(check.error);
        EXPECT_EQ(check.schema_version_one, c.one);
    }
}
