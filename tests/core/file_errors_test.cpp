#include "core/file_errors.hpp"

#include <gtest/gtest.h>

#include <future>

TEST(ErrorTexts, SystemErrorsCarryTheirCode)
{
    EXPECT_EQ(core::io_error_text(std::error_code(2, std::system_category())), "No such file or directory (os error 2)");
    EXPECT_EQ(core::io_error_text(std::make_error_code(std::errc::permission_denied)), "Permission denied (os error 13)");
    // not an operating-system error: the description alone
    const auto broken = std::make_error_code(std::future_errc::broken_promise);
    EXPECT_EQ(core::io_error_text(broken), broken.message());
}

TEST(ErrorTexts, TaskEnds)
{
    EXPECT_EQ(core::task_error_text(7), "task 7 panicked");
    EXPECT_EQ(core::task_error_text(7, "bad \"x\""), "task 7 panicked with message \"bad \\\"x\\\"\"");
}
