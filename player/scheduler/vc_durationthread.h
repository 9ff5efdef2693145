#pragma once
// Measures the item of every "start earlier" event in the background, at most every 15
// minutes, so that the due test can start it early by that length. The worker only
// measures files; it reads and writes events on the main thread, and never writes into
// an event that was moved or deleted during the measurement.
#include "core/schedule.h"
#include "core/suthread.h"

#include <QString>
#include <functional>

namespace vc {

class TDurationThrd : public TSuThread
{
public:
    TDurationThrd();
    ~TDurationThrd() override;

    // Tests: how long a pass sleeps between events and between passes (ms).
    int ItemWaitMs = 500;
    int PassWaitMs = 180000;

protected:
    void Execute() override;
    void TerminatedSet() override;

private:
    int MeasureFile(const QString &AFileName);
    TEvent FWaitEvent;
    bool FDone = false;
    int FIndex = -1;
    int FCount = 0;
    TSchedule *FRef = nullptr;
    QString FFN;
    int FDuration = -1;
    TPlaylistEntry FT;
};

// The one instance, or null.
TDurationThrd *DurationThread();
void UpdateDurationThread();
void RestartDurationThread();
// Tells the thread to end and hands it to a terminator; waits up to AWaitMs for its end
// (0: not at all; program end waits, since a measurement reads through the audio engine).
void StopDurationThread(int AWaitMs = 0);
// Tests: runs between measuring and storing (on the worker).
extern std::function<void()> GDurationMeasuredProbe;

} // namespace vc
