/*
 * Walks the schedule on a worker thread and stores how long the item of each "start earlier" event
 * plays, less its cues and mix overlap. Each step picks an event on the main thread, measures its
 * file on the worker and stores the result on the main thread again. The fields carry one event's
 * data between these three stages, which run strictly one after another.
 */
#include "player/scheduler/vc_durationthread.h"

#include "audio/funcs_bass.h"
#include "core/mainthread.h"
#include "data/tags_manager.h"
#include "playback/filetypes.h"
#include "playback/m3u.h"
#include "player/scheduler/vc_schedulelist.h"

#include <QFileInfo>

namespace vc {

std::function<void()> GDurationMeasuredProbe;

namespace {
TDurationThrd *GDurationThread = nullptr;
constexpr int64_t RemeasureMs = 900000;
} // namespace

TDurationThrd::TDurationThrd() : TSuThread(true), FWaitEvent(false, false) {}

// Ending the thread here keeps FWaitEvent and the TerminatedSet override alive for as long as they
// are needed.
TDurationThrd::~TDurationThrd() { TerminateAndWait(); }

void TDurationThrd::TerminatedSet() { FWaitEvent.SetEvent(); }

int TDurationThrd::MeasureFile(const QString &AFileName)
{
    // Starts from a blank entry so that cues of the file measured before cannot leak into this
    // one.
    FT = TPlaylistEntry();
    const QString ext = QLatin1Char('.') + QFileInfo(AFileName).suffix();
    if (!IsSupportedExtension(ext))
        return -1;
    FT.Filename = AFileName;
    const TTagEditResult r = GetTrackInfo(AFileName, FT, rfAddInfo, nullptr);
    if (r.testFlag(TTagEditResultItem::trLength))
        return FT.Duration;
    return int(GetMediaDuration(AFileName, 0));
}

void TDurationThrd::Execute()
{
    while (!Terminated()) {
        FDone = false;
        if (!RunInMainThreadUnless([this] { FCount = ScheduleList().Count(), FIndex = -1; },
                                   [this] { return Terminated(); }))
            return;
        while (!Terminated() && !FDone) {
            const bool ok = RunInMainThreadUnless(
                [this] {
                    // A changed count means the indexes may have shifted, so the pass begins again
                    // at 0. Events measured a short while ago are skipped by their time stamp.
                    if (ScheduleList().Count() == FCount) {
                        ++FIndex;
                    } else {
                        FCount = ScheduleList().Count();
                        FIndex = 0;
                    }
                    FRef = nullptr;
                    const int64_t now = GetSchedulerTicks();
                    for (; FIndex < FCount; ++FIndex) {
                        TSchedule *e = ScheduleList()[FIndex];
                        if (e && e->StartEarlier &&
                            (e->ItemDurationTS == 0 || now - e->ItemDurationTS > RemeasureMs)) {
                            FRef = e;
                            // The name is copied because the worker must not touch the event
                            // itself while measuring.
                            FFN = e->FileName;
                            return;
                        }
                    }
                    FDone = true;
                },
                [this] { return Terminated(); });
            if (!ok || Terminated())
                return;
            if (FDone)
                break;
            FDuration = -1;
            try {
                FDuration = MeasureFile(FFN);
            } catch (...) {
                FDuration = -1;
            }
            if (GDurationMeasuredProbe)
                GDurationMeasuredProbe();
            if (!RunInMainThreadUnless(
                    [this] {
                        if (FIndex < 0 || FIndex >= ScheduleList().Count() || ScheduleList()[FIndex] != FRef)
                            return;
                        int d = FDuration;
                        // Turns the cue-out position into the length cut from the end: for 200000
                        // ms with cue-in 2000 and cue-out 195000, cut is 5000 and 193000 ms remain
                        // before the mix overlap.
                        const int cut = FT.CueOut >= 0 ? d - FT.CueOut : 0;
                        FT.CueOut = cut;
                        const int cueIn = FT.CueIn < 0 ? 0 : FT.CueIn;
                        d = std::max(0, d - cueIn - cut);
                        SubtractMixOverlap(FT, d);
                        FRef->ItemDuration = std::max(0, d);
                        // At least 1, because 0 stands for "not measured yet" in the search above.
                        FRef->ItemDurationTS = std::max<int64_t>(1, GetSchedulerTicks());
                    },
                    [this] { return Terminated(); }))
                return;
            FWaitEvent.WaitFor(ItemWaitMs);
        }
        FWaitEvent.WaitFor(PassWaitMs);
    }
}

TDurationThrd *DurationThread() { return GDurationThread; }

void UpdateDurationThread()
{
    for (int i = 0; i < ScheduleList().Count(); ++i)
        if (ScheduleList()[i]->StartEarlier) {
            // A new thread begins its pass at once, where a running one might sleep for up to
            // three minutes.
            RestartDurationThread();
            return;
        }
    StopDurationThread();
}

void RestartDurationThread()
{
    StopDurationThread();
    GDurationThread = new TDurationThrd;
    GDurationThread->Start();
}

void StopDurationThread(int AWaitMs)
{
    TDurationThrd *t = GDurationThread;
    // Cleared before the handover, so DurationThread() no longer returns a thread that is ending.
    GDurationThread = nullptr;
    if (t)
        TerminateThreadBackground(t, AWaitMs);
}

} // namespace vc
