/*
 * Exercises a fixed-size ring queue, threads with their events, and the handing over of a thread
 * to a background terminator. The queue tests add values and read them back by logical index,
 * where 0 is the oldest value still held. Most thread tests run a body that blocks on a gate
 * event, so the test decides when it ends. What the thread did is then read through its return
 * value, through events, or through variables owned by the test, which must outlive the thread.
 * Waits come before reads, since results are written on other threads.
 */
#include "core/suqueue.h"
#include "core/suthread.h"
#include "platform/winapi/thread.h"

#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

// ------------------------------------------------------------------ ring queue

template <class T> std::vector<T> Contents(const TSuQueue<T> &Q)
{
    std::vector<T> out;
    for (int i = 0; i < Q.Count(); ++i)
        out.push_back(Q.Items(i));
    return out;
}

// Added is fed one character per Add, and Expected lists what remains, oldest first, so its length
// is also the expected Count. For size 3, "abcd" drops "a" and leaves "bcd".
struct QueueCase
{
    int Size;
    std::string Added;
    std::string Expected;
};

class SuQueueFill : public ::testing::TestWithParam<QueueCase>
{
};

TEST_P(SuQueueFill, KeepsTheMostRecentValuesOldestFirst)
{
    const QueueCase &c = GetParam();
    TSuQueue<char> q;
    q.SetSize(c.Size);
    for (char ch : c.Added)
        q.Add(ch);
    const std::vector<char> got = Contents(q);
    EXPECT_EQ(std::string(got.begin(), got.end()), c.Expected);
    EXPECT_EQ(q.Count(), static_cast<int>(c.Expected.size()));
}

// The cases cover an empty queue, one partly filled, one exactly full, one past full, and one
// wrapped more than once. With size 1 each Add replaces the only value; size 60 never fills.
INSTANTIATE_TEST_SUITE_P(Cases, SuQueueFill,
                         ::testing::Values(QueueCase{3, "", ""}, QueueCase{3, "ab", "ab"},
                                           QueueCase{3, "abc", "abc"}, QueueCase{3, "abcd", "bcd"},
                                           QueueCase{3, "abcdefg", "efg"}, QueueCase{1, "a", "a"},
                                           QueueCase{1, "abcde", "e"}, QueueCase{60, "abcdef", "abcdef"}));

TEST(SuQueue, SizeOfThreeAfterFourAdds)
{
    TSuQueue<QString> q;
    q.SetSize(3);
    for (const char *s : {"a", "b", "c", "d"})
        q.Add(QString::fromLatin1(s));
    EXPECT_EQ(q.Count(), 3);
    EXPECT_EQ(q.Items(0), "b");
    EXPECT_EQ(q.Items(2), "d");
    // SetItem overwrites in place by logical index: "c" becomes "x", and neither the order nor
    // Count changes.
    q.SetItem(1, QStringLiteral("x"));
    EXPECT_EQ(q.GetItem(1), "x");
    EXPECT_EQ(q.Count(), 3);
}

TEST(SuQueue, SettingTheSameSizeKeepsContentAnotherEmptiesIt)
{
    TSuQueue<int> q;
    q.SetSize(4);
    EXPECT_EQ(q.Count(), 0);
    q.Add(1);
    q.Add(2);
    q.SetSize(4);
    EXPECT_EQ(Contents(q), (std::vector<int>{1, 2}));
    // A different size drops the content even when the queue grows, so callers that resize must
    // add their values again.
    q.SetSize(5);
    EXPECT_EQ(q.Count(), 0);
    q.Add(9);
    EXPECT_EQ(Contents(q), (std::vector<int>{9}));
}

TEST(SuQueue, UnsizedQueueRaises)
{
    TSuQueue<int> q;
    try {
        q.Add(1);
        FAIL() << "Add on an unsized queue must raise";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Queue size is zero.");
    }
    // Count and Items would divide by zero; they raise the same error instead.
    EXPECT_THROW(q.Count(), Exception);
    EXPECT_THROW(q.Items(0), Exception);
}

TEST(SuQueue, IndexOutOfRangeNamesSlotIndexStartAndLength)
{
    TSuQueue<int> q;
    q.SetSize(3);
    for (int v : {1, 2, 3, 4}) // FStart is now 1
        q.Add(v);
    // The fourth Add overwrote slot 0, so the oldest value sits in slot 1. Index -2 then gives
    // slot 1 - 2 = -1, and the message lists slot -1, index -2, start 1 and length 3.
    try {
        q.Items(-2);
        FAIL() << "a negative index must raise";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Index out of range (-1 -2/1/3)");
    }
    // The failed read has not moved the start or changed any value.
    EXPECT_EQ(Contents(q), (std::vector<int>{2, 3, 4}));
    EXPECT_THROW(q.SetSize(-1), Exception);
}

