// Against a real Secret Service: these run inside scripts/keyring.sh (their own ctest entry).
#include "auth/account.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace {

using auth::CredentialStatus;

bool in_keyring_session() { return std::getenv("KEST_KEYRING_SESSION") != nullptr; }

#define REQUIRE_KEYRING()                                                                                                        \
    if (!in_keyring_session())                                                                                                   \
    GTEST_SKIP() << "needs scripts/keyring.sh"

TEST(CredentialStore, WriteReadReplaceDeleteAndAbsence)
{
    REQUIRE_KEYRING();
    auto entry = auth::open_credential_entry();
    ASSERT_TRUE(entry);
    (void)entry->remove();
    EXPECT_EQ(entry->read().status, CredentialStatus::absent);
    EXPECT_EQ(entry->remove(), CredentialStatus::absent);

    const std::string first = auth::write_stored_credential("5b9d2c71-3e48-4f06-a1d7-8c2e9f4b6a30", "M.first");
    ASSERT_EQ(entry->write(first), CredentialStatus::ok);
    auto read = entry->read();
    EXPECT_EQ(read.status, CredentialStatus::ok);
    EXPECT_EQ(read.secret, first);

    const std::string second = auth::write_stored_credential("5b9d2c71-3e48-4f06-a1d7-8c2e9f4b6a30", "M.second \xC3\xA4");
    ASSERT_EQ(entry->write(second), CredentialStatus::ok);
    EXPECT_EQ(entry->read().secret, second);

    EXPECT_EQ(entry->remove(), CredentialStatus::ok);
    EXPECT_EQ(entry->read().status, CredentialStatus::absent);
    EXPECT_EQ(entry->remove(), CredentialStatus::absent);
}

TEST(CredentialStore, AtMost1280Utf16UnitsAndALongerSecretLeavesTheOldOne)
{
    REQUIRE_KEYRING();
    auto entry = auth::open_credential_entry();
    // a character outside the basic plane is two units in four bytes
    std::string limit;
    for (int i = 0; i < 640; ++i)
        limit += "\U0001F600";
    ASSERT_EQ(entry->write(limit), CredentialStatus::ok);
    EXPECT_EQ(entry->read().secret, limit);
    EXPECT_EQ(entry->write(limit + "x"), CredentialStatus::failed);
    EXPECT_EQ(entry->write(std::string(1281, 'x')), CredentialStatus::failed);
    EXPECT_EQ(entry->read().secret, limit);
    EXPECT_EQ(entry->write("\xFF"), CredentialStatus::failed);
    (void)entry->remove();
}

TEST(CredentialStore, AnUnreachableServiceFailsAtOnceAndIsNoAbsence)
{
    // a fresh process, so that no earlier connection to a bus is reused
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kest-bus", 1);
            const auto started = std::chrono::steady_clock::now();
            auto entry = auth::open_credential_entry();
            const bool failed = entry->read().status == CredentialStatus::failed &&
                                entry->write("{}") == CredentialStatus::failed && entry->remove() == CredentialStatus::failed;
            const bool quick = std::chrono::steady_clock::now() - started < std::chrono::seconds(5);
            std::exit(failed && quick ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
