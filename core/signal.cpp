/*
 * Keeps a signal's listeners in a list that is replaced, not edited: a change copies the current
 * one, alters the copy and publishes it, so an emission walking its snapshot is undisturbed.
 * FChangeLock spans a whole change and FLock, taken inside it, covers just the pointer. A
 * disconnect starts at the slot, which clears its flag and then asks the core to drop it.
 */
#include "core/signal.h"

#include <QObject>

namespace vc {

namespace detail {

SlotBase::~SlotBase() = default;

void SlotBase::Detach()
{
    // The exchange lets a single caller past, so the context watch is undone once even when
    // Disconnect and RemoveAll meet on the same slot.
    if (!FConnected.exchange(false, std::memory_order_acq_rel))
        return;
    if (FHasContext)
        QObject::disconnect(FContextWatch);
}

void SlotBase::Disconnect()
{
    if (!FConnected.load(std::memory_order_acquire))
        return;
    Detach();
    // The lock fails once the core is being destroyed, and otherwise keeps it alive during Remove.
    if (const std::shared_ptr<SignalCore> owner = FOwner.lock())
        owner->Remove(this);
}

SignalCore::~SignalCore()
{
    RemoveAll();
}

std::weak_ptr<SlotBase> SignalCore::Add(std::shared_ptr<SlotBase> ASlot, QObject *AContext, bool AHasContext)
{
    if (!ASlot || (AHasContext && !AContext))
        return {};
    // Weak, because the core's list owns the slot and a strong pointer back would keep both alive.
    ASlot->FOwner = weak_from_this();
    if (AHasContext) {
        ASlot->FHasContext = true;
        ASlot->FContext = AContext;
        // Drops the listener from the list as soon as its context goes; the emission's own
        // check of the context covers the time until then.
        std::weak_ptr<SlotBase> weak = ASlot;
        ASlot->FContextWatch = QObject::connect(AContext, &QObject::destroyed, [weak] {
            if (const std::shared_ptr<SlotBase> s = weak.lock())
                s->Disconnect();
        });
    }
    // Taken before ASlot is moved into the list below.
    std::weak_ptr<SlotBase> result = ASlot;
    std::lock_guard change(FChangeLock);
    const std::shared_ptr<const SlotList> old = Snapshot();
    auto list = std::make_shared<SlotList>();
    if (old) {
        list->reserve(old->size() + 1);
        *list = *old;
    }
    list->push_back(std::move(ASlot));
    Publish(std::move(list));
    return result;
}

void SignalCore::Remove(const SlotBase *ASlot)
{
    std::lock_guard change(FChangeLock);
    const std::shared_ptr<const SlotList> old = Snapshot();
    if (!old)
        return;
    auto list = std::make_shared<SlotList>();
    list->reserve(old->size());
    for (const std::shared_ptr<SlotBase> &s : *old)
        if (s.get() != ASlot)
            list->push_back(s);
    if (list->size() == old->size())
        return;
    // An empty list is published as null, which Signal::empty() relies on.
    Publish(list->empty() ? nullptr : std::move(list));
}

void SignalCore::RemoveAll()
{
    // Declared outside the block so that slots are detached, and possibly destroyed, after
    // FChangeLock is released.
    std::shared_ptr<const SlotList> old;
    {
        std::lock_guard change(FChangeLock);
        old = Snapshot();
        Publish(nullptr);
    }
    if (old)
        for (const std::shared_ptr<SlotBase> &s : *old)
            s->Detach();
}

void SignalCore::Publish(std::shared_ptr<const SlotList> AList)
{
    std::lock_guard g(FLock);
    FSlots.swap(AList); // the old list is released after the lock
}

std::shared_ptr<const SlotList> SignalCore::Snapshot() const
{
    std::lock_guard g(FLock);
    return FSlots;
}

} // namespace detail

void Connection::disconnect() const
{
    if (const std::shared_ptr<detail::SlotBase> s = FSlot.lock())
        s->Disconnect();
}

bool Connection::connected() const
{
    const std::shared_ptr<detail::SlotBase> s = FSlot.lock();
    return s && s->Connected();
}

ScopedConnection &ScopedConnection::operator=(ScopedConnection &&AOther) noexcept
{
    if (this != &AOther) {
        FConnection.disconnect();
        // Leaves AOther empty, so its destructor disconnects nothing.
        FConnection = std::exchange(AOther.FConnection, {});
    }
    return *this;
}

ScopedConnection &ScopedConnection::operator=(Connection AConnection)
{
    FConnection.disconnect();
    FConnection = std::move(AConnection);
    return *this;
}

} // namespace vc
