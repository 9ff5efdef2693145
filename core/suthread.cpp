/*
 * Runs a worker on a POSIX thread and settles who ends, joins and frees it. Start launches
 * ThreadProc, which calls the virtual Execute, records an escaped exception, frees the object if
 * asked and then signals the end. What must outlive the object, namely the start gate, the join
 * lock and the end signal, sits in a shared block that ThreadProc co-owns. WaitFor and the
 * destructor join under the join lock, so the handle is joined once. TerminateThreadBackground
 * passes a thread to a helper thread that waits for it and disposes of it.
 */
#include "core/suthread.h"

#include "platform/winapi/oserror.h"
#include "platform/winapi/thread.h"

#include <QtGlobal>

#include <chrono>
#include <cstring>

// ---------------------------------------------------------------- TEvent

TEvent::TEvent(bool ManualReset, bool InitialState) : FManualReset(ManualReset), FSignaled(InitialState)
{
}

void TEvent::SetEvent()
{
    // Notified under the lock: a waiter that wakes may destroy the event at once.
    std::lock_guard<std::mutex> g(FLock);
    // The state is a flag, not a counter: two SetEvent calls before anyone waits release an
    // auto-reset waiter once.
    FSignaled = true;
    if (FManualReset)
        FCond.notify_all();
    else
        FCond.notify_one();
}

void TEvent::ResetEvent()
{
    std::lock_guard<std::mutex> g(FLock);
    FSignaled = false;
}

TWaitResult TEvent::WaitFor(int TimeoutMs)
{
    // The predicate filters out spurious wake-ups and lets a signal given before the wait count. A
    // timeout of 0 merely polls.
    std::unique_lock<std::mutex> g(FLock);
    if (TimeoutMs < 0)
        FCond.wait(g, [this] { return FSignaled; });
    else if (!FCond.wait_for(g, std::chrono::milliseconds(TimeoutMs), [this] { return FSignaled; }))
        return TWaitResult::wrTimeout;
    // Cleared under the same lock that saw the flag set, so two waiters cannot both take one
    // auto-reset signal.
    if (!FManualReset)
        FSignaled = false;
    return TWaitResult::wrSignaled;
}

// ---------------------------------------------------------------- vc::TThreadDone

namespace vc {

void TThreadDone::Signal()
{
    std::lock_guard<std::mutex> g(FLock);
    // A one-way latch: nothing resets it, so a wait that begins after the thread has ended returns
    // at once.
    FDone = true;
    FCond.notify_all();
}

bool TThreadDone::IsSignaled()
{
    std::lock_guard<std::mutex> g(FLock);
    return FDone;
}

bool TThreadDone::WaitFor(int TimeoutMs)
{
    std::unique_lock<std::mutex> g(FLock);
    if (TimeoutMs < 0) {
        FCond.wait(g, [this] { return FDone; });
        return true;
    }
    return FCond.wait_for(g, std::chrono::milliseconds(TimeoutMs), [this] { return FDone; });
}

// State that must outlive the thread object: the start gate and the end signal.
struct TThreadShared
{
    std::mutex StartLock;
    std::mutex JoinLock;
    TThreadWaitHandle Done = std::make_shared<TThreadDone>();
};

} // namespace vc

namespace {

struct TThreadStartArg
{
    TThread *Thread;
    std::shared_ptr<vc::TThreadShared> Shared;
};

class TAnonymousThread : public TThread
{
public:
    explicit TAnonymousThread(std::function<void()> AProc) : TThread(true), FProc(std::move(AProc))
    {
        SetFreeOnTerminate(true);
    }

protected:
    void Execute() override
    {
        if (FProc)
            FProc();
    }

private:
    std::function<void()> FProc;
};

} // namespace

// ---------------------------------------------------------------- TThread

TThread::TThread(bool CreateSuspended)
    : FShared(std::make_shared<vc::TThreadShared>()), FCreateSuspended(CreateSuspended)
{
}

TThread::~TThread()
{
    // A thread that was not started has no valid handle to join or detach.
    if (!FStarted.load())
        return;
    std::lock_guard<std::mutex> g(FShared->JoinLock);
    if (FJoined)
        return;
    if (pthread_equal(pthread_self(), FHandle)) {
        // Deleted from its own Execute or while freeing itself: nobody joins it.
        pthread_detach(FHandle);
        return;
    }
    // Sets the flag directly instead of calling Terminate: in a base destructor the descendant's
    // TerminatedSet can no longer be reached. A descendant that must wake its Execute has to do so
    // in its own destructor.
    FTerminated = true;
    pthread_join(FHandle, nullptr);
    FJoined = true;
}

