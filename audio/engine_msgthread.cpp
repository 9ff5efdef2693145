#include "audio/engine_msgthread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <pthread.h>
#include <unordered_map>

// ---- hidden engine windows ------------------------------------------------------------
namespace {

struct TEngineWindow
{
    TEngineWndProc Proc;
    QObject *Ctx = nullptr; // lives on the window's thread; queued calls go through it
    // Ctx's thread, read without Ctx: a sender that found the window may meet Ctx already
    // deleted by the window's end
    QThread *Thread = nullptr;
    std::atomic<bool> Alive{true};
};

std::mutex GWindowsLock;
std::unordered_map<uint64_t, std::shared_ptr<TEngineWindow>> &Windows()
{
    static auto *m = new std::unordered_map<uint64_t, std::shared_ptr<TEngineWindow>>;
    return *m;
}
std::atomic<uint64_t> GNextWindow{1};

struct TSendState
{
    std::mutex M;
    std::condition_variable C;
    bool Done = false;
    bool Handled = false;
};

// Marks the send finished when the queued call has run, or when it was dropped unrun
// (its window's object was deleted first).
struct TSendToken
{
    std::shared_ptr<TSendState> S;
    ~TSendToken()
    {
        std::lock_guard l(S->M);
        S->Done = true;
        S->C.notify_all();
    }
};

} // namespace

uint64_t AllocateEngineWindow(TEngineWndProc AProc)
{
    auto w = std::make_shared<TEngineWindow>();
    w->Proc = std::move(AProc);
    w->Ctx = new QObject;
    w->Thread = w->Ctx->thread();
    const uint64_t id = GNextWindow.fetch_add(1);
    std::lock_guard l(GWindowsLock);
    Windows()[id] = std::move(w);
    return id;
}

void DeallocateEngineWindow(uint64_t AWnd)
{
    std::shared_ptr<TEngineWindow> w;
    {
        std::lock_guard l(GWindowsLock);
        auto it = Windows().find(AWnd);
        if (it == Windows().end())
            return;
        w = it->second;
        Windows().erase(it);
        w->Alive = false;
    }
    // Calls queued before this run first and see the window gone. Proc is read on the
    // window's thread only, so it is let go there.
    if (w->Thread == QThread::currentThread() && QCoreApplication::instance()) {
        w->Proc = nullptr;
        w->Ctx->deleteLater();
    } else {
        QMetaObject::invokeMethod(
            w->Ctx,
            [w] {
                w->Proc = nullptr;
                delete w->Ctx;
            },
            Qt::QueuedConnection);
    }
}

bool SendEngineMessage(uint64_t AWnd, uint32_t AMsg, uint64_t AWParam, int64_t ALParam,
                       const std::atomic<bool> *AAbort)
{
    std::shared_ptr<TEngineWindow> w;
    {
        std::lock_guard l(GWindowsLock);
        auto it = Windows().find(AWnd);
        if (it == Windows().end())
            return false;
        w = it->second;
    }
    if (w->Thread == QThread::currentThread()) {
        if (!w->Alive || !w->Proc)
            return false;
        TEngineWndProc p = w->Proc; // the procedure may free its window
        p(AMsg, AWParam, ALParam);
        return true;
    }
    auto state = std::make_shared<TSendState>();
    {
        auto token = std::make_shared<TSendToken>();
        token->S = state;
        std::lock_guard l(GWindowsLock);
        if (!w->Alive)
            return false;
        QMetaObject::invokeMethod(
            w->Ctx,
            [w, token, AMsg, AWParam, ALParam] {
                if (!w->Alive || !w->Proc)
                    return;
                TEngineWndProc p = w->Proc;
                p(AMsg, AWParam, ALParam);
                std::lock_guard sl(token->S->M);
                token->S->Handled = true;
            },
            Qt::QueuedConnection);
    }
    std::unique_lock l(state->M);
    while (!state->Done) {
        if (AAbort && AAbort->load())
            return false;
        state->C.wait_for(l, std::chrono::milliseconds(100));
    }
    return state->Handled;
}

// ---- the message thread -------------------------------------------------------------
namespace {
constexpr size_t kQueueCapacity = 4096;
}

TMsgThread::TMsgThread() : TSuThread(true)
{
    FList.reserve(kQueueCapacity);
}