// ------------------------------------------------------------------ threads

// Waits on a gate until released; records what it saw.
class TGateThread : public TSuThread
{
public:
    // Both pointers are optional and stay owned by the caller; they must remain valid until the
    // destructor has run.
    explicit TGateThread(bool ASuspended, TEvent *ADestroyed = nullptr, QString *ADestroyedOn = nullptr)
        : TSuThread(ASuspended), FDestroyed(ADestroyed), FDestroyedOn(ADestroyedOn)
    {
    }
    ~TGateThread() override
    {
        // The wait has to come first: Execute uses Gate and Running, which are destroyed right
        // after this body.
        TerminateAndWait();
        if (FDestroyedOn)
            *FDestroyedOn = GetThreadName();
        // Signalled last, because a waiting test reads the recorded thread name as soon as this
        // event is set.
        if (FDestroyed)
            FDestroyed->SetEvent();
    }
    // Manual reset and initially unset: once set, it stays open, so it may be opened even before
    // the thread starts.
    TEvent Gate{true, false};
    TEvent Running{true, false};
    // When false, Terminate alone does not end the thread; only opening Gate does.
    bool StopOnTerminate = true;

protected:
    void Execute() override
    {
        Running.SetEvent();
        Gate.WaitFor();
        // A result of 7 means the body ended by the gate and not by termination. With
        // StopOnTerminate false it is set even after Terminate.
        if (!(StopOnTerminate && Terminated()))
            SetReturnValue(7);
    }
    void TerminatedSet() override
    {
        // Wakes a body blocked on the gate. Without this the destructor's TerminateAndWait would
        // never return for a thread nobody released.
        if (StopOnTerminate)
            Gate.SetEvent();
    }

private:
    TEvent *FDestroyed;
    QString *FDestroyedOn;
};

// Captures the finished flag, the handle, SP and ST in that order. LE can be any number, so it is
// matched but not captured.
const QRegularExpression kStartFailed(
    QStringLiteral(R"(^Thread start failed \(F=(\d) Ex=0 LE=-?\d+ H=(\d+) SP=(\d) ST=(\d)\)$)"));

TEST(SuThread, StartingARunningThreadReportsItsState)
{
    TGateThread t(true);
    t.Start();
    try {
        // The gate is still closed, so the thread cannot have finished and F must be 0.
        t.Start();
        FAIL() << "a second Start must raise";
    } catch (const EThread &e) {
        const auto m = kStartFailed.match(e.Message());
        ASSERT_TRUE(m.hasMatch()) << e.Message().toStdString();
        EXPECT_EQ(m.captured(1), "0");
        EXPECT_EQ(m.captured(2).toULongLong(), t.Handle());
        EXPECT_NE(t.Handle(), 0u);
        EXPECT_EQ(m.captured(3), "1");
        EXPECT_EQ(m.captured(4), "1");
    }
    t.Gate.SetEvent();
    // The refused second Start left the running thread undisturbed: it still ends normally with 7.
    EXPECT_EQ(t.WaitFor(), 7);
}

TEST(SuThread, StartingAFinishedThreadReportsFinished)
{
    TGateThread t(true);
    // Opened ahead of Start so that Execute runs straight through; WaitFor then makes the end
    // certain before the second Start.
    t.Gate.SetEvent();
    t.Start();
    t.WaitFor();
    try {
        t.Start();
        FAIL() << "Start after the end must raise";
    } catch (const EThread &e) {
        const auto m = kStartFailed.match(e.Message());
        ASSERT_TRUE(m.hasMatch()) << e.Message().toStdString();
        EXPECT_EQ(m.captured(1), "1");
    }
}

TEST(SuThread, CreateStartsAThreadThatWasNotMadeSuspended)
{
    class TRunner : public TSuThread
    {
    public:
        std::atomic<bool> Ran{false};
        // Execute writes to Ran, a member of this class, so the thread must be over before the
        // member goes.
        ~TRunner() override { TerminateAndWait(); }

    protected:
        void Execute() override { Ran = true; }
    };
    std::unique_ptr<TRunner> t(TThread::Create<TRunner>());
    t->WaitFor();
    EXPECT_TRUE(t->Ran);
    EXPECT_TRUE(t->AutoHandleException);
    try {
        t->Start();
        FAIL();
    } catch (const EThread &e) {
        EXPECT_TRUE(e.Message().contains("SP=0")) << e.Message().toStdString();
    }
}

TEST(SuThread, AnonymousThreadRunsAndFreesItself)
{
    std::atomic<int> calls{0};
    TThread *t = TSuThread::CreateAnonymousThread([&] { ++calls; }, QString(), true);
    EXPECT_FALSE(t->Started());
    // Taken before Start, because the thread may delete itself at any moment afterwards and t must
    // not be touched again. The handle stays usable.
    const TThreadWaitHandle done = t->WaitHandle();
    t->Start();
    ASSERT_TRUE(done->WaitFor(10000));
    EXPECT_EQ(calls.load(), 1);
}

