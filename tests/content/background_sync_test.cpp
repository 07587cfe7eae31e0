#include "content/background_sync.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Logs its calls; a chosen sync or close fails, and a sync may be held until released.
struct Log {
    std::mutex mutex;
    std::vector<std::string> calls;
    std::map<std::string, std::string> failures;  // "sync 1" -> text
    bool hold = false;
    std::condition_variable released;

    Result<void> record(const std::string& call)
    {
        std::unique_lock lock(mutex);
        calls.push_back(call);
        if (call.rfind("sync", 0) == 0)
            released.wait(lock, [this] { return !hold; });
        if (auto found = failures.find(call); found != failures.end())
            return fail(found->second);
        return ok();
    }
    void release()
    {
        {
            std::scoped_lock lock(mutex);
            hold = false;
        }
        released.notify_all();
    }
};

class LoggedFile final : public platform::OutputFile {
public:
    LoggedFile(Log& log, int number) : m_log(log), m_name(std::to_string(number)) {}
    ~LoggedFile() override { (void)m_log.record("drop " + m_name); }
    Result<void> write(std::string_view) override { return ok(); }
    Result<void> sync() override { return m_log.record("sync " + m_name); }
    Result<void> close() override { return m_log.record("close " + m_name); }

private:
    Log& m_log;
    std::string m_name;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST(BackgroundSync, SyncsAndClosesInTheOrderHandedOver)
{
    Log log;
    content::BackgroundSync sync;
    for (int i = 0; i < 4; ++i)
        sync.hand_over(std::make_unique<LoggedFile>(log, i));
    ASSERT_TRUE(sync.wait());
    EXPECT_EQ(log.calls, (Calls{"sync 0", "close 0", "drop 0", "sync 1", "close 1", "drop 1", "sync 2", "close 2", "drop 2",
                                "sync 3", "close 3", "drop 3"}));
    EXPECT_TRUE(sync.first_of(fail("later")).error().message == "later");
}

TEST(BackgroundSync, TheFirstFailureIsKeptAndComesBeforeLaterOnes)
{
    const struct {
        const char* name;
        std::map<std::string, std::string> failures;
        Calls calls;
        const char* first;
    } cases[] = {
        {"a sync",
         {{"sync 1", "Input/output error (os error 5)"}, {"sync 2", "No space left on device (os error 28)"}},
         {"sync 0", "close 0", "drop 0", "sync 1", "drop 1", "drop 2", "drop 3"},
         "Input/output error (os error 5)"},
        {"a close",
         {{"close 0", "Input/output error (os error 5)"}},
         {"sync 0", "close 0", "drop 0", "drop 1", "drop 2", "drop 3"},
         "Input/output error (os error 5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        log.failures = c.failures;
        content::BackgroundSync sync;
        for (int i = 0; i < 4; ++i)
            sync.hand_over(std::make_unique<LoggedFile>(log, i));
        auto waited = sync.wait();
        ASSERT_FALSE(waited);
        EXPECT_EQ(waited.error().message, c.first);
        ASSERT_TRUE(sync.failure());
        EXPECT_EQ(sync.failure()->message, c.first);
        // the failure of a later step gives way to the earlier file's
        EXPECT_EQ(sync.first_of(fail("Prüfsumme stimmt nicht: mods/b.jar")).error().message, c.first);
        EXPECT_EQ(log.calls, c.calls);
    }
}

TEST(BackgroundSync, HandingOverWaitsWhileTheQueueIsFull)
{
    Log log;
    log.hold = true;
    content::BackgroundSync sync;
    sync.hand_over(std::make_unique<LoggedFile>(log, 0));  // taken by the thread, held in its sync
    while (true) {
        std::scoped_lock lock(log.mutex);
        if (!log.calls.empty())
            break;
    }
    for (std::size_t i = 1; i <= content::BackgroundSync::kPending; ++i)
        sync.hand_over(std::make_unique<LoggedFile>(log, static_cast<int>(i)));
    std::atomic<bool> handed{false};
    std::thread extra([&] {
        sync.hand_over(std::make_unique<LoggedFile>(log, 9));
        handed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(handed);
    log.release();
    extra.join();
    EXPECT_TRUE(handed);
    ASSERT_TRUE(sync.wait());
    EXPECT_EQ(log.calls.size(), 3u * (content::BackgroundSync::kPending + 2));
}

TEST(BackgroundSync, TheDestructorWaitsForTheFilesHandedOver)
{
    Log log;
    {
        content::BackgroundSync sync;
        for (int i = 0; i < 3; ++i)
            sync.hand_over(std::make_unique<LoggedFile>(log, i));
    }
    EXPECT_EQ(log.calls.size(), 9u);
    EXPECT_EQ(log.calls.back(), "drop 2");
}
