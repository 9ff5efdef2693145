/*
 * Checks that a Signal calls its listeners synchronously, in connection order, and stays
 * consistent while the set of listeners changes. Most tests connect lambdas that append a letter
 * or number to a local record, emit, and compare the record, so both a missing call and a wrong
 * order show up. The later tests end connections in different ways (handle, scoped handle,
 * destroyed QObject context, destroyed signal), during an emission or between two. The lambdas
 * capture locals by reference, so those locals have to outlive the last emission that reaches
 * them.
 */
#include "core/signal.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vc::Connection;
using vc::ScopedConnection;
using vc::Signal;

TEST(Signal, ReachesEveryListenerInConnectionOrderWithTheArguments)
{
    Signal<int, const std::string &> sig;
    std::vector<std::string> calls;
    // The pointer is captured by value because the loop variable is gone when the signal is
    // emitted; the literals it points to live as long as the program.
    for (const char *name : {"a", "b", "c"})
        sig.connect([&calls, name](int n, const std::string &s) { calls.push_back(name + std::to_string(n) + s); });

    sig(1, "x");
    sig(2, "y");
    EXPECT_EQ(calls, (std::vector<std::string>{"a1x", "b1x", "c1x", "a2y", "b2y", "c2y"}));
}

TEST(Signal, WithoutListenersEmittingDoesNothing)
{
    Signal<int> sig;
    EXPECT_TRUE(sig.empty());
    sig(1);
    sig.connect(nullptr); // an empty function is no listener
    EXPECT_TRUE(sig.empty());
}

TEST(Signal, ListenersWriteThroughReferenceArguments)
{
    Signal<int &> sig;
    // The result depends on the order: (1 + 1) * 10 = 20, while the reverse order would give 1 *
    // 10 + 1 = 11.
    sig.connect([](int &v) { v += 1; });
    sig.connect([](int &v) { v *= 10; });
    int value = 1;
    sig(value);
    EXPECT_EQ(value, 20);
}

// What a listener does to the list while the signal is emitting; "b" is the acting one,
// listeners are "a", "b", "c" in that order.
enum class Change { DisconnectSelf, DisconnectLater, DisconnectEarlier, ConnectNew, DisconnectAll };

struct ChangeCase
{
    const char *Name;
    Change What;
    std::string First;  // calls of the first emission
    std::string Second; // calls of the second
};

class SignalChangedDuringEmission : public ::testing::TestWithParam<ChangeCase>
{
};

TEST_P(SignalChangedDuringEmission, WalksTheListAsItWasAndHonoursDisconnects)
{
    const ChangeCase &c = GetParam();
    Signal<> sig;
    std::string calls;
    // The handles exist before any listener because b's lambda refers to all three; cc is assigned
    // after that lambda is connected but before the first emission can use it.
    Connection a, b, cc;
    bool acted = false;
    a = sig.connect([&] { calls += 'a'; });
    b = sig.connect([&] {
        calls += 'b';
        if (acted)
            return;
        // Limits the change to the first emission, so the second one shows the list that results
        // from it.
        acted = true;
        switch (c.What) {
        case Change::DisconnectSelf: b.disconnect(); break;
        case Change::DisconnectLater: cc.disconnect(); break;
        case Change::DisconnectEarlier: a.disconnect(); break;
        case Change::ConnectNew: sig.connect([&] { calls += 'n'; }); break;
        case Change::DisconnectAll: sig.disconnectAll(); break;
        }
    });
    cc = sig.connect([&] { calls += 'c'; });

    sig();
    EXPECT_EQ(calls, c.First);
    calls.clear();
    sig();
    EXPECT_EQ(calls, c.Second);
}

// An emission doesn't pick up listeners added during it, hence no "n" in the first "abc", but it
// does skip those cut off before their turn. DisconnectLater therefore gives "ab" at once, while
// DisconnectEarlier still gives "abc", since a had already run.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignalChangedDuringEmission,
    ::testing::Values(ChangeCase{"DisconnectSelf", Change::DisconnectSelf, "abc", "ac"},
                      ChangeCase{"DisconnectLater", Change::DisconnectLater, "ab", "ab"},
                      ChangeCase{"DisconnectEarlier", Change::DisconnectEarlier, "abc", "bc"},
                      ChangeCase{"ConnectNew", Change::ConnectNew, "abc", "abcn"},
                      ChangeCase{"DisconnectAll", Change::DisconnectAll, "ab", ""}),
    [](const ::testing::TestParamInfo<ChangeCase> &I) { return std::string(I.param.Name); });

TEST(Signal, ListenerMayDestroyTheSenderWhileItIsEmitting)
{
    auto sig = std::make_unique<Signal<>>();
    std::string calls;
    sig->connect([&] {
        calls += 'a';
        // The signal dies while its own call operator is on the stack, so the emission may not
        // touch the signal's members once this listener returns.
        sig.reset();
    });
    sig->connect([&] { calls += 'b'; });
    (*sig)();
    EXPECT_EQ(calls, "a"); // the rest went with the sender
    EXPECT_EQ(sig, nullptr);
}

// How a listener's owner goes away before the sender emits.
enum class Gone { ContextDestroyed, ScopedDestroyed, ScopedReassigned, HandleDisconnected };

class SignalListenerGone : public ::testing::TestWithParam<Gone>
{
};

