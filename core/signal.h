#pragma once
// Notifications with many listeners: a `vc::Signal<Args...>` member that any number of
// owners connect to and disconnect from, without knowing of each other.
//
//   vc::Signal<TPlayback *, bool> OnBeforePlay;
//   vc::ScopedConnection c = pb.OnBeforePlay.connect([](TPlayback *, bool) { ... });
//   pb.OnBeforePlay.connect(window, [](TPlayback *, bool) { ... }); // dropped with window
//   OnBeforePlay(this, false);                                       // emits
//
// Listeners run in connection order, on the thread that emits, one after the other. A
// listener may connect or disconnect listeners (itself included) while it runs: the
// emission walks a snapshot of the list, so a listener connected during an emission first
// runs on the next one, and one disconnected during an emission is not called after its
// disconnect. A listener that throws ends the emission; the exception reaches the emitter.
//
// Threads: the list is guarded by a mutex held only to copy or swap a pointer to it (a
// change builds the new list outside it), never while a listener runs, so emitting, connecting and disconnecting may happen on any thread. Only
// a disconnect made on the emitting thread is certain to stop a call already under way;
// from another thread, one call may still be running when disconnect returns. A context
// QObject must be destroyed on the emitting thread (or while nothing emits).
//
// Lifetimes: handles (`Connection`) do not own their listener; a `ScopedConnection`
// disconnects when it goes. When the signal goes first, its handles become inert.
// std::function stays for hooks that answer (a veto, a return value, a provider): those
// have exactly one owner by their nature.
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class QObject;

namespace vc {

namespace detail {

class SignalCore;

// One listener, shared between the signal's list and any emission under way.
class SlotBase
{
public:
    SlotBase() = default;
    SlotBase(const SlotBase &) = delete;
    SlotBase &operator=(const SlotBase &) = delete;
    virtual ~SlotBase();

    bool Live() const
    {
        return FConnected.load(std::memory_order_acquire) && (!FHasContext || !FContext.isNull());
    }
    bool Connected() const { return FConnected.load(std::memory_order_acquire); }
    bool HasContext() const { return FHasContext; }
    QObject *Context() const { return FContext.data(); }
    void Disconnect();

private:
    friend class SignalCore;
    void Detach(); // marks it gone without touching the list (the list is going)

    std::atomic<bool> FConnected{true};
    std::weak_ptr<SignalCore> FOwner;
    bool FHasContext = false;
    QPointer<QObject> FContext;
    QMetaObject::Connection FContextWatch;
};

using SlotList = std::vector<std::shared_ptr<SlotBase>>;

class SignalCore : public std::enable_shared_from_this<SignalCore>
{
public:
    SignalCore() = default;
    SignalCore(const SignalCore &) = delete;
    SignalCore &operator=(const SignalCore &) = delete;
    ~SignalCore();

    // Adds ASlot at the end; a null AContext with AHasContext set connects nothing.
    std::weak_ptr<SlotBase> Add(std::shared_ptr<SlotBase> ASlot, QObject *AContext, bool AHasContext);
    void Remove(const SlotBase *ASlot);
    void RemoveAll();
    std::shared_ptr<const SlotList> Snapshot() const;

private:
    void Publish(std::shared_ptr<const SlotList> AList);

    std::mutex FChangeLock;   // one change at a time; held while the new list is built
    mutable std::mutex FLock; // guards FSlots only: held to copy or swap the pointer
    std::shared_ptr<const SlotList> FSlots; // replaced, never changed in place
};

} // namespace detail

// A handle to one listener; copies name the same listener. Default-constructed, or once
// the listener or its signal is gone, it does nothing.
class Connection
{
public:
    Connection() = default;
    explicit Connection(std::weak_ptr<detail::SlotBase> ASlot) : FSlot(std::move(ASlot)) {}