TMsgThread::~TMsgThread()
{
    FStopping = true;
    Terminate();
    FEvent.SetEvent();
    if (Started() && !Finished())
        WaitFor();
}

void TMsgThread::TerminatedSet()
{
    FStopping = true;
    FEvent.SetEvent();
}

void TMsgThread::Send(uint64_t AWnd, uint32_t AMsg, uint64_t AWParam, int64_t ALParam)
{
    if (Terminated())
        return;
    {
        std::lock_guard l(FSync);
        FList.push_back(TMessageItem{AMsg, AWParam, ALParam, AWnd});
        FCount.exchange(int(FList.size()));
    }
    FEvent.SetEvent();
}

void TMsgThread::Execute()
{
    pthread_setname_np(pthread_self(), "AE_MsgThread");
    std::vector<TMessageItem> local;
    local.reserve(kQueueCapacity);
    while (!Terminated()) {
        FEvent.WaitFor(-1);
        {
            std::lock_guard l(FSync);
            if (Terminated())
                FList.clear();
            local.swap(FList);
            FCount2.exchange(int(local.size()));
            FCount.exchange(int(FList.size()));
        }
        for (const TMessageItem &m : local) {
            if (Terminated())
                break;
            SendEngineMessage(m.Wnd, m.Msg, m.WParam, m.LParam, &FStopping);
        }
        local.clear();
        FCount2.exchange(0);
    }
}

namespace {
std::mutex GMsgThreadLock;
TMsgThread *GMsgThread = nullptr;
} // namespace

TMsgThread *EngineMsgThread()
{
    std::lock_guard l(GMsgThreadLock);
    if (!GMsgThread) {
        GMsgThread = new TMsgThread;
        GMsgThread->Start();
        static bool registered = false;
        if (!registered) {
            registered = true;
            std::atexit(FinalizeEngineMsgThread);
        }
    }
    return GMsgThread;
}

void FinalizeEngineMsgThread()
{
    TMsgThread *t;
    {
        std::lock_guard l(GMsgThreadLock);
        t = GMsgThread;
        GMsgThread = nullptr;
    }
    delete t;
}

void QueueEngineMessage(uint64_t AWnd, uint32_t AMsg, uint64_t AWParam, int64_t ALParam)
{
    EngineMsgThread()->Send(AWnd, AMsg, AWParam, ALParam);
}

// ---- duration limit -----------------------------------------------------------------
namespace {
std::mutex GTotalsLock;
std::unordered_map<int32_t, double> &Totals()
{
    static auto *m = new std::unordered_map<int32_t, double>;
    return *m;
}
} // namespace

TDurationLimitData::TDurationLimitData(int32_t ALimit, int32_t AEventID, uint64_t AWnd)
    : FLimit(ALimit), FEventID(AEventID), FWnd(AWnd)
{
}

void RegisterDurationEvent(int32_t AEventID)
{
    std::lock_guard l(GTotalsLock);
    Totals().try_emplace(AEventID, 0.0);
}

double GetDurationTotal(int32_t AEventID)
{
    std::lock_guard l(GTotalsLock);
    auto it = Totals().find(AEventID);
    return it == Totals().end() ? 0.0 : it->second;
}

void ResetDurationTotals()
{
    std::lock_guard l(GTotalsLock);
    for (auto &e : Totals())
        e.second = 0.0;
}

void DurationLimitDSP(HDSP, DWORD channel, void *, DWORD length, void *user)
{
    auto *d = static_cast<TDurationLimitData *>(user);
    if (d->FDone.load())
        return;
    // The buffer holds float samples whatever the channel's own format.
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(channel, &info) || info.freq == 0 || info.chans == 0)
        return;
    const double secs = double(length) / (4.0 * info.chans * info.freq);
    bool over = false;
    {
        std::lock_guard l(GTotalsLock);
        auto it = Totals().find(d->FEventID);
        if (it == Totals().end())
            return; // never registered: nothing to count against
        const double total = it->second + secs;
        if (total > d->FLimit) {
            over = true;
            it->second = 0.0; // the next item of the event starts a new count
        } else {
            it->second = total;
        }
    }
    if (over) {
        d->FDone = true;
        QueueEngineMessage(d->FWnd, WM_ENGINE_DURATIONLIMIT, 0, 0);
    }
}
