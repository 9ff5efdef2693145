/*
 * Keeps the playback engines in a list with the newest at the front, and ramps a volume level in
 * step with the audio clock. Creating an engine for the playback also queues a clean-up, which
 * runs later from the event loop, frees ended engines and fades out surplus ones. A slider ramp
 * crosses three threads: Advance only sets a flag and wakes the shared update thread, that thread
 * computes the new position, and the notice is queued to the thread of the slider's context
 * object. A generation number lets a notice from a replaced or stopped ramp be dropped on arrival.
 */
#include "playback/streammanager.h"

#include "audio/engine_simple.h"
#include "audio/engine_url.h"
#include "core/playlistentry.h"
#include "core/settingbases.h"
#include "playback/playbackintf.h"
#include "playback/playbackqueue.h"
#include "playback/playlist.h"
#include "core/entrykinds.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <stdexcept>
#include <thread>

TStreamManager::TStreamManager(uint32_t AMixer, uint32_t AMixerNoDSP)
    : FMixer(AMixer), FMixerNoDSP(AMixerNoDSP), FCleanupContext(std::make_unique<QObject>())
{
}

TStreamManager::~TStreamManager()
{
    // Dropped before the engines, so that no queued clean-up can run against a list being torn
    // down.
    FCleanupContext.reset();
    FList.clear();
}

// Plain files are the default; pause, DTMF and URL entries are tested in that order and the first
// match wins. The callback comes last and gets the choice by reference, so it can replace it.
TPlaybackEngineClass TStreamManager::ChooseEngineClass(const QString &AFN) const
{
    TPlaybackEngineClass cls = &TPlaybackEngineFile::Class;
    if (IsPauseEntry(AFN))
        cls = &TPlaybackEnginePause::Class;
    else if (IsDTMFEntry(AFN))
        cls = &TPlaybackEngineDTMF::Class;
    else if (IsURL(AFN))
        cls = &TPlaybackEngineURL::Class;
    if (FOnGetStreamType)
        FOnGetStreamType(AFN, cls);
    return cls;
}

// Copies the playback's present levels into the engine. Does nothing without a playback or when
// the engine has no preamp.
void TStreamManager::ApplyLevels(TPlaybackEngine *AEngine) const
{
    if (!FPlayback || !AEngine->Preamp())
        return;
    TPreampValues *p = AEngine->Preamp();
    p->SetByIndex(TPreampValues::piGain, FPlayback->StreamGain());
    p->SetByIndex(TPreampValues::piVolume, FPlayback->StreamVolume());
    p->SetByIndex(TPreampValues::piMic, FPlayback->StreamMicAtt());
    p->SetByIndex(TPreampValues::piGain2, FPlayback->StreamGainVT());
    p->SetMute(FPlayback->StreamMute());
}

std::unique_ptr<TPlaybackEngine> TStreamManager::CreateEngine(const QString &AFN, bool ANoDSP)
{
    CleanupStreams();
    const TPlaybackEngineClass cls = ChooseEngineClass(AFN);
    // ANoDSP takes effect only when a second mixer was given; with FMixerNoDSP at 0 the normal
    // mixer is used.
    const uint32_t mixer = ANoDSP && FMixerNoDSP ? FMixerNoDSP : FMixer;
    std::unique_ptr<TPlaybackEngine> e(cls->Create(AFN, mixer));
    ApplyLevels(e.get());
    e->SetPlayback(FPlayback ? FPlayback->EngineHost() : nullptr);
    return e;
}

TPlaybackEngine *TStreamManager::NewStream(const QString &AFN, bool ANoDSP, double ATimeStretch, TTrackData *AScanned)
{
    // The engine stays in this local pointer until it is initialised. If a step before the
    // insertion throws, it is freed and the list is unchanged.
    std::unique_ptr<TPlaybackEngine> e = CreateEngine(AFN, ANoDSP);
    if (FPlayback && FPlayback->CurrentPlaylist() && FPlayback->CurrentPlaylist()->CurrentTrack())
        e->SetItemId(FPlayback->CurrentPlaylist()->CurrentTrack()->ItemId);
    e->SetTimeStretchPercent(ATimeStretch);
    // Must come before InitPlayback, so that the engine already has the scan's open stream when it
    // initialises.
    if (AScanned)
        AScanned->GiveScanStream(e.get());
    e->InitPlayback();
    FList.insert(FList.begin(), std::move(e));
    return FList.front().get();
}

