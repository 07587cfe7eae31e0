#include "content/downloads.hpp"

#include "content/overrides.hpp"
#include "fakes/faulty_files.hpp"
#include "fakes/folder_snapshot.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kLimitText = "Downloadlimit überschritten (128 MB pro Datei, 2 GB insgesamt).";

// A clock the test moves by hand.
struct ManualClock {
    std::chrono::steady_clock::time_point now{};
    content::DownloadSink::Clock function()
    {
        return [this] { return now; };
    }
};

struct SinkFixture {
    fakes::ScratchFolder scratch;
    core::http::Url url = std::move(*core::http::Url::parse("https://cdn.modrinth.com/data/x.jar"));
    std::vector<bridge::json> events;
    ManualClock clock;
    std::uint64_t job_bytes = 0;
    content::BlockPipeline pipeline;

    std::unique_ptr<content::DownloadSink> sink(std::size_t index, const content::DownloadLimits& limits)
    {
        return std::make_unique<content::DownloadSink>(
            platform::real_files(), pipeline, scratch.path() / std::to_string(index), url, "job-7", index, limits, job_bytes,
            [this](const bridge::json& payload) { events.push_back(payload); }, clock.function());
    }
};

}  // namespace

TEST(DownloadAddress, OnlyHttpsFromTheCdnHostOnPort443WithoutUser)
{
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://cdn.modrinth.com/data/a/versions/b/x.jar", true},
        {"https://CDN.Modrinth.COM/x.jar?q=1#f", true},
        {"https://cdn.modrinth.com:443/x.jar", true},
        {"http://cdn.modrinth.com/x.jar", false},
        {"https://cdn.modrinth.com:8443/x.jar", false},
        {"https://user@cdn.modrinth.com/x.jar", false},
        {"https://user:secret@cdn.modrinth.com/x.jar", false},
        {"https://:secret@cdn.modrinth.com/x.jar", false},
        {"https://cdn.modrinth.com.example.test/x.jar", false},
        {"https://example.test/cdn.modrinth.com/x.jar", false},
        {"https://example.test\\@cdn.modrinth.com/x.jar", false},
        {"ftp://cdn.modrinth.com/x.jar", false},
        {"https://cdn.modrinth.com:443@evil.test/x.jar", false},
        {"https://cdn.modrinth.com%00.evil.test/x.jar", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto url = core::http::Url::parse(c.url);
        if (!url) {
            EXPECT_FALSE(c.allowed) << url.error().message;
            continue;
        }
        EXPECT_EQ(content::is_cdn_address(*url), c.allowed) << url->host();
    }
}