void TThread::Start()
{
    // The gate keeps the new thread from running (and perhaps freeing itself) until the
    // start's bookkeeping is done; the shared state stays alive for the unlock.
    std::shared_ptr<vc::TThreadShared> shared = FShared;
    std::lock_guard<std::mutex> gate(shared->StartLock);
    // Checked under the gate, so of two simultaneous callers the second finds FStarted set and
    // gets the exception. FStarted is not cleared again, which makes a thread object good for one
    // run.
    if (FStarted.load() || FFinished.load())
        throw EThread(QStringLiteral("Cannot call Start on a running or finished thread"));
    auto *arg = new TThreadStartArg{this, shared};
    pthread_t handle{};
    const int rc = pthread_create(&handle, nullptr, &TThread::ThreadProc, arg);
    // pthread_create returns its error number instead of setting errno, so it is stored by hand
    // for TSuThread::Start to report. ThreadProc did not run in this case, so the argument is
    // still ours to delete.
    if (rc != 0) {
        delete arg;
        vc::SetLastOSError(rc);
        throw EThread(QStringLiteral("Thread creation error: %1").arg(QString::fromLocal8Bit(strerror(rc))));
    }
    // Both are written while the new thread is held at the gate, so Execute can rely on Started()
    // and Handle().
    FHandle = handle;
    FStarted = true;
}

void *TThread::ThreadProc(void *AArg)
{
    // Owns the argument until the function returns. Its reference keeps the shared block alive
    // after "delete self" below.
    std::unique_ptr<TThreadStartArg> arg(static_cast<TThreadStartArg *>(AArg));
    { std::lock_guard<std::mutex> gate(arg->Shared->StartLock); }
    TThread *self = arg->Thread;
    self->FThreadID = GetCurrentThreadId();
    // Execute runs even when the thread was terminated before it got going: a thread
    // told to stop at once may still have work to finish (a logger's queue).
    try {
        self->Execute();
    } catch (...) {
        self->FFatalException = std::current_exception();
        // The hook may throw as well; an exception that left the thread function would end the
        // whole process.
        try {
            self->FatalExceptionRaised();
        } catch (...) {
        }
    }
    // Taken while the object still exists, because done->Signal() below runs after a self-freeing
    // thread has been deleted.
    TThreadWaitHandle done = arg->Shared->Done;
    const bool freeIt = self->FreeOnTerminate();
    self->FFinished = true;
    if (freeIt) {
        {
            // Marking it joined makes the destructor return early; otherwise it would detach a
            // second time a thread that is detached here.
            std::lock_guard<std::mutex> g(arg->Shared->JoinLock);
            self->FJoined = true;
        }
        pthread_detach(pthread_self());
        delete self;
    }
    done->Signal();
    return nullptr;
}

void TThread::Terminate()
{
    FTerminated = true;
    TerminatedSet();
}

int TThread::WaitFor()
{
    // A self-freeing thread detaches itself and may be deleted at any moment, so there is nothing
    // to join. Waiting for one goes through its WaitHandle.
    if (FreeOnTerminate())
        throw EThread(QStringLiteral("Cannot call WaitFor on a thread that frees itself"));
    if (!FStarted.load())
        return FReturnValue.load();
    // A second caller blocks here until the first has joined, then finds FJoined set and skips the
    // join; joining one handle twice is undefined.
    std::lock_guard<std::mutex> g(FShared->JoinLock);
    if (!FJoined) {
        if (pthread_equal(pthread_self(), FHandle))
            throw EThread(QStringLiteral("A thread cannot wait for itself"));
        pthread_join(FHandle, nullptr);
        FJoined = true;
    }
    return FReturnValue.load();
}

void TThread::TerminateAndWait()
{
    Terminate();
    if (!FreeOnTerminate())
        WaitFor();
    else if (FStarted.load() && !pthread_equal(pthread_self(), FHandle))
        FShared->Done->WaitFor(-1);
}

void TThread::Free()
{
    if (FreeOnTerminate() && FStarted.load())
        throw EThread(QStringLiteral("Cannot free a thread that frees itself"));
    Terminate();
    WaitFor();
    delete this;
}

uint64_t TThread::Handle() const
{
    return FStarted.load() ? static_cast<uint64_t>(FHandle) : 0;
}