// Unlike CreateEngine, this neither applies the playback's levels nor queues a clean-up. An AMixer
// of 0 means the manager's normal mixer.
std::unique_ptr<TPlaybackEngine> TStreamManager::NewSimpleStream(const QString &AFN, uint32_t AMixer, uint64_t AWnd)
{
    const TPlaybackEngineClass cls = ChooseEngineClass(AFN);
    std::unique_ptr<TPlaybackEngine> e(cls->Create(AFN, AMixer ? AMixer : FMixer));
    e->SetPlayback(FPlayback ? FPlayback->EngineHost() : nullptr);
    e->SetWnd(AWnd);
    e->InitPlayback();
    // The length is asked for only after InitPlayback; the cue-out is set there, so the whole
    // stream plays.
    e->SetTimeMark(TTimeMarkType::tmCueOut, e->GetPlaybackLen());
    e->SetIsSimpleStream(true);
    return e;
}

// Levels are applied again here because they may have changed since a preloaded engine was
// created.
void TStreamManager::InsertFront(std::unique_ptr<TPlaybackEngine> AEngine)
{
    ApplyLevels(AEngine.get());
    AEngine->SetPlayback(FPlayback ? FPlayback->EngineHost() : nullptr);
    FList.insert(FList.begin(), std::move(AEngine));
}

