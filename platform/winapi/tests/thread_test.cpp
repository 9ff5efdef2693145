#include "platform/winapi/thread.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace {

// Each case runs on a thread of its own, so the test runner's name is left alone.
QString NameAfterSetting(const QString &AName)
{
    QString seen;
    std::thread([&] {
        SetThreadName(AName);
        seen = GetThreadName();
    }).join();
    return seen;
}

TEST(ThreadName, IsKeptUpTo15BytesCutOnACharacterBoundary)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"LogWriter", "LogWriter"},
        {"ThreadBackgroundTerminate", "ThreadBackgroun"},
        {"DeleteWorkerThread", "DeleteWorkerThr"},
        // eight two-byte letters are 16 bytes: the eighth does not fit whole
        {QString::fromUtf8("ÄÖÜÄÖÜÄÖ"), QString::fromUtf8("ÄÖÜÄÖÜÄ")},
        {"", ""},
    };
    for (const auto &[name, kept] : cases)
        EXPECT_EQ(NameAfterSetting(name), kept) << name.toStdString();
}

TEST(ThreadId, IsTheKernelIdOfTheCallingThread)
{
    EXPECT_EQ(GetCurrentThreadId(), static_cast<uint32_t>(getpid())); // the first thread
    uint32_t other = 0;
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, GetCurrentThreadId());
}

} // namespace
