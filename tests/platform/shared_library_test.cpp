#include "platform/shared_library.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using platform::SharedLibrary;

TEST(SharedLibrary, HandsOutAFunctionThatWorks)
{
    auto library = SharedLibrary::open("libc.so.6");
    ASSERT_TRUE(library) << library.error().message;
    auto* length = reinterpret_cast<decltype(&std::strlen)>(library->symbol("strlen"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("kest"), 4u);
    EXPECT_EQ(library->symbol("kest_no_such_function"), nullptr);
}

TEST(SharedLibrary, AMissingLibraryIsAFailureThatNamesIt)
{
    auto library = SharedLibrary::open("libkest-no-such-library.so.1");
    ASSERT_FALSE(library);
    EXPECT_NE(library.error().message.find("libkest-no-such-library.so.1"), std::string::npos) << library.error().message;
}

}  // namespace
