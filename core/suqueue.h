#pragma once
// A fixed-size ring of the most recent values: once full, Add overwrites the oldest.
// No lock of its own; the owner serialises access. Set Size before use.
//
//   TSuQueue<TBOListeners> q; q.SetSize(60); q.Add(sample); q.Items(0) is the oldest.
#include "core/exception.h"

#include <QString>
#include <QtGlobal>

#include <vector>

template <class T> class TSuQueue
{
public:
    TSuQueue() = default;

    int Size() const { return FSize; }
    // A different size empties the queue; the current size changes nothing.
    void SetSize(int Value)
    {
        if (Value == FSize)
            return;
        if (Value < 0)
            throw Exception(QStringLiteral("Invalid queue size (%1).").arg(Value));
        FSize = Value;
        L.assign(static_cast<size_t>(Value), T());
        FStart = 0;
        FPos = -1;
    }

    // Appends Value, overwriting the oldest element when the queue is full.
    void Add(const T &Value)
    {
        if (FSize == 0)
            throw Exception(QStringLiteral("Queue size is zero."));
        const bool hadItems = FPos >= 0;
        FPos = (FPos + 1) % FSize;
        if (FPos >= Length())
            throw Exception(QString::asprintf("Index out of range (%d/%d)", FPos, Length()));
        L[static_cast<size_t>(FPos)] = Value;
        if (hadItems && FPos == FStart)
            FStart = (FStart + 1) % FSize;
    }

    int Count() const
    {
        if (FPos == -1)
            return 0;
        CheckSize();
        return ((FPos + FSize - FStart) % FSize) + 1;
    }

    // The element Index places after the oldest (0 = oldest); the caller keeps Index
    // below Count().
    const T &Items(int Index) const { return L[Slot(Index)]; }
    T GetItem(int Index) const { return L[Slot(Index)]; }
    void SetItem(int Index, const T &Value) { L[Slot(Index)] = Value; }

private:
    int Length() const { return static_cast<int>(L.size()); }

    void CheckSize() const
    {
        if (FSize == 0)
            throw Exception(QStringLiteral("Queue size is zero."));
    }

    size_t Slot(int Index) const
    {
        CheckSize();
        const qint64 p = (static_cast<qint64>(Index) + FStart) % FSize;
        if (p < 0 || p >= Length())
            throw Exception(QString::asprintf("Index out of range (%lld %d/%d/%d)",
                                              static_cast<long long>(p), Index, FStart, Length()));
        return static_cast<size_t>(p);
    }

    std::vector<T> L;
    int FSize = 0;
    int FStart = 0;
    int FPos = 0;
};