std::exception_ptr TThread::FatalException() const
{
    // FFatalException is a plain field written before the atomic FFinished is set. Testing
    // Finished() first is what makes reading it from another thread sound.
    return Finished() ? FFatalException : nullptr;
}

TThreadWaitHandle TThread::WaitHandle() const
{
    return FShared->Done;
}

TThread *TThread::CreateAnonymousThread(std::function<void()> ThreadProc)
{
    return new TAnonymousThread(std::move(ThreadProc));
}

// ---------------------------------------------------------------- TThreadEx

std::function<void(TThread *, std::exception_ptr)> TThreadEx::OnUnhandledException =
    [](TThread *, std::exception_ptr E) {
        qCritical("Unhandled exception in thread \"%s\": %s", qUtf8Printable(GetThreadName()),
                  qUtf8Printable(DescribeException(E)));
    };

void TThreadEx::FatalExceptionRaised()
{
    // Relies on being called inside ThreadProc's catch block: outside a handler
    // current_exception() would be null.
    if (AutoHandleException && OnUnhandledException)
        OnUnhandledException(this, std::current_exception());
}

// ---------------------------------------------------------------- TSuThread

TSuThread::TSuThread() : TThreadEx(false), FWasCreatedSuspended(false)
{
    AutoHandleException = true;
}

TSuThread::TSuThread(bool CreateSuspended) : TThreadEx(CreateSuspended), FWasCreatedSuspended(CreateSuspended)
{
    AutoHandleException = true;
}

// Hides TThread::Start rather than overriding it, so a call through a TThread pointer gets the
// base's error text. The message built here replaces the original one, and a new OS error is
// stored just when pthread_create failed.
void TSuThread::Start()
{
    try {
        TThread::Start();
    } catch (const EThread &) {
        const int lastError = vc::GetLastOSError();
        throw EThread(QString::asprintf("Thread start failed (F=%d Ex=%d LE=%d H=%lld SP=%d ST=%d)",
                                        Finished() ? 1 : 0, ExternalThread() ? 1 : 0, lastError,
                                        static_cast<long long>(Handle()), FWasCreatedSuspended ? 1 : 0,
                                        Started() ? 1 : 0));
    }
}

TThread *TSuThread::CreateAnonymousThread(std::function<void()> ThreadProc, const QString &AName,
                                          bool AELEnabled)
{
    Q_UNUSED(AName);
    Q_UNUSED(AELEnabled);
    return TThread::CreateAnonymousThread(std::move(ThreadProc));
}

// ---------------------------------------------------------------- terminator

TThreadTerminator::TThreadTerminator(TThread *AThread)
    : TSuThread(true), FThread(AThread), FFreesItself(AThread && AThread->FreeOnTerminate()),
      FWasStarted(AThread && AThread->Started()), FThreadDone(AThread ? AThread->WaitHandle() : nullptr)
{
    SetFreeOnTerminate(true);
}

void TThreadTerminator::Execute()
{
    SetThreadName(QStringLiteral("ThreadBackgroundTerminate"));
    RunInCaller();
}

void TThreadTerminator::RunInCaller()
{
    // A second call does nothing, because FThread is cleared at the end.
    if (!FThread)
        return;
    // A thread that frees itself may be gone any moment: only its wait handle, taken
    // when we were made, is touched here.
    if (FFreesItself) {
        // A self-freeing thread that was not started would not signal its end, so waiting would
        // hang; it is deleted instead.
        if (FWasStarted)
            FThreadDone->WaitFor(-1);
        else
            delete FThread;
    } else {
        // TerminateThreadBackground has already called Terminate, so a TerminatedSet override must
        // bear being called twice.
        FThread->Terminate();
        FThread->WaitFor();
        delete FThread;
    }
    FThread = nullptr;
}

void TerminateThreadBackground(TThread *AThread, int WaitMs)
{
    if (!AThread)
        return;
    AThread->Terminate();
    auto *terminator = new TThreadTerminator(AThread);
    // Taken before the start, since the terminator frees itself and may be gone as soon as it
    // runs.
    TThreadWaitHandle done = terminator->WaitHandle();
    try {
        terminator->Start();
    } catch (const EThread &e) {
        // No thread to spare: do its work here, so nothing is left running unowned.
        qWarning("%s; stopping the thread in the caller instead.", qUtf8Printable(e.Message()));
        // Waits for the thread to end however long that takes; WaitMs does not limit this path.
        terminator->RunInCaller();
        delete terminator;
        return;
    }
    if (WaitMs > 0)
        done->WaitFor(WaitMs);
}