TEST(DownloadAddress, TheRuleJudgesTheUrlThatIsFetched)
{
    using namespace std::string_literals;
    const struct {
        std::string text;
        const char* fetched;
    } cases[] = {
        {"https://cdn%2emodrinth.com/x.jar", "https://cdn.modrinth.com/x.jar"},
        {"HTTPS://CDN.Modrinth.com:0443/x.jar", "https://cdn.modrinth.com/x.jar"},
        {"https://cdn.modrinth.com/data/%2e%2E/x.jar", "https://cdn.modrinth.com/x.jar"},
        {"https:\\\\cdn.modrinth.com\\data\\x.jar", "https://cdn.modrinth.com/data/x.jar"},
        {" \thttps://cdn.modrinth.com/x\n.jar\r\n"s, "https://cdn.modrinth.com/x.jar"},
        // the whole address, never cut at a NUL
        {"https://cdn.modrinth.com/a\0b"s, "https://cdn.modrinth.com/a%00b"},
        {"https://cdn.modrinth.com/My Mod.jar", "https://cdn.modrinth.com/My%20Mod.jar"},
        {"https://cdn.modrinth.com/a%20b.jar", "https://cdn.modrinth.com/a%20b.jar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = core::http::Url::parse(c.text);
        ASSERT_TRUE(url) << url.error().message;
        EXPECT_TRUE(content::is_cdn_address(*url));
        EXPECT_EQ(url->text(), c.fetched);
    }
}

TEST(DownloadAddress, RelativeAddressesFailWithTheParsersText)
{
    for (const char* text : {"/data/x.jar", "cdn.modrinth.com/x.jar", "", "1https://cdn.modrinth.com/x"}) {
        SCOPED_TRACE(text);
        auto url = core::http::Url::parse(text);
        ASSERT_FALSE(url);
        EXPECT_EQ(url.error().message, "relative URL without a base");
    }
}

TEST(DownloadChecksum, ExactlyHundredTwentyEightHexDigits)
{
    EXPECT_TRUE(content::is_sha512_text(std::string(128, 'a')));
    EXPECT_TRUE(content::is_sha512_text(std::string(64, 'F') + std::string(64, '0')));
    EXPECT_FALSE(content::is_sha512_text(std::string(127, 'a')));
    EXPECT_FALSE(content::is_sha512_text(std::string(129, 'a')));
    EXPECT_FALSE(content::is_sha512_text(std::string(127, 'a') + "g"));
    EXPECT_FALSE(content::is_sha512_text(""));
}

TEST(DownloadSink, FileLimitCountsReceivedBytesEqualPassesOneMoreFails)
{
    const content::DownloadLimits limits{5000, 10, 1000};
    SinkFixture f;
    auto exact = f.sink(0, limits);
    ASSERT_TRUE(exact->on_head({200, 3}));  // the announced length plays no part
    ASSERT_TRUE(exact->on_chunk("123456"));
    ASSERT_TRUE(exact->on_chunk("7890"));
    ASSERT_TRUE(exact->finish());
    EXPECT_EQ(fakes::read_text(f.scratch.path() / "0"), "1234567890");

    auto over = f.sink(1, limits);
    ASSERT_TRUE(over->on_head({200, std::nullopt}));
    ASSERT_TRUE(over->on_chunk("1234567890"));
    auto refused = over->on_chunk("x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, kLimitText);
    ASSERT_TRUE(over->finish());
    EXPECT_EQ(fakes::read_text(f.scratch.path() / "1"), "1234567890");  // the refused chunk was not written
}

TEST(DownloadSink, JobLimitSpansTheFilesOfTheJob)
{
    const content::DownloadLimits limits{5000, 100, 15};
    SinkFixture f;
    auto first = f.sink(0, limits);
    ASSERT_TRUE(first->on_head({200, 10}));
    ASSERT_TRUE(first->on_chunk("0123456789"));
    ASSERT_TRUE(first->finish());
    auto second = f.sink(1, limits);
    ASSERT_TRUE(second->on_head({200, 10}));
    ASSERT_TRUE(second->on_chunk("01234"));  // 15 of 15
    auto refused = second->on_chunk("5");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, kLimitText);
}

TEST(DownloadSink, ProgressOnTheFirstChunkThenAtMostEvery200ms)
{
    const content::DownloadLimits limits;
    SinkFixture f;
    auto first = f.sink(0, limits);
    ASSERT_TRUE(first->on_head({200, 9}));
    ASSERT_TRUE(first->on_chunk("abc"));
    f.clock.now += 199ms;
    ASSERT_TRUE(first->on_chunk("def"));
    f.clock.now += 1ms;
    ASSERT_TRUE(first->on_chunk("ghi"));
    ASSERT_TRUE(first->finish());
    // a new file starts a new deadline, however short the time since the last event
    auto second = f.sink(1, limits);
    ASSERT_TRUE(second->on_head({200, std::nullopt}));
    ASSERT_TRUE(second->on_chunk("z"));
    auto empty = f.sink(2, limits);
    ASSERT_TRUE(empty->on_head({200, 0}));
    ASSERT_TRUE(empty->finish());

    const std::vector<bridge::json> expected = {
        {{"bytes", 3}, {"index", 0}, {"jobId", "job-7"}, {"totalBytes", 9}},
        {{"bytes", 9}, {"index", 0}, {"jobId", "job-7"}, {"totalBytes", 9}},
        {{"bytes", 1}, {"index", 1}, {"jobId", "job-7"}, {"totalBytes", nullptr}},
    };
    EXPECT_EQ(f.events, expected);
    EXPECT_EQ(f.events[0].dump(), R"({"bytes":3,"index":0,"jobId":"job-7","totalBytes":9})");
}

TEST(DownloadSink, HashesWhatItWrites)
{
    SinkFixture f;
    const content::DownloadLimits limits;
    auto sink = f.sink(0, limits);
    ASSERT_TRUE(sink->on_head({200, std::nullopt}));
    ASSERT_TRUE(sink->on_chunk("a"));
    ASSERT_TRUE(sink->on_chunk("bc"));
    auto digest = sink->finish();
    ASSERT_TRUE(digest);
    EXPECT_EQ(
        *digest,
        "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
}

TEST(DownloadSink, ErrorStatusesFailBeforeAnyFileIsMade)
{
    SinkFixture f;
    const content::DownloadLimits limits;
    for (const long status : {400L, 404L, 500L, 599L}) {
        SCOPED_TRACE(status);
        auto sink = f.sink(0, limits);
        auto refused = sink->on_head({status, std::nullopt});
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().message.find(std::to_string(status)), std::string::npos);
        EXPECT_FALSE(fs::exists(f.scratch.path() / "0"));
    }
    for (const long status : {200L, 204L, 302L, 399L, 600L}) {
        SCOPED_TRACE(status);
        EXPECT_TRUE(f.sink(0, limits)->on_head({status, std::nullopt}));
    }
}

TEST(CommandRecords, ObjectAndArrayFormsWithTheReadersTexts)
{
    const struct {
        const char* json;
        const char* reason;  // empty: read
    } cases[] = {
        {R"({"path":"p","url":"u","sha512":"s","extra":1})", ""},
        {R"(["p","u","s"])", ""},
        {R"({"path":"p","sha512":"s"})", "missing field `url`"},
        {R"({"path":"p","url":5,"sha512":"s"})", "invalid type: integer `5`, expected a string"},
        {R"(["p","u"])", "invalid length 2, expected struct DownloadFile with 3 elements"},
        {R"(["p","u","s","x"])", "invalid length 4, expected fewer elements in array"},
        {R"(["p",null,"s"])", "invalid type: null, expected a string"},
        {R"("p")", "invalid type: string \"p\", expected struct DownloadFile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        std::string reason;
        auto file = content::read_download_file(bridge::json::parse(c.json), reason);
        if (*c.reason == '\0') {
            ASSERT_TRUE(file) << reason;
            EXPECT_EQ(file->path, "p");
            EXPECT_EQ(file->url, "u");
            EXPECT_EQ(file->sha512, "s");
        } else {
            EXPECT_FALSE(file);
            EXPECT_EQ(reason, c.reason);
        }
    }
    std::string reason;
    EXPECT_FALSE(content::read_override_file(bridge::json::parse(R"(["p"])"), reason));
    EXPECT_EQ(reason, "invalid length 1, expected struct OverrideFile with 2 elements");
    auto file = content::read_override_file(bridge::json::parse(R"({"data":"QQ==","path":"p"})"), reason);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->data, "QQ==");
}

TEST(DownloadSink, StreamsManyBlocksThroughOnePipeline)
{
    SinkFixture f;
    const content::DownloadLimits limits;
    std::string chunk(16 * 1024, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>(i * 7 + 3);
    for (std::size_t file = 0; file < 2; ++file) {
        SCOPED_TRACE(file);
        auto sink = f.sink(file, limits);
        ASSERT_TRUE(sink->on_head({200, std::nullopt}));
        core::Sha512Stream expected;
        for (int n = 0; n < 230; ++n) {  // 3.6 MiB: several blocks and a partial one
            ASSERT_TRUE(sink->on_chunk(chunk));
            expected.update(chunk);
        }
        auto digest = sink->finish();
        ASSERT_TRUE(digest);
        EXPECT_EQ(*digest, expected.finish_hex());
        EXPECT_EQ(fs::file_size(f.scratch.path() / std::to_string(file)), 230u * chunk.size());
    }
}

TEST(DownloadSink, WriteFailureIsTheSystemsTextAndThePipelineGoesOn)
{
    const std::string chunk(512 * 1024, 'x');
    const struct {
        const char* name;
        int failing_write;
        std::string tail;  // after 16 chunks (8 blocks)
    } cases[] = {
        // the failure shows at a later block or at the end
        {"an early block", 2, ""},
        // the last block goes to the threads only in finish(), which alone can see the failure
        {"the last block", 9, "tail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SinkFixture f;
        fakes::FaultyFiles files;
        files.fail_nth(fakes::Op::write, c.failing_write, "No space left on device (os error 28)");
        const content::DownloadLimits limits;
        {
            content::DownloadSink sink(files, f.pipeline, f.scratch.path() / "0", f.url, "job", 0, limits, f.job_bytes,
                                       [](const bridge::json&) {});
            ASSERT_TRUE(sink.on_head({200, std::nullopt}));
            auto streamed = [&]() -> Result<void> {
                for (int n = 0; n < 16; ++n)
                    if (auto fed = sink.on_chunk(chunk); !fed)
                        return fed;
                if (!c.tail.empty())
                    if (auto fed = sink.on_chunk(c.tail); !fed)
                        return fed;
                if (auto digest = sink.finish(); !digest)
                    return digest.error();
                return ok();
            }();
            ASSERT_FALSE(streamed);
            EXPECT_EQ(streamed.error().message, "No space left on device (os error 28)");
        }
        // the next file streams as usual: nothing of the failed one is in its digest
        auto sink = f.sink(1, limits);
        ASSERT_TRUE(sink->on_head({200, std::nullopt}));
        ASSERT_TRUE(sink->on_chunk("abc"));
        auto digest = sink->finish();
        ASSERT_TRUE(digest);
        EXPECT_EQ(digest->substr(0, 8), "ddaf35a1");
    }
}
