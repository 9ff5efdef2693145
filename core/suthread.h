#pragma once
// The worker-thread base of the suite.
//
// TThread is a small thread class in the style the suite's code expects: override
// Execute(), check Terminated() in loops, Start() a thread made suspended, WaitFor() it
// and delete it, or let it free itself (SetFreeOnTerminate). TSuThread adds the crash
// opt-in flag and a start failure that tells the thread's state.
//
//   class TWorker : public TSuThread {
//   public:
//       TWorker() : TSuThread(true) {}
//       ~TWorker() override { TerminateAndWait(); }   // before our members go
//   protected:
//       void Execute() override { SetThreadName("Worker"); while (!Terminated()) ...; }
//   };
//   auto *w = new TWorker; w->Start(); ... w->Terminate(); w->WaitFor(); delete w;
//
// A thread that is not made suspended is started by TThread::Create<T>(...) once the
// whole object is built (a C++ base cannot start a virtual Execute from its constructor).
#include "core/exception.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>

// Thread failures (a start that cannot happen, a wait that cannot be).
class EThread : public Exception
{
public:
    using Exception::Exception;
};

enum class TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError, wrIOCompletion };

// An event a thread waits on. Auto-reset: one waiter is released per SetEvent and the
// event is clear again. Manual reset: stays set until ResetEvent.
class TEvent
{
public:
    explicit TEvent(bool ManualReset = false, bool InitialState = false);
    TEvent(const TEvent &) = delete;
    TEvent &operator=(const TEvent &) = delete;

    void SetEvent();
    void ResetEvent();
    // A negative TimeoutMs waits without a limit.
    TWaitResult WaitFor(int TimeoutMs = -1);

private:
    std::mutex FLock;
    std::condition_variable FCond;
    bool FManualReset;
    bool FSignaled;
};

namespace vc {
// Set when a thread has ended (and, for a thread that frees itself, after it was freed).
// Outlives the thread object, so it can be waited on after the thread is gone.
class TThreadDone
{
public:
    void Signal();
    bool IsSignaled();
    // A negative TimeoutMs waits without a limit. True when signalled.
    bool WaitFor(int TimeoutMs);

private:
    std::mutex FLock;
    std::condition_variable FCond;
    bool FDone = false;
};
struct TThreadShared;
} // namespace vc

using TThreadWaitHandle = std::shared_ptr<vc::TThreadDone>;

class TThread
{
public:
    explicit TThread(bool CreateSuspended);
    // Stops and waits for a thread still running. A descendant whose Execute uses its own
    // members must stop the thread in its own destructor first (TerminateAndWait).
    virtual ~TThread();
    TThread(const TThread &) = delete;
    TThread &operator=(const TThread &) = delete;

    // Runs Execute on a new thread. Raises EThread when the thread was already started or
    // has finished, or when the system cannot make a thread (errno then tells why).
    void Start();
    // Sets the terminated flag; Execute is expected to notice it and return.
    void Terminate();
    // Waits until Execute has returned; answers ReturnValue. Raises EThread for a thread
    // that frees itself, or when called from the thread itself.
    int WaitFor();
    void TerminateAndWait();
    // Terminate, WaitFor and delete, for a thread that does not free itself.
    void Free();

    bool Terminated() const { return FTerminated.load(); }
    bool Started() const { return FStarted.load(); }
    bool Finished() const { return FFinished.load(); }
    bool CreatedSuspended() const { return FCreateSuspended; }
    // Threads of this class are always made here, never adopted from outside.
    bool ExternalThread() const { return false; }
    bool FreeOnTerminate() const { return FFreeOnTerminate.load(); }
    void SetFreeOnTerminate(bool Value) { FFreeOnTerminate = Value; }
    // The system's thread handle as a number; 0 before the start.
    uint64_t Handle() const;
    // Kernel id of the thread; 0 before it runs.
    uint32_t ThreadID() const { return FThreadID.load(); }
    int ReturnValue() const { return FReturnValue.load(); }
    // The exception that escaped Execute, if one did.
    std::exception_ptr FatalException() const;
    // Signalled when the thread has ended (after it freed itself, when it does).
    TThreadWaitHandle WaitHandle() const;

    // Makes a T and starts it unless it was made suspended.
    template <class T, class... Args> static T *Create(Args &&...args)
    {
        T *t = new T(std::forward<Args>(args)...);
        if (!t->CreatedSuspended()) {
            try {
                t->Start();
            } catch (...) {
                delete t;
                throw;
            }
        }
        return t;
    }

    // A suspended thread that runs ThreadProc and frees itself; the caller starts it.
    static TThread *CreateAnonymousThread(std::function<void()> ThreadProc);

protected:
    virtual void Execute() = 0;
    // Called by Terminate, on the terminating thread.
    virtual void TerminatedSet() {}
    // Called on the thread, inside the handler, after an exception escaped Execute.
    virtual void FatalExceptionRaised() {}
    void SetReturnValue(int Value) { FReturnValue = Value; }

private:
    static void *ThreadProc(void *AArg);

    std::shared_ptr<vc::TThreadShared> FShared;
    const bool FCreateSuspended;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FFreeOnTerminate{false};
    std::atomic<uint32_t> FThreadID{0};
    std::atomic<int> FReturnValue{0};
    pthread_t FHandle{};
    bool FJoined = false;
    std::exception_ptr FFatalException;
};

class TThreadEx : public TThread
{
public:
    using TThread::TThread;
    // Opt-in to the crash-report layer's handling of exceptions that escape Execute.
    bool AutoHandleException = false;

    // How an escaped exception is reported for threads that opted in; the crash-report
    // layer replaces it. The default writes the thread's name and the message to the
    // program's error output.
    static std::function<void(TThread *, std::exception_ptr)> OnUnhandledException;

protected:
    void FatalExceptionRaised() override;
};

class TSuThread : public TThreadEx
{
public:
    // A thread that starts as soon as it is built (make it with TThread::Create<T>).
    TSuThread();
    // With CreateSuspended the owner sets it up and calls Start.
    explicit TSuThread(bool CreateSuspended);

    // Starts the thread. A failure raises EThread "Thread start failed (F=%d Ex=%d LE=%d
    // H=%d SP=%d ST=%d)" with the thread's finished flag, external flag, the OS's last
    // error, handle, created-suspended flag and started flag.
    void Start();

    // The platform's anonymous thread running ThreadProc: made suspended, started by the
    // caller, frees itself when it ends. AName and AELEnabled have no effect.
    static TThread *CreateAnonymousThread(std::function<void()> ThreadProc, const QString &AName,
                                          bool AELEnabled);

private:
    bool FWasCreatedSuspended;
};

// Frees a thread it was given: terminates it, waits for it to end and deletes it (or,
// for a thread that frees itself, only waits). Made suspended; frees itself when done.
class TThreadTerminator : public TSuThread
{
public:
    explicit TThreadTerminator(TThread *AThread);
    // Does the work on the calling thread, for when no thread could be started.
    void RunInCaller();

protected:
    void Execute() override;

private:
    TThread *FThread;
    const bool FFreesItself;
    const bool FWasStarted;
    const TThreadWaitHandle FThreadDone;
};

// Stops AThread without making the caller wait for it: sets its terminated flag and hands
// it to a TThreadTerminator, which waits for it and frees it. With WaitMs > 0 waits at
// most that long for the terminator. AThread must not be touched afterwards. Nothing
// happens for a null thread.
void TerminateThreadBackground(TThread *AThread, int WaitMs);