TPlaybackEngine *TStreamManager::GetStream(int AIndex) const
{
    if (AIndex < 0 || AIndex >= int(FList.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return FList[size_t(AIndex)].get();
}

// Compares addresses only and never looks into AEngine, so a pointer to an engine already freed
// can be asked about.
bool TStreamManager::Contains(const TPlaybackEngine *AEngine) const
{
    for (const auto &e : FList)
        if (e.get() == AEngine)
            return true;
    return false;
}

// A paused engine counts as music too, and so does one fading out behind the main stream while its
// state is still playing.
bool TStreamManager::IsMusic() const
{
    for (const auto &e : FList)
        if (e->PlaybackState() == TPlaybackState::psPlay || e->PlaybackState() == TPlaybackState::psPause)
            return true;
    return false;
}

void TStreamManager::UpdateMicBed()
{
    if (FPlayback)
        FPlayback->UpdateMicBedState(IsMusic());
}

// Sets the bed of a voice track and the music attenuation from what is playing or paused now. If
// several voice tracks are active, the one furthest back in the list is used, as the loop keeps
// the last match.
void TStreamManager::UpdateVTLevels()
{
    if (!FPlayback)
        return;
    bool musicPlaying = false;
    TPlaybackEngine *vt = nullptr;
    for (const auto &e : FList) {
        const TPlaybackState s = e->PlaybackState();
        if (s != TPlaybackState::psPlay && s != TPlaybackState::psPause)
            continue;
        if (e->IsVoicetrack())
            vt = e.get();
        else
            musicPlaying = true;
    }
    const TPlayerSettings &ps = FPlayback->PlayerSettingsRef();
    // IsMuted remembers the last decision, so repeated calls with the same situation do not
    // restart a fade.
    if (vt && vt->Bed() && vt->Bed()->IsMuted != musicPlaying) {
        // The mixing thread may have brought it in already, where the item before ended.
        if (musicPlaying) {
            vt->Bed()->BroughtIn->store(false);
            // Clearing BroughtIn here drops an old mark; left set, it would suppress the next
            // fade-in.
            vt->Bed()->FadeOut(ps.VTBedFadeOut);
        } else if (!vt->Bed()->BroughtIn->exchange(false)) {
            vt->Bed()->FadeIn(ps.VTBedFadeIn);
        }
        vt->Bed()->IsMuted = musicPlaying;
    }
    TVolumeSlider *s = FPlayback->VolSliderVT();
    // Both ramps start from the present gain, so a change of direction halfway continues without a
    // jump.
    if (!vt || vt->SilenceNow())
        s->StartSlider(FPlayback->StreamGainVT(), 0, ps.MusicAttForVTFadeIn);
    else
        s->StartSlider(FPlayback->StreamGainVT(), ps.MusicAttForVT, ps.MusicAttForVTFade);
}

void TStreamManager::CleanupStreams()
{
    // Several requests before the event loop runs are merged into one clean-up.
    if (FCleanupQueued)
        return;
    FCleanupQueued = true;
    QObject *ctx = FCleanupContext.get();
    // Runs on the main thread; the context object dies with the manager, which drops
    // a clean-up still queued.
    QMetaObject::invokeMethod(
        ctx,
        [this] {
            // Cleared before the work, so a request made during the clean-up queues another one
            // instead of being lost.
            FCleanupQueued = false;
            DoCleanupStreams();
        },
        Qt::QueuedConnection);
}

void TStreamManager::DoCleanupStreams()
{
    // Goes backwards because erasing shifts the later entries. The front engine is freed too once
    // it has ended.
    for (int i = int(FList.size()) - 1; i >= 0; --i)
        if (FList[size_t(i)]->PlaybackState() == TPlaybackState::psEnd)
            FList.erase(FList.begin() + i);
    // Engines that never started or were stopped count as ended when the list is full.
    for (int i = int(FList.size()) - 1; i >= 1 && int(FList.size()) > MaxEngines; --i)
        if (FList[size_t(i)]->PlaybackState() == TPlaybackState::psNone)
            FList.erase(FList.begin() + i);
    // Never cut a playing engine: the oldest beyond the limit fade out and are freed by
    // a later clean-up once they have ended.
    for (int i = int(FList.size()) - 1; i >= MaxEngines; --i) {
        TPlaybackEngine *e = FList[size_t(i)].get();
        // An engine already fading, or with a fixed fade-out duration, is left alone. Fixing the
        // mark below also makes later clean-ups pass it by, so its fade is not started again.
        if (!e->FadeOutSyncCalled() && !e->TimeMarkFixed.Contains(TTimeMarkType::tmFadeOutDuration)) {
            e->SetTimeMark(TTimeMarkType::tmFadeOutDuration, 500);
            e->TimeMarkFixed.Include(TTimeMarkType::tmFadeOutDuration);
            e->FadeOut();
        }
    }
}

// ---- TVolumeSlider ------------------------------------------------------------------------

// One update thread for every slider: the audio thread only flags a slider and wakes it.
// Control serialises starting and ending the thread; Run is held while sliders are
// stepped, so a slider that leaves the list is never stepped afterwards.
class TVolumeSliderThread
{
public:
    static TVolumeSliderThread &Instance()
    {
        static TVolumeSliderThread t;
        return t;
    }

    // FControl is held throughout, so a start cannot overlap with a Remove that is still joining
    // the old thread.
    void Add(TVolumeSlider *ASlider)
    {
        std::lock_guard c(FControl);
        {
            std::lock_guard r(FRun);
            FList.push_back(ASlider);
        }
        if (!FThrd.joinable()) {
            {
                std::lock_guard w(FWake);
                // The previous Remove leaves FStop set; without this reset a new thread would end
                // at once.
                FPending = false;
                FStop = false;
            }
            FThrd = std::thread([this] { ThreadProc(); });
            pthread_setname_np(FThrd.native_handle(), "VolSliders");
        }
    }

    // Returns only when no step is running on the slider. It must not be called from the update
    // thread, which would wait for itself on FRun or in the join.
    void Remove(TVolumeSlider *ASlider)
    {
        std::lock_guard c(FControl);
        {
            std::lock_guard r(FRun);
            std::erase(FList, ASlider);
            if (!FList.empty())
                return;
        }
        {
            std::lock_guard w(FWake);
            FStop = true;
        }
        // FRun is already released here: the thread may need it to finish a pass, and joining
        // while holding it would block both.
        FCond.notify_one();
        FThrd.join();
    }

    // Takes only FWake, never FRun, so the audio thread does not wait for a step in progress. The
    // flag outlasts the notification, so a wake during a pass is still seen by the next wait.
    void Wake()
    {
        {
            std::lock_guard w(FWake);
            FPending = true;
        }
        FCond.notify_one();
    }

    ~TVolumeSliderThread()
    {
        // Only sliders that were never freed keep it running this long.
        if (FThrd.joinable()) {
            {
                std::lock_guard w(FWake);
                FStop = true;
            }
            FCond.notify_one();
            FThrd.join();
        }
    }

private:
    void ThreadProc()
    {
        for (;;) {
            {
                std::unique_lock w(FWake);
                FCond.wait(w, [this] { return FPending || FStop; });
                if (FStop)
                    return;
                FPending = false;
            }
            // Taken after FWake is released, so Wake can get through while sliders are stepped.
            std::lock_guard r(FRun);
            for (TVolumeSlider *s : FList)
                if (s->FSignalled.exchange(false))
                    s->DoAdvanceSlider();
        }
    }

    std::mutex FControl;
    std::mutex FRun;
    std::vector<TVolumeSlider *> FList;
    std::mutex FWake;
    std::condition_variable FCond;
    bool FPending = false;
    bool FStop = false;
    std::thread FThrd;
};

TVolumeSlider::TVolumeSlider(IPlaybackController *APlayback, std::function<double()> AClock)
    : FPlayback(APlayback), FClock(std::move(AClock)), FContext(std::make_unique<QObject>())
{
    TVolumeSliderThread::Instance().Add(this);
}

TVolumeSlider::~TVolumeSlider()
{
    // Off the update thread first (waits for a step in progress), so nothing reads the
    // notification while it is cleared; notices still queued die with the context.
    TVolumeSliderThread::Instance().Remove(this);
    OnSliderUpdate.disconnectAll();
    FContext.reset();
}

// Replaces a running ramp. Equal start and target set the position at once and leave the slider
// idle, without a notice. The duration is turned into seconds to match the clock, so 500 becomes
// 0.5.
void TVolumeSlider::StartSlider(double AStart, double ATarget, double ADuration)
{
    const double now = FClock ? FClock() : 0;
    std::unique_lock g(FSync);
    FStartTS = now;
    ++FRampGen;
    FActive = AStart != ATarget;
    FRunning.store(FActive);
    FStart = AStart;
    FPosition = AStart;
    FTarget = ATarget;
    FDuration = ADuration / 1000.0;
}

// The position stays where the last step left it; a notice still queued is made stale by the new
// generation.
void TVolumeSlider::Stop()
{
    std::unique_lock g(FSync);
    ++FRampGen;
    FActive = false;
    FRunning.store(false);
}

double TVolumeSlider::Position() const
{
    std::shared_lock g(FSync);
    return FPosition;
}

bool TVolumeSlider::Active() const
{
    std::shared_lock g(FSync);
    return FActive;
}

void TVolumeSlider::Advance()
{
    if (!FRunning.load(std::memory_order_relaxed))
        return;
    // Set before the wake: in the other order the thread could run its pass, find no flag and
    // leave this step undone until the next buffer.
    FSignalled.store(true);
    TVolumeSliderThread::Instance().Wake();
}

void TVolumeSlider::DoAdvanceSlider()
{
    {
        // A cheap look under the shared lock; the state is tested again under the exclusive lock,
        // as a Stop can come in between.
        std::shared_lock g(FSync);
        if (!FActive)
            return;
    }
    uint64_t gen = 0;
    {
        const double now = FClock ? FClock() : 0;
        std::unique_lock g(FSync);
        if (!FActive)
            return;
        gen = FRampGen;
        const bool rising = FTarget > FStart;
        const double elapsed = now - FStartTS;
        // A duration of 0 jumps straight to the target and also avoids the division below.
        bool ended = FDuration == 0;
        if (!ended) {
            if (rising)
                FPosition = FStart + (FTarget - FStart) / FDuration * elapsed;
            else
                FPosition = FStart - (FStart - FTarget) / FDuration * elapsed;
            ended = elapsed > FDuration || (rising && FPosition >= FTarget) || (!rising && FPosition <= FTarget);
        }
        if (ended) {
            // Sets the exact target, since a late step can overshoot it. FRampGen is not changed,
            // so the notice of this last step still counts as current.
            FPosition = FTarget;
            FActive = false;
            FRunning.store(false);
        }
    }
    if (FContext && !OnSliderUpdate.empty())
        QMetaObject::invokeMethod(
            FContext.get(),
            [this, gen] {
                bool current;
                {
                    std::shared_lock g(FSync);
                    current = gen == FRampGen;
                }
                // The lock is released before the call, so a handler can read Position or start
                // and stop the slider without blocking itself.
                if (current)
                    OnSliderUpdate(this);
            },
            Qt::QueuedConnection);
}
