// Main-thread-only entry points stop the program when a worker calls them.
#include "core/threadassert.h"

#include <gtest/gtest.h>

#include <thread>

namespace {
int MainOnly(int AValue)
{
    VC_ASSERT_MAIN_THREAD();
    return AValue + 1;
}
} // namespace

TEST(ThreadAssertDeathTest, WorkerCallAbortsNamingTheEntryPoint)
{
#ifndef VC_THREAD_ASSERTS_ACTIVE
    GTEST_SKIP() << "thread checks are off in this build";
#else
    EXPECT_EQ(MainOnly(1), 2);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread t([] { MainOnly(1); });
            t.join();
        },
        "MainOnly called off the main thread");
#endif
}