TEST(SuThread, WaitForOnAThreadThatFreesItselfRaises)
{
    TThread *t = TSuThread::CreateAnonymousThread([] {}, QString(), true);
    EXPECT_THROW(t->WaitFor(), EThread);
    delete t; // never started: still ours
}

TEST(SuThread, EscapedExceptionIsKeptAndReported)
{
    class TThrower : public TSuThread
    {
    public:
        TThrower() : TSuThread(true) {}

    protected:
        void Execute() override { throw Exception(QStringLiteral("disk on fire")); }
    };
    QString reported;
    const auto saved = TThreadEx::OnUnhandledException;
    // The handler is shared by the whole process, and this one refers to a local variable. It is
    // therefore put back before the test returns.
    TThreadEx::OnUnhandledException = [&](TThread *, std::exception_ptr E) {
        try {
            std::rethrow_exception(E);
        } catch (const Exception &e) {
            reported = e.Message();
        }
    };
    TThrower t;
    t.Start();
    t.WaitFor();
    TThreadEx::OnUnhandledException = saved;
    EXPECT_EQ(reported, "disk on fire");
    ASSERT_TRUE(t.FatalException());
    EXPECT_THROW(std::rethrow_exception(t.FatalException()), Exception);
}

TEST(SuThread, EventResets)
{
    TEvent autoReset(false, false);
    EXPECT_EQ(autoReset.WaitFor(0), TWaitResult::wrTimeout);
    autoReset.SetEvent();
    // Two sets on an auto-reset event do not add up: the first wait consumes the signal and the
    // second times out.
    autoReset.SetEvent();
    EXPECT_EQ(autoReset.WaitFor(0), TWaitResult::wrSignaled);
    EXPECT_EQ(autoReset.WaitFor(0), TWaitResult::wrTimeout);

    TEvent manual(true, true);
    EXPECT_EQ(manual.WaitFor(0), TWaitResult::wrSignaled);
    EXPECT_EQ(manual.WaitFor(0), TWaitResult::wrSignaled);
    manual.ResetEvent();
    EXPECT_EQ(manual.WaitFor(0), TWaitResult::wrTimeout);
}

// ------------------------------------------------------------------ background termination

TEST(TerminateThreadBackground, NullThreadReturnsAtOnce)
{
    TerminateThreadBackground(nullptr, 10000);
}

TEST(TerminateThreadBackground, WaitsForTheTerminatorWhichFreesTheThread)
{
    TEvent destroyed(true, false);
    QString destroyedOn;
    auto *t = new TGateThread(true, &destroyed, &destroyedOn);
    t->Start();
    TerminateThreadBackground(t, 10000);
    EXPECT_EQ(destroyed.WaitFor(0), TWaitResult::wrSignaled);
    // The name shows that the terminator's thread ran the destructor. Linux keeps at most 15
    // characters of a thread name, hence "ThreadBackgroun".
    EXPECT_EQ(destroyedOn, QString("ThreadBackgroundTerminate").left(15));
}

TEST(TerminateThreadBackground, WithoutWaitReturnsWhileTheThreadStillRuns)
{
    TEvent destroyed(true, false);
    auto *t = new TGateThread(true, &destroyed);
    t->StopOnTerminate = false; // ends only when the gate opens
    // Taken while t is still ours. The gate lives on after the hand-over because the destructor
    // waits for Execute, which waits for this gate.
    TEvent &gate = t->Gate;
    t->Start();
    // Makes sure the body has been entered before termination is requested.
    ASSERT_EQ(t->Running.WaitFor(10000), TWaitResult::wrSignaled);
    TerminateThreadBackground(t, 0);
    EXPECT_EQ(destroyed.WaitFor(0), TWaitResult::wrTimeout);
    gate.SetEvent();
    EXPECT_EQ(destroyed.WaitFor(10000), TWaitResult::wrSignaled);
}

TEST(TerminateThreadBackground, ThreadThatFreesItselfIsOnlyWaitedFor)
{
    TEvent stop(true, false);
    TThread *t = TThread::CreateAnonymousThread([&] { stop.WaitFor(); });
    // The handle is the way to watch the end, since the thread object deletes itself.
    const TThreadWaitHandle done = t->WaitHandle();
    t->Start();
    TerminateThreadBackground(t, 0); // it ends only when told to, not by Terminate
    EXPECT_FALSE(done->IsSignaled());
    stop.SetEvent();
    EXPECT_TRUE(done->WaitFor(10000));
}

} // namespace
