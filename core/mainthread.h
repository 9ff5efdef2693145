#pragma once
// Handing work to the main thread (the thread that runs the application's event loop).
//
//   RunInMainThread([&] { label->setText(text); });   // worker waits until it has run
//   QueueInMainThread([=] { model->refresh(); });     // worker goes on at once
//
// On the main thread both run the work at once, without going through the event loop.
// A worker must not call RunInMainThread while the main thread waits for that worker.
#include <functional>

// True on the application's main thread (before the application object exists: on the
// process's first thread).
bool IsMainThread();

// Runs AProc on the main thread and waits for it. An exception AProc raises is raised
// again in the caller. Raises Exception when there is no application to run it.
void RunInMainThread(const std::function<void()> &AProc);

// RunInMainThread for a worker that the main thread may stop and wait for: while the
// call waits its turn, AStop is asked every few milliseconds; once it answers true the
// call is given up (AProc never runs) and false is returned, so a main thread that waits
// for this worker cannot deadlock with it. True once AProc has run.
bool RunInMainThreadUnless(const std::function<void()> &AProc, const std::function<bool()> &AStop);

// Queues AProc for the main thread and returns at once. An exception AProc raises is
// written to the program's error output. Raises Exception when there is no application.
void QueueInMainThread(std::function<void()> AProc);

// Set once by the player's shutdown, before its long waits, and never cleared: background
// work reads it to stop waiting for, or handing work to, a main thread that is going down.
void SetProgramClosing();
bool ProgramClosing();

// RunInMainThread for a method of an object.
template <class T> void RunMethodInMainThread(T *AObject, void (T::*AMethod)())
{
    RunInMainThread([AObject, AMethod] { (AObject->*AMethod)(); });
}