TEST_P(SignalListenerGone, IsNeverCalledAgain)
{
    Signal<int> sig;
    // The listener filling kept stays connected throughout and shows that ending one connection
    // leaves its neighbour alone.
    std::vector<int> kept, dropped;
    sig.connect([&](int v) { kept.push_back(v); });

    auto context = std::make_unique<QObject>();
    ScopedConnection scoped;
    Connection handle;
    switch (GetParam()) {
    case Gone::ContextDestroyed: handle = sig.connect(context.get(), [&](int v) { dropped.push_back(v); }); break;
    case Gone::ScopedDestroyed:
    case Gone::ScopedReassigned:
    case Gone::HandleDisconnected:
        handle = sig.connect([&](int v) { dropped.push_back(v); });
        // Both objects now refer to one connection, so handle can still report its state after
        // scoped has ended it.
        scoped = handle;
        break;
    }
    sig(1);
    // Without this check, a handle that never got connected would also pass the final
    // EXPECT_FALSE.
    EXPECT_TRUE(handle.connected());

    switch (GetParam()) {
    case Gone::ContextDestroyed: context.reset(); break;
    case Gone::ScopedDestroyed: {
        // The connection moves into local and ends with this block; scoped itself lives until the
        // end of the test, too late for the second emission.
        ScopedConnection local = std::move(scoped);
        break;
    }
    case Gone::ScopedReassigned: scoped = sig.connect([](int) {}); break;
    case Gone::HandleDisconnected:
        scoped.release();
        handle.disconnect();
        handle.disconnect(); // twice is harmless
        break;
    }
    sig(2);
    EXPECT_EQ(kept, (std::vector<int>{1, 2}));
    EXPECT_EQ(dropped, (std::vector<int>{1}));
    EXPECT_FALSE(handle.connected());
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalListenerGone,
                         ::testing::Values(Gone::ContextDestroyed, Gone::ScopedDestroyed, Gone::ScopedReassigned,
                                           Gone::HandleDisconnected));

TEST(Signal, ContextDestroyedDuringEmissionStopsItsListener)
{
    Signal<> sig;
    std::string calls;
    auto context = std::make_unique<QObject>();
    sig.connect([&] {
        calls += 'a';
        // In the second emission context is already null and this does nothing, so the result is
        // "aa": b is skipped both times.
        context.reset();
    });
    sig.connect(context.get(), [&] { calls += 'b'; });
    sig();
    sig();
    EXPECT_EQ(calls, "aa");
}

TEST(Signal, NullContextConnectsNothing)
{
    Signal<> sig;
    bool called = false;
    const Connection c = sig.connect(nullptr, [&] { called = true; });
    sig();
    EXPECT_FALSE(called);
    EXPECT_FALSE(c.connected());
    EXPECT_TRUE(sig.empty());
}

TEST(Signal, SenderDestroyedFirstLeavesHandlesInert)
{
    auto context = std::make_unique<QObject>();
    Connection plain, bound;
    ScopedConnection scoped;
    {
        // The block destroys the signal while the handles and the context live on, so every later
        // call on them has to cope without a sender.
        Signal<> sig;
        plain = sig.connect([] {});
        bound = sig.connect(context.get(), [] {});
        scoped = sig.connect([] {});
    }
    EXPECT_FALSE(plain.connected());
    EXPECT_FALSE(bound.connected());
    EXPECT_FALSE(scoped.connected());
    plain.disconnect();
    bound.disconnect();
    context.reset();  // its watch on the context is gone with the signal
    scoped.disconnect();
}

TEST(Signal, AssignedListenersAreCopiesThatKeepTheirContexts)
{
    Signal<> source, target;
    std::string calls;
    auto context = std::make_unique<QObject>();
    source.connect([&] { calls += 'a'; });
    source.connect(context.get(), [&] { calls += 'b'; });
    const Connection gone = source.connect([&] { calls += 'x'; });
    // Ended before the copy is made, so "x" must not turn up among the target's calls.
    gone.disconnect();
    const Connection old = target.connect([&] { calls += 'o'; });

    target.assignListeners(source);
    EXPECT_FALSE(old.connected()); // taken over, not added to
    target();
    EXPECT_EQ(calls, "ab");

    source.disconnectAll(); // the copies are the target's own
    context.reset();        // but keep their context
    calls.clear();
    target();
    EXPECT_EQ(calls, "a");
}

TEST(Signal, ConnectsAndEmitsFromManyThreadsWithoutLosingListeners)
{
    Signal<int &> sig;
    constexpr int kThreads = 4, kRounds = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                // Each round's connection ends with the loop body, which is why the signal must be
                // empty after the threads are joined.
                ScopedConnection c = sig.connect([](int &v) { ++v; });
                int v = 0;
                sig(v);
                // Listeners of other threads may be connected at this moment and raise v further,
                // so an exact count can't be expected.
                EXPECT_GE(v, 1); // at least our own listener
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_TRUE(sig.empty());
}

// What the hook registry reads as "set": the listeners still to be called.
TEST(Signal, ConnectionCountLeavesOutDisconnectedAndContextlessListeners)
{
    Signal<> sig;
    EXPECT_EQ(sig.connectionCount(), 0u);
    Connection a = sig.connect([] {});
    auto context = std::make_unique<QObject>();
    // The returned handle is discarded, yet the listener stays and is counted: a plain Connection,
    // unlike a ScopedConnection, doesn't disconnect when it is destroyed.
    sig.connect(context.get(), [] {});
    sig.connect(nullptr, [] {}); // connects nothing
    EXPECT_EQ(sig.connectionCount(), 2u);
    // The count drops without an emission in between.
    context.reset();
    EXPECT_EQ(sig.connectionCount(), 1u);
    a.disconnect();
    EXPECT_EQ(sig.connectionCount(), 0u);
}

} // namespace
