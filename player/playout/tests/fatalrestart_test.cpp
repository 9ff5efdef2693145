// The restart after a fatal error: a child process that really runs out of memory under a
// small address-space limit, and the handler's rule for each kind and watchdog setting.
#include "core/systemini.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_fatalrestart.h"

#include <QFile>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VC_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VC_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace {

// The address and thread sanitizers' allocators end the process on exhaustion instead of
// throwing std::bad_alloc, and need address space of their own beyond any tight limit.
#ifdef VC_SANITIZER_ALLOCATOR
constexpr bool kAllocatorThrows = false;
#else
constexpr bool kAllocatorThrows = true;
#endif

// A main log written at once to standard error, with the alive flag the watchdog's ping
// would get at that moment.
struct TStderrLog : vc::IMainLogService
{
    void WriteMainLog(const QString &AText, int AKind) override
    {
        std::fprintf(stderr, "mainlog %d %s alive=%d\n", AKind, qUtf8Printable(AText), int(WatchdogAlive.load()));
        std::fflush(stderr);
    }
};

// The process's address space now (bytes).
rlim_t AddressSpace()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return rlim_t(line.mid(7).trimmed().split(' ').first().toULongLong()) * 1024;
    return 0;
}

// Takes memory until there is none, where nothing catches the failure (as in a slot or on
// a thread of its own).
void Exhaust() noexcept
{
    std::vector<char *> held;
    held.reserve(1 << 16);
    for (;;) {
        char *p = new char[1 << 20];
        std::memset(p, 1, 1 << 20);
        held.push_back(p);
    }
}

// The child: settings with the watchdog as given, the main log, the hook, a tight limit.
void RunOutOfMemory(bool AWatchdog)
{
    playouttest::EnsureSettingsModule();
    SystemIni()->IsWatchdog = AWatchdog;
    static TStderrLog log;
    vc::SetMainLogService(&log);
    vc::InstallFatalRestart();
    const rlimit lim{AddressSpace() + (64u << 20), RLIM_INFINITY};
    if (lim.rlim_cur <= (64u << 20) || setrlimit(RLIMIT_AS, &lim) != 0)
        _exit(99);
    Exhaust();
}

class FatalRestart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        playouttest::EnsureSettingsModule();
        WasWatchdog = SystemIni()->IsWatchdog;
    }
    void TearDown() override
    {
        SystemIni()->IsWatchdog = WasWatchdog;
        WatchdogAlive = 1;
        vc::SetMainLogService(nullptr);
    }
    bool WasWatchdog = false;
};

} // namespace

TEST_F(FatalRestart, OutOfMemoryWithTheWatchdogReportsMarksAndEndsForTheRestart)
{
    if (!kAllocatorThrows)
        GTEST_SKIP() << "the sanitizer's allocator does not throw std::bad_alloc";
    EXPECT_EXIT(RunOutOfMemory(true), ::testing::ExitedWithCode(vc::FatalRestartExitCode),
                "mainlog 0 std::bad_alloc alive=1\n"
                ".*mainlog 0 Program will be restarted because of fatal error\\. alive=0\n");
}

TEST_F(FatalRestart, OutOfMemoryWithoutTheWatchdogGoesOnToTheCrashReport)
{
    if (!kAllocatorThrows)
        GTEST_SKIP() << "the sanitizer's allocator does not throw std::bad_alloc";
    EXPECT_EXIT(RunOutOfMemory(false), ::testing::KilledBySignal(SIGABRT), "mainlog 0 std::bad_alloc alive=1\n");
}

TEST_F(FatalRestart, AFatalSignalMarksThePlayerAsNoLongerAlive)
{
    // the crash layer's part, as it will do it: mark, write its report, end
    auto crash = [] {
        struct sigaction sa{};
        sa.sa_handler = [](int ASig) {
            vc::OnFatalSignal(ASig);
            _exit(WatchdogAlive.load() == 0 ? 42 : 43);
        };
        sigaction(SIGSEGV, &sa, nullptr);
        raise(SIGSEGV);
    };
    EXPECT_EXIT(crash(), ::testing::ExitedWithCode(42), "");
}

TEST_F(FatalRestart, TheKindsAndTheWatchdogDecide)
{
    playouttest::TKeptMainLog log;
    vc::SetMainLogService(&log);
    using K = vc::TFatalErrorKind;
    const struct
    {
        K Kind;
        bool Watchdog;
        bool HandledBefore;
        bool Handled;
        int Alive;
        int Lines;
    } cases[] = {
        {K::feOutOfMemory, true, false, true, 0, 2},       {K::feAccessViolation, true, false, true, 0, 2},
        {K::feOutOfResources, true, false, true, 0, 2},    {K::feInvalidPointer, true, false, true, 0, 2},
        {K::feAccessViolation, false, true, false, 1, 1},  {K::feOutOfMemory, false, true, false, 1, 1},
        {K::feOther, true, true, true, 1, 0},              {K::feOther, true, false, false, 1, 0},
        {K::feOther, false, true, true, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Kind) * 10 + c.Watchdog);
        SystemIni()->IsWatchdog = c.Watchdog;
        WatchdogAlive = 1;
        log.Lines.clear();
        bool handled = c.HandledBefore;
        vc::FatalExceptionHandler(c.Kind, QStringLiteral("Access violation at 0"), handled);
        EXPECT_EQ(handled, c.Handled);
        EXPECT_EQ(WatchdogAlive.load(), c.Alive);
        ASSERT_EQ(log.Lines.size(), c.Lines);
        if (c.Lines > 0) {
            EXPECT_EQ(log.Lines[0], QStringLiteral("0 Access violation at 0"));
        }
        if (c.Lines > 1) {
            EXPECT_EQ(log.Lines[1], QStringLiteral("0 Program will be restarted because of fatal error."));
        }
    }
}

TEST(FatalExceptionKinds, ExceptionsAreSortedByWhatRanOut)
{
    using K = vc::TFatalErrorKind;
    const struct
    {
        std::exception_ptr E;
        K Kind;
    } cases[] = {
        {std::make_exception_ptr(std::bad_alloc()), K::feOutOfMemory},
        {std::make_exception_ptr(std::bad_array_new_length()), K::feOutOfMemory},
        {std::make_exception_ptr(std::system_error(ENOMEM, std::generic_category())), K::feOutOfMemory},
        {std::make_exception_ptr(std::system_error(EMFILE, std::system_category())), K::feOutOfResources},
        {std::make_exception_ptr(std::system_error(EAGAIN, std::generic_category())), K::feOutOfResources},
        {std::make_exception_ptr(std::system_error(ENOENT, std::generic_category())), K::feOther},
        {std::make_exception_ptr(std::invalid_argument("12x is not a number")), K::feOther},
        {std::make_exception_ptr(42), K::feOther},
        {nullptr, K::feOther},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].Kind, vc::ClassifyFatalException(cases[i].E)) << i;
}