    void disconnect() const;
    bool connected() const;

private:
    std::weak_ptr<detail::SlotBase> FSlot;
};

// Owns one connection and disconnects it when destroyed or given another.
class ScopedConnection
{
public:
    ScopedConnection() = default;
    ScopedConnection(Connection AConnection) : FConnection(std::move(AConnection)) {}
    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;
    ScopedConnection(ScopedConnection &&AOther) noexcept : FConnection(std::exchange(AOther.FConnection, {})) {}
    ScopedConnection &operator=(ScopedConnection &&AOther) noexcept;
    ScopedConnection &operator=(Connection AConnection);
    ~ScopedConnection() { FConnection.disconnect(); }

    void disconnect() { std::exchange(FConnection, {}).disconnect(); }
    bool connected() const { return FConnection.connected(); }
    // Gives the connection up without disconnecting it.
    Connection release() { return std::exchange(FConnection, {}); }

private:
    Connection FConnection;
};

template <class... Args> class Signal
{
public:
    using Function = std::function<void(Args...)>;

    Signal() : FCore(std::make_shared<detail::SignalCore>()) {}
    Signal(const Signal &) = delete;
    Signal &operator=(const Signal &) = delete;
    ~Signal() { FCore->RemoveAll(); }

    Connection connect(Function AFn) { return Connection(FCore->Add(Make(std::move(AFn)), nullptr, false)); }
    // The listener is dropped when AContext is destroyed; a null AContext connects nothing.
    Connection connect(QObject *AContext, Function AFn)
    {
        return Connection(FCore->Add(Make(std::move(AFn)), AContext, true));
    }
    void disconnectAll() { FCore->RemoveAll(); }
    // This signal's listeners become copies of ASource's (same functions, same contexts),
    // as when an object takes over another's settings and events.
    void assignListeners(const Signal &ASource)
    {
        if (&ASource == this)
            return;
        FCore->RemoveAll();
        const std::shared_ptr<const detail::SlotList> list = ASource.FCore->Snapshot();
        if (!list)
            return;
        for (const std::shared_ptr<detail::SlotBase> &s : *list)
            if (s->Live())
                FCore->Add(Make(static_cast<const Slot &>(*s).FFn), s->Context(), s->HasContext());
    }
    bool empty() const { return FCore->Snapshot() == nullptr; }
    // Listeners still to be called: those disconnected or whose context is gone do not count.
    std::size_t connectionCount() const
    {
        const std::shared_ptr<const detail::SlotList> list = FCore->Snapshot();
        std::size_t n = 0;
        if (list)
            for (const std::shared_ptr<detail::SlotBase> &s : *list)
                n += s->Live() ? 1 : 0;
        return n;
    }

    void operator()(Args... AArgs) const
    {
        const std::shared_ptr<const detail::SlotList> list = FCore->Snapshot();
        if (!list)
            return;
        for (const std::shared_ptr<detail::SlotBase> &s : *list)
            if (s->Live())
                static_cast<const Slot &>(*s).FFn(AArgs...);
    }

private:
    struct Slot final : detail::SlotBase
    {
        explicit Slot(Function AFn) : FFn(std::move(AFn)) {}
        Function FFn;
    };

    static std::shared_ptr<detail::SlotBase> Make(Function AFn)
    {
        if (!AFn)
            return nullptr;
        return std::make_shared<Slot>(std::move(AFn));
    }

    std::shared_ptr<detail::SignalCore> FCore;
};

namespace detail {
template <class F> struct SignalOfImpl;
template <class... Args> struct SignalOfImpl<void(Args...)>
{
    using Type = Signal<Args...>;
};
template <class... Args> struct SignalOfImpl<std::function<void(Args...)>>
{
    using Type = Signal<Args...>;
};
} // namespace detail

// The signal whose listeners have the function type F, so declarations keep the names of
// the arguments: `vc::SignalOf<void(QObject *Sender)> OnClick;`,
// `vc::SignalOf<TPlaybackEvent> OnMixEvent;`.
template <class F> using SignalOf = typename detail::SignalOfImpl<F>::Type;

} // namespace vc
