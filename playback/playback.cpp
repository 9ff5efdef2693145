/*
 * Drives playback from the main thread: it starts, fades and stops items through the engines of
 * FStreamManager and works out which item comes next. A change to the playlist or the queue calls
 * InvalidateNextTrack, which forgets the pick and starts a short timer; when that fires,
 * EvaluateNextTrack picks through PeekNextTrack, expands list entries and announces the result
 * through DoOnNextTrackUpdate. PlayNextTrack makes the pick current with SetNextTrack and hands
 * over to Play, which shifts the records of started tracks before it starts the item. Network
 * streams and track lists answer from their own threads with window messages that WndProc handles.
 * Volume sliders are advanced by a DSP callback on the mixer, and SliderUpdate passes their
 * positions on to the engines.
 */
#include "playback/playback.h"
#include "core/entrykinds.h"

#include "audio/autogain_autoamp.h"
#include "audio/engine_msgthread.h"
#include "audio/engine_url.h"
#include "core/audioexception.h"
#include "core/log.h"
#include "core/settingscollections.h"
#include "core/threadassert.h"
#include "core/urlsafety.h"
#include "core/utils.h"
#include "data/tags_manager.h"
#include "playback/commands.h"
#include "playback/containers.h"
#include "playback/filetypes.h"
#include "playback/playback_detail.h"
#include "playback/m3u.h"
#include "playback/scheduling.h"
#include "playback/titlemacros.h"
#include "platform/audiolib/audiolib.h"
#include "platform/winapi/ipc_window.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>
#include <cmath>
#include <mutex>

namespace {

// One debug log for the whole process, shared by all TPlayback objects. Lock guards the other
// three fields and must be held for any access to them.
struct TDebugLogState
{
    std::mutex Lock;
    bool Enabled = false;
    QString Dir;
    // Opened by the first line written while enabled and kept until DisableDebugLog; a Dir set
    // while it is open counts from the next opening.
    std::unique_ptr<TLog> Log;
};
TDebugLogState &DebugState()
{
    // Built on first use, which C++ makes thread-safe, so callers do not depend on the order of
    // static initialisation.
    static TDebugLogState s;
    return s;
}
// Atomic, so it can be read from any thread without a lock.
std::atomic<bool> GShutdown{false};

const TPlayerSettings &DefaultPlayerSettings()
{
    // Lives until the program ends, so PlayerSettingsRef can return a reference to it when no
    // settings are assigned.
    static const TPlayerSettings s;
    return s;
}
const TProfileSettings &DefaultProfileSettings()
{
    static const TProfileSettings s;
    return s;
}

// BASS calls this for the blocks it mixes on FSliderDSPChan. The samples are left as they are: the
// DSP only serves as a regular tick. The user pointer is the TPlayback that registered it.
void SliderDSPProc(HDSP, DWORD, void *, DWORD, void *user)
{
    // Mixing thread: only wake the sliders.
    auto *pb = static_cast<TPlayback *>(user);
    pb->VolSliderStream()->Advance();
    pb->VolSliderMic()->Advance();
    pb->VolSliderVT()->Advance();
    pb->VolSliderCustom()->Advance();
}

} // namespace

using namespace vc::playback_detail;

// Returns one trimmed line drawn at random, or an empty string when no line holds text. For "a\n\n
// b " the draw is between "a" and "b".
QString vc::playback_detail::PickRandomLine(const QString &ALines)
{
    // Blank lines name nothing: they never take part in the draw.
    QStringList lines;
    for (const QString &line : ALines.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines.isEmpty() ? QString() : lines.at(int(vc::RandomInt(lines.size())));
}

// ---- class-wide -----------------------------------------------------------------------------

void TPlayback::EnableDebugLog(const QString &ADir)
{
    std::lock_guard g(DebugState().Lock);
    DebugState().Dir = ADir;
    DebugState().Enabled = true;
}

void TPlayback::DisableDebugLog()
{
    std::lock_guard g(DebugState().Lock);
    DebugState().Enabled = false;
    DebugState().Log.reset();
}

void TPlayback::Shutdown()
{
    // Both flags go up before the information loads are stopped, so code that checks them already
    // sees the shutdown meanwhile.
    GShutdown = true;
    vc::SetPlaybackShutdown(true);
    TPlaylist::StopAllInfoLoads();
}

bool TPlayback::IsShutdown()
{
    return GShutdown;
}

void TPlayback::WriteDebugLog(const QString &S) { WriteDebugLine(Name, S); }

void TPlayback::WriteDebugLine(const QString &ASource, const QString &S)
{
    TDebugLogState &st = DebugState();
    // Held until the line is written, so lines from different threads do not mix and
    // DisableDebugLog cannot destroy the log in between.
    std::lock_guard g(st.Lock);
    if (!st.Enabled)
        return;
    if (!st.Log)
        st.Log = std::make_unique<TLog>(QDir(st.Dir).filePath(QStringLiteral("playbackdebug.log")), 2 /* MiB */,
                                        QStringConverter::Utf8);
    // Stream addresses may carry "user:password@".
    st.Log->Log(StripUrlCredentials(QStringLiteral("{%1} %2").arg(ASource, S)), true);
}

// ---- life cycle -----------------------------------------------------------------------------

TPlayback::TPlayback(uint32_t AMixer, uint32_t AMixerNoDSP, TTrackListBase *ATrackList, TGetCurrentTime AGetTimeFunc)
    : FGetCurrentTime(std::move(AGetTimeFunc)), FContext(std::make_unique<QObject>())
{
    VC_ASSERT_MAIN_THREAD();
    WriteDebugLog(QStringLiteral("PlaybackInit"));
    FTrackList = ATrackList;
    FStreamManager = std::make_unique<TStreamManager>(AMixer, AMixerNoDSP);
    FStreamManager->FPlayback = this;
    // A message window: network streams and track lists post to it from their threads.
    FWnd = AllocateHWnd([this](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        WndProc(m, w, l);
        return 0;
    });
    FLastStarted.Init();
    FPrevTrack.Init();
    FPrevTrack2.Init();
    FPreloaded.Reset(false);
    FTrackData = std::make_unique<TTrackData>();
    FNextTrackTimer = std::make_unique<QTimer>();
    // Only the interval is set here; the WM_PLAYBACK_NEXTTRACK message starts the timer.
    FNextTrackTimer->setInterval(50);
    // FContext is the receiver, so destroying it ends this connection even if the timer outlives
    // it.
    QObject::connect(FNextTrackTimer.get(), &QTimer::timeout, FContext.get(), [this] { OnNextTrackTimer(); });
    FPlaybackQueue.OnChange.connect([this] { OnPlaybackQueueChangeHandler(); });
    FEvalNextTrackTimer = std::make_unique<QTimer>();
    FEvalNextTrackTimer->setInterval(100);
    QObject::connect(FEvalNextTrackTimer.get(), &QTimer::timeout, FContext.get(), [this] { OnEvalNextTrackTimer(); });
    FOptions.FPlayback = this;
    FSliderDSPChan = AMixerNoDSP ? AMixerNoDSP : AMixer;
    // The sliders run on the mixer's position in seconds, not on wall time, so a slide keeps step
    // with the mixed sound. BASS returns QWORD(-1) on an error, which reads as 0.
    auto clock = [this] {
        const QWORD pos = BASS_ChannelGetPosition(FSliderDSPChan, BASS_POS_BYTE);
        return pos == QWORD(-1) ? 0.0 : BASS_ChannelBytes2Seconds(FSliderDSPChan, pos);
    };
    for (auto &s : FSliders) {
        s = std::make_unique<TVolumeSlider>(this, clock);
        s->OnSliderUpdate.connect([this](TVolumeSlider *ASlider) { SliderUpdate(ASlider); });
    }
    // Without a mixer channel no DSP is set, and the destructor then has none to remove.
    if (FSliderDSPChan)
        FSliderDSP = BASS_ChannelSetDSP(FSliderDSPChan, &SliderDSPProc, this, 0);
}

TPlayback::~TPlayback()
{
    VC_ASSERT_MAIN_THREAD();
    WriteDebugLog(QStringLiteral("PlaybackDone"));
    // Closed first, so that no message reaches WndProc while the members it uses are being torn
    // down.
    if (FWnd)
        DeallocateHWnd(FWnd);
    // Must come before the sliders are freed, because SliderDSPProc calls them from the mixing
    // thread.
    if (FSliderDSP)
        BASS_ChannelRemoveDSP(FSliderDSPChan, FSliderDSP);
    for (auto &s : FSliders)
        s.reset();
    FPreloaded.Reset(true);
    FCurrentArtwork.reset();
    FLastStarted.Reset();
    FPrevTrack.Reset();
    FPrevTrack2.Reset();
    FStreamManager.reset();
    // Also drops calls that PostNextTrack queued and that have not run yet.
    FContext.reset();
    // The playlist may be gone or belong to another player by now: Exists is asked before the
    // pointer is followed, and only a list that still points here is detached.
    if (FCurrentPlaylist && TPlaylist::Exists(FCurrentPlaylist) && FCurrentPlaylist->Playback() == this)
        FCurrentPlaylist->SetPlayback(nullptr);
}

// ---- window ---------------------------------------------------------------------------------

void TPlayback::WndProc(uint32_t AMsg, uint64_t AWParam, int64_t ALParam)
{
    // An exception must not pass through the window procedure into the message dispatch, so it is
    // reported as an event instead.
    try {
        if (AMsg == WM_PLAYBACK_NETSTATUS) {
            NetStreamMessage(AWParam, ALParam);
        } else if (AMsg == WM_PLAYBACK_NEXTTRACK) {
            // 1 does the timer's work at once. Other values start the 50 ms timer, and 2 also
            // clears FPrevMixEventTS first.
            if (AWParam == 1) {
                ProcessNextTrackTimer();
            } else {
                if (AWParam == 2)
                    FPrevMixEventTS = 0;
                FNextTrackTimer->start();
            }
        } else if (AMsg == WM_PLAYBACK_TLREADY) {
            if (FNextPlaylist && FNextTrack) {
                WriteDebugLog(QStringLiteral("TLReady(1)"));
                // The information loader reads the picked track and announces the next
                // item when it has it.
                FNextTrack->InfoLoaded = false;
                FNextPlaylist->LoadTrackInfo();
            } else {
                WriteDebugLog(QStringLiteral("TLReady(2)"));
                DoOnNextTrackUpdate();
            }
        }
    } catch (const std::exception &e) {
        DoReportEvent(QString::fromUtf8(e.what()), 0);
    }
}

// Queues the message for the event loop, so it is handled after the caller has returned. Play
// relies on this: a run of special items does not nest one Play call in another.
void TPlayback::PostNextTrack(uint64_t AWParam)
{
    QMetaObject::invokeMethod(
        FContext.get(), [this, AWParam] { WndProc(WM_PLAYBACK_NEXTTRACK, AWParam, 0); }, Qt::QueuedConnection);
}

// An assigned TickCount function replaces the system tick counter.
int64_t TPlayback::Tick() const
{
    return TickCount ? TickCount() : GetTickCountMS();
}

void TPlayback::DoReportEvent(const QString &AMsg, int AType)
{
    OnReportEvent(AMsg, AType);
}

// ---- properties -----------------------------------------------------------------------------

const TPlayerSettings &TPlayback::PlayerSettingsRef() const
{
    return FPlayerSettings ? *FPlayerSettings : DefaultPlayerSettings();
}

const TProfileSettings &TPlayback::ProfileSettingsRef() const
{
    return FProfileSettings ? *FProfileSettings : DefaultProfileSettings();
}

const TPlFileType *TPlayback::FileType(int AIndex) const
{
    // Usable indexes run from 1 to Count() - 1; with a Count of 3 these are 1 and 2. Index 0 and
    // anything outside give null, so callers have to test the result.
    if (!FFileTypes || AIndex < 1 || AIndex >= FFileTypes->Count())
        return nullptr;
    return FFileTypes->Items(AIndex);
}

void TPlayback::SetOnGetStreamType(TStreamEngineGetStreamTypeEvent AValue)
{
    FStreamManager->FOnGetStreamType = std::move(AValue);
}

bool TPlayback::HasOnGetStreamType() const { return bool(FStreamManager->FOnGetStreamType); }

// Throws without a playlist, but can return null when the playlist has no current track.
TPlaylistItem *TPlayback::CurrentTrack() const
{
    if (!FCurrentPlaylist)
        throw Exception(QStringLiteral("Playlist not assigned."));
    return FCurrentPlaylist->CurrentTrack();
}

void TPlayback::SetCurrentPlaylist(TPlaylist *V)
{
    VC_ASSERT_MAIN_THREAD();
    if (!V)
        throw Exception(QStringLiteral("Null assign to current playlist"));
    // Assigning the same list again keeps its current track and the pick; only a real change
    // clears them.
    if (FCurrentPlaylist && FCurrentPlaylist != V) {
        FCurrentPlaylist->SetCurrentTrack(nullptr);
        FLastStarted.Index = -1;
        WriteDebugLog(QStringLiteral("ChangeCurrentPlaylist"));
        // FCurrentPlaylist is still the old list here, but the evaluation runs later from the
        // timer and so works with the new one.
        InvalidateNextTrack();
    }
    FCurrentPlaylist = V;
    V->SetPlayback(this);
    OnCurrentPlaylistChange(this);
}

// Makes playback go on behind AIndex when no track is current. PeekNextTrack then starts from
// FLastStarted.Index, and Aired keeps it from stepping back to that track: with AIndex 4 the
// search begins behind 4 and finds 5 if it is playable.
void TPlayback::ContinueAfter(int32_t AIndex)
{
    VC_ASSERT_MAIN_THREAD();
    FLastStarted.Index = AIndex;
    FLastStarted.Aired = true;
    InvalidateNextTrack();
}

TPlaybackState TPlayback::PlaybackState() const
{
    return MainStream() ? MainStream()->PlaybackState() : TPlaybackState::psNone;
}

int32_t TPlayback::PlaybackPos() const
{
    return MainStream() ? MainStream()->GetPlaybackPos() : 0;
}

void TPlayback::SetPlaybackPos(int32_t AValue)
{
    if (MainStream())
        MainStream()->SetPlaybackPos(AValue);
}

int32_t TPlayback::PlaybackLen() const
{
    return MainStream() ? MainStream()->GetPlaybackLen() : 0;
}

QDateTime TPlayback::CurrentTime() const
{
    return FGetCurrentTime ? FGetCurrentTime() : QDateTime::currentDateTime();
}

bool TPlayback::VoicetrackNow() const
{
    // The previous and next items count as well as the current one, so the answer is already true
    // before a voice track starts and stays true for the item after it.
    auto isVT = [](const TPlaylistItem *I) { return I && IsVoiceTrackItem(I->FN, I); };
    return isVT(FCurrentPlaylist ? FCurrentPlaylist->CurrentTrack() : nullptr) || isVT(FNextTrack) ||
           isVT(FPrevTrack.Item.get());
}

void TPlayback::OnPlaybackStateChange(TPlaybackEngine *ASender)
{
    OnPlaybackStateChangeEvent(ASender);
}

void TPlayback::UpdateMicBedState(bool AMusic)
{
    if (FMicrophone)
        FMicrophone->UpdateBedState(AMusic);
}

void TPlayback::UpdateAutoAmp(const TFXParams &AValue)
{
    for (const auto &e : FStreamManager->List()) {
        TAutoAmp *a = e->AutoAmp();
        if (!a)
            continue; // engines without a sample stage (streams, line inputs)
        a->FPreset = AValue.AutoAmpPreset;
        if (AValue.AutoAmpOn)
            a->Add();
        else
            a->Delete();
        a->Update();
    }
}

void TPlayback::ResetPlaylists()
{
    WriteDebugLog(QStringLiteral("ResetPlaylists"));
    // Only the pointers are cleared: the playlists themselves are not called, and no new
    // evaluation is started.
    FCurrentPlaylist = nullptr;
    FNextPlaylist = nullptr;
    FNextTrack = nullptr;
}

// ---- levels ---------------------------------------------------------------------------------

void TPlayback::ApplyToEngines(int AIndex, double AValue)
{
    // Engines without a preamp are passed over.
    for (const auto &e : FStreamManager->List())
        if (e->Preamp())
            e->Preamp()->SetByIndex(AIndex, AValue);
}

void TPlayback::SetStreamVolume(double AValue)
{
    // A slide still running would overwrite the new value at its next SliderUpdate.
    VolSliderStream()->Stop();
    FStreamVolume = AValue;
    ApplyToEngines(TPreampValues::piVolume, AValue);
}

void TPlayback::SetStreamMicAtt(double AValue)
{
    VolSliderMic()->Stop();
    FStreamMicAtt = AValue;
    ApplyToEngines(TPreampValues::piMic, AValue);
}

void TPlayback::SetStreamGain(double AValue)
{
    // No slider moves this value, so there is none to stop first.
    FStreamGain = AValue;
    ApplyToEngines(TPreampValues::piGain, AValue);
}

void TPlayback::SetStreamMute(bool AValue)
{
    FStreamMute = AValue;
    for (const auto &e : FStreamManager->List())
        if (e->Preamp())
            e->Preamp()->SetMute(AValue);
}

void TPlayback::SliderUpdate(TVolumeSlider *ASlider)
{
    // Sliders are told apart by their address; one that is none of the three known ones is the
    // custom slider, whose position only goes to the event.
    const double p = ASlider->Position();
    if (ASlider == VolSliderStream()) {
        FStreamVolume = p;
        ApplyToEngines(TPreampValues::piVolume, p);
    } else if (ASlider == VolSliderMic()) {
        FStreamMicAtt = p;
        ApplyToEngines(TPreampValues::piMic, p);
    } else if (ASlider == VolSliderVT()) {
        FStreamGain2 = p;
        // Voice track engines are left out: this slider moves the level of everything that plays
        // beside them.
        for (const auto &e : FStreamManager->List())
            if (e->Preamp() && !e->IsVoicetrack())
                e->Preamp()->SetByIndex(TPreampValues::piGain2, p);
    } else {
        OnCustomSlider(this, p);
    }
}

// ---- transport ------------------------------------------------------------------------------

void TPlayback::FadeOutAll(int AFadeLen, bool AAll)
{
    VC_ASSERT_MAIN_THREAD();
    WriteDebugLog(QStringLiteral("FadeOutAll"));
    for (const auto &e : FStreamManager->List()) {
        // Stop fixes the duration of the fades it starts. An automatic Play leaves such engines
        // alone, so their fade keeps its own length; with AAll they get the new one too.
        if (!AAll && e->TimeMarkFixed.Contains(TTimeMarkType::tmFadeOutDuration))
            continue;
        e->SetTimeMark(TTimeMarkType::tmFadeOutDuration, AFadeLen);
        e->FadeOut();
    }
}

void TPlayback::RemoveLastPlayed()
{
    // The records hold plain pointers, so Exists comes before any use. After Stop has reset
    // FLastStarted, its copy in FPrevTrack2 still tells which list played last.
    if (FLastStarted.Playlist && TPlaylist::Exists(FLastStarted.Playlist))
        vc::RemovePlayedTrack(FLastStarted.Playlist, this);
    else if (FPrevTrack2.Playlist && TPlaylist::Exists(FPrevTrack2.Playlist))
        vc::RemovePlayedTrack(FPrevTrack2.Playlist, this);
}

// Starts the playlist's current track. A negative AFadeLen leaves running engines as they are,
// which Next and Prev use because they have already started the fades. AManual marks a start by
// the user: it fades fixed engines too and drops a pending start delay.
void TPlayback::Play(int AFadeLen, bool AManual)
{
    VC_ASSERT_MAIN_THREAD();
    WriteDebugLog(QStringLiteral("Play"));
    // A video is ended without a fade. This also turns -1 into 0, so FadeOutAll runs in that case.
    if (MainStream() && MainStream()->Kind() == TPlayerKind::pkVideo)
        AFadeLen = 0;
    if (AFadeLen >= 0)
        FadeOutAll(AFadeLen, AManual);
    if (AManual)
        FDelayTrackStart = 0;
    FStopFlag = false;
    FExpectedPlaying = true;
    FNextTrackTimer->stop();
    if (!FCurrentPlaylist)
        throw Exception(QStringLiteral("Playlist not assigned."));
    // Needs the old FLastStarted and FPrevTrack2, so it has to run before the records are shifted
    // below.
    RemoveLastPlayed();
    vc::ClearScheduledTracks(FCurrentPlaylist, this, TPlaylistScheduledTrackType::stPlayed);
    FPrevTrack.Assign(FLastStarted);
    // FPrevTrack may become empty, while FPrevTrack2 keeps the last record that had an item.
    if (FLastStarted.Item)
        FPrevTrack2.Assign(FLastStarted);
    // The index is read only now, since the clean-up calls above can remove entries and shift it.
    FLastStarted.Update(FCurrentPlaylist, FCurrentPlaylist->CurrentTrack(), FCurrentPlaylist->GetCurrentTrackIndex());
    // Forgets the shuffle draw. Otherwise SelectRandomTrack would return the track that is just
    // starting.
    FRandomTrack.Index = -1;
    InvalidateNextTrack();
    FCurrentArtwork.reset();
    TPlaylistItem *cur = FCurrentPlaylist->CurrentTrack();
    if (!cur) {
        OnStop(this, false);
        return;
    }
    // The item leaves the queue as it starts, or PeekNextTrack would offer it again.
    FPlaybackQueue.Delete(FCurrentPlaylist, cur);
    vc::ResetSchedulerExpires(FCurrentPlaylist, -1);
    QString F = cur->FN;
    const int r = HandleSpecialItem(F);
    // Asks the playlist again instead of using cur, because handling a special item may have
    // changed the current track.
    if (MarkAsPlayed && FCurrentPlaylist->CurrentTrack())
        FCurrentPlaylist->CurrentTrack()->Played = true;
    // 1 ends playback, 2 moves on to the next item, and any other result starts F.
    if (r == 1) {
        OnStop(this, false);
    } else if (r == 2) {
        PostNextTrack(2);
    } else {
        StartCurrent(F, AManual);
    }
}

void TPlayback::Stop(int AFadeOutMs)
{
    VC_ASSERT_MAIN_THREAD();
    WriteDebugLog(QStringLiteral("Stop"));
    FExpectedPlaying = false;
    DisarmPreparedStart();
    DropStartedPreparedStart();
    FDelayTrackStart = 0;
    // Kept before the reset, so that the next Play can still find what was played last.
    if (FLastStarted.Item)
        FPrevTrack2.Assign(FLastStarted);
    FLastStarted.Reset();
    FCurrentArtwork.reset();
    FCurrentFileType = 1;
    // FStopFlag stays set until the next Play, so a second Stop ends all engines at once: after
    // Stop(2000) has begun a two-second fade, another Stop(2000) cuts it off.
    if (FStopFlag) {
        for (const auto &e : FStreamManager->List())
            e->Stop();
    } else {
        FStopFlag = true;
        if (FCurrentPlaylist)
            FCurrentPlaylist->SetCurrentTrack(nullptr);
        for (const auto &e : FStreamManager->List()) {
            // Only an engine that is playing can fade; a paused one is stopped directly.
            if (e->PlaybackState() == TPlaybackState::psPlay && AFadeOutMs > 0) {
                e->SetTimeMark(TTimeMarkType::tmFadeOutDuration, AFadeOutMs);
                // Marks the duration as fixed, so the FadeOutAll of an automatic Play does not
                // replace this fade.
                e->TimeMarkFixed.Include(TTimeMarkType::tmFadeOutDuration);
                e->FadeOut();
            } else {
                e->Stop();
            }
        }
    }
    OnStop(this, false);
    InvalidateNextTrack();
    FStreamManager->CleanupStreams();
}

void TPlayback::Pause(int AFadeLen)
{
    VC_ASSERT_MAIN_THREAD();
    WriteDebugLog(QStringLiteral("Pause"));
    FExpectedPlaying = false;
    for (const auto &e : FStreamManager->List())
        e->Pause(AFadeLen);
}

void TPlayback::Unpause(int AFadeLen)
{
    VC_ASSERT_MAIN_THREAD();
    WriteDebugLog(QStringLiteral("Unpause"));
    FExpectedPlaying = true;
    for (const auto &e : FStreamManager->List())
        e->Unpause(AFadeLen);
}

void TPlayback::Next(int AFadeLen)
{
    VC_ASSERT_MAIN_THREAD();
    WriteDebugLog(QStringLiteral("Next"));
    FDelayTrackStart = 0;
    FadeOutAll(AFadeLen, true);
    // Has to be set before the evaluation: it allows a pick although Break is on and makes the
    // pick ignore RepeatTrack. PeekNextTrack clears it again, so it counts for one pick.
    FOptions.FManualNext = true;
    EvaluateNextTrack(0);
    PlayNextTrack();
}

void TPlayback::PlayNextTrack()
{
    VC_ASSERT_MAIN_THREAD();
    // The evaluation timer may not have fired yet, so the pick is made now. If there is still
    // none, SetNextTrack leaves no current track and Play reports a stop.
    if (!FNextTrack)
        EvaluateNextTrack(0);
    SetNextTrack();
    Play(-1, false);
}

void TPlayback::Prev(int AFadeLen)
{
    VC_ASSERT_MAIN_THREAD();
    WriteDebugLog(QStringLiteral("Prev"));
    FDelayTrackStart = 0;
    FadeOutAll(AFadeLen, true);
    if (!FCurrentPlaylist)
        return;
    const int cur = FCurrentPlaylist->GetCurrentTrackIndex();
    // Neither the first track (0) nor a missing current track (-1) has anything before it.
    if (cur < 1)
        return;
    const int p = vc::GetNextPlayableIndex(FCurrentPlaylist, this, cur, -1);
    if (p < 0)
        return;
    FCurrentPlaylist->SetCurrentTrack(FCurrentPlaylist->GetPlaylistItem(p));
    InvalidateNextTrack();
    Play(-1, false);
}

// ---- next item ------------------------------------------------------------------------------

bool TPlayback::RandomTrackValid() const
{
    // The index alone is not enough, since edits move items. If the draw was index 5 and an item
    // is inserted above it, index 5 now holds another ItemId and the draw no longer counts.
    return FCurrentPlaylist && FRandomTrack.Index >= 0 && FRandomTrack.Index < FCurrentPlaylist->Count() &&
           FCurrentPlaylist->GetPlaylistItem(FRandomTrack.Index)->ItemId == FRandomTrack.ItemId;
}

int TPlayback::SelectRandomTrack()
{
    // A valid draw is kept, so repeated evaluations do not change the shuffle pick; Play discards
    // it when a track starts.
    if (RandomTrackValid())
        return FRandomTrack.Index;
    if (!FCurrentPlaylist || FCurrentPlaylist->Count() == 0)
        return -1;
    FRandomTrack.InitSelector(FCurrentPlaylist);
    TPlaylist *pl = FCurrentPlaylist;
    // The range is tested before the item is fetched, as the list may have become shorter since
    // the selector was set up.
    FRandomTrack.Selector->OnCheckTrack = [pl](TTrackSelector *, int32_t i, bool &ok) {
        ok = i < pl->Count() && pl->GetPlaylistItem(i)->Playable();
    };
    FRandomTrack.Selector->UserData = pl;
    return FRandomTrack.Selector->SelectTrack(StationTime());
}

// Picks the next item without starting it. The head of the queue goes first; otherwise the choice
// comes from the current playlist by its order, the repeat options and shuffle. AItem stays null
// when nothing follows. FManualNext is cleared on every way out.
void TPlayback::PeekNextTrack(TPlaylistItem *&AItem, TPlaylist *&APlaylist)
{
    WriteDebugLog(QStringLiteral("PeekNextTrack"));
    AItem = nullptr;
    APlaylist = FCurrentPlaylist;
    FPlaybackQueue.Cleanup();
    if (FPlaybackQueue.ActiveQueue()) {
        const TPlaybackQueueItem q = FPlaybackQueue.GetItem(0);
        AItem = q.Item;
        APlaylist = q.Playlist;
        FOptions.FManualNext = false;
        return;
    }
    TPlaylist *pl = FCurrentPlaylist;
    if (!pl) {
        FOptions.FManualNext = false;
        return;
    }
    const int count = pl->Count();
    const int c = pl->GetCurrentTrackIndex();
    // s tells whether the current track is scheduled, n whether the one after it is. Both hold
    // back the shuffle draw further down.
    const bool s = c >= 0 && c < count && pl->GetPlaylistItem(c)->Scheduled;
    int p = c;
    int idx = vc::FindNextPlayable(pl, this, c, 1, p);
    const bool n = idx >= 0 && idx < count && pl->GetPlaylistItem(idx)->Scheduled;
    // The search above only served to find n; the real one starts again from the current track.
    p = c;
    idx = c;
    bool r = FOptions.RepeatTrack() && !FOptions.FManualNext;
    // Without a current track the search goes on from the last started one.
    if (c == -1) {
        int ls = FLastStarted.Index < 0 ? -1 : FLastStarted.Index;
        if (ls >= count)
            ls = count;
        idx = ls;
        // Steps back one playable track if the last one was not aired, so that the forward search
        // below finds it again: from 4 back to 3, then forward to 4. An aired track is left
        // behind, and 5 follows.
        if (ls >= 0 && !r && !FLastStarted.Aired && !(FOptions.Break() && FOptions.FManualNext)) {
            int last;
            idx = vc::FindNextPlayable(pl, this, ls, -1, last);
        }
        p = idx;
    }
    // A command is not repeated, as it would run again and again.
    if (r && c >= 0 && IsCommandItemFN(pl->GetPlaylistItem(c)->FN))
        r = false;
    // With repeat on, idx stays on the current track, or on the last started one if none is
    // current. Otherwise the search goes forward from there.
    if (!r || idx == -1 || c == -1) {
        if (!r || idx == -1)
            idx = vc::FindNextPlayable(pl, this, idx, 1, p);
    }
    // p at or past count means that the search ran off the end of the list, so it starts over from
    // the top.
    if (FOptions.RepeatList() && p >= count)
        idx = vc::FindNextPlayable(pl, this, -1, 1, p);
    // Shuffle gives way to both repeat options and to a scheduled next track, which keeps its
    // place in the order.
    if (FOptions.Shuffle() && !r && !FOptions.RepeatList() && count > 0 && !n) {
        // After a scheduled track the list goes on in order instead of being drawn from, and
        // returns to index 0 at its end.
        if (!s)
            idx = SelectRandomTrack();
        else if (p >= count)
            idx = 0;
        FRandomTrack.Index = idx;
    }
    if (idx >= 0 && idx < count) {
        AItem = pl->GetPlaylistItem(idx);
        // Stored with the index, so RandomTrackValid can recognise the item later.
        FRandomTrack.ItemId = AItem->ItemId;
    }
    FOptions.FManualNext = false;
}

// Picks the next item and prepares it for its start. ADepth counts the nested list expansions:
// calls at depth 0 to 19 expand an entry, the one at depth 20 gives up.
void TPlayback::EvaluateNextTrack(int ADepth)
{
    VC_ASSERT_MAIN_THREAD();
    WriteDebugLog(QStringLiteral("EvaluateNextTrack-In"));
    // This call does the work of a pending timer, which would otherwise repeat it.
    FEvalNextTrackTimer->stop();
    // With Break on, nothing is picked unless the user asked for the next track.
    if (!FOptions.Break() || FOptions.FManualNext)
        PeekNextTrack(FNextTrack, FNextPlaylist);
    if (FNextTrack && FNextPlaylist && IsListEntry(FNextTrack->FN)) {
        if (ADepth >= 20) {
            // The entry stays the next item: starting it runs the play-time expansion,
            // which gives up on the loop and moves on past it. Forgetting it here would
            // make the hand-over evaluate (and expand) again, find nothing and start the
            // playlist from the top.
            DoReportEvent(QStringLiteral("Possible circular playlist reference detected. Moving to next track."), 0);
            PostNextTrack(0);
            return;
        }
        InsertListItem(FNextPlaylist, FNextPlaylist->IndexOf(FNextTrack), QString());
        // The pointer belongs to the entry that was just expanded, so it is dropped and the pick
        // is made again among the inserted items.
        FNextTrack = nullptr;
        EvaluateNextTrack(ADepth + 1);
        return;
    }
    bool picking = false;
    if (FNextTrack) {
        const bool isCurrent = FCurrentPlaylist && FNextTrack == FCurrentPlaylist->CurrentTrack();
        // A track-list entry keeps the pick of its last play until it is picked again.
        if (!isCurrent)
            FNextTrack->T.Filename = FNextTrack->FN;
        if (FTrackList && IsTrackListEntry(FNextTrack->FN)) {
            const QString fn = FNextTrack->FN;
            // The lists changed since this entry's pick was made: it may no longer fit.
            if (FTrackList->GetSerialNumber() != FTrackList->GetTLSerialNumber(fn))
                FTrackList->InvalidateTL(fn);
            if (!isCurrent)
                FNextTrack->TrackTitle.clear();
            // A mix-down waits for the pick here; normal playback leaves it to the selection
            // thread so that the main thread is not held up.
            if (FMixDown) {
                FTrackList->GetNextTrack(fn, false, true); // the list remembers its pick
            } else {
                // Answered with WM_APP+0xD6 once the selection thread has picked.
                FTrackList->GetNextTrackThrd(FWnd, fn, false, true);
                picking = true;
            }
        }
    }
    WriteDebugLog(QStringLiteral("Next track update: %1 (%2)")
                      .arg(Ptr(FNextTrack), FNextTrack ? FNextTrack->FN : QString()));
    // Nothing is announced yet. WM_PLAYBACK_TLREADY brings the answer to WndProc, which carries on
    // from there.
    if (picking)
        return;
    WriteDebugLog(QStringLiteral("EvaluateNextTrack-Out(2)"));
    DoOnNextTrackUpdate();
}

void TPlayback::DoOnNextTrackUpdate()
{
    WriteDebugLog(QStringLiteral("DoOnNextTrackUpdate"));
    // The current track's mix points depend on what follows, so they are updated before the
    // listeners hear of the pick; the prepared start is armed last.
    UpdateCurrentTrackMixFade(false);
    OnNextTrackUpdate(this);
    ArmPreparedStart();
}

void TPlayback::InvalidateNextTrack()
{
    if (!FCurrentPlaylist)
        return;
    WriteDebugLog(QStringLiteral("InvalidateNextTrack"));
    // A start prepared for the old pick must not go off once that pick is dropped.
    DisarmPreparedStart();
    FNextTrack = nullptr;
    // Starting a running QTimer restarts its 100 ms, so a burst of changes costs one evaluation:
    // changes at 0, 40 and 80 ms lead to one at about 180 ms.
    FEvalNextTrackTimer->start();
}

bool TPlayback::EvaluationPending() const
{
    return FEvalNextTrackTimer->isActive();
}

void TPlayback::OnEvalNextTrackTimer()
{
    if (!FEvalNextTrackTimer->isActive())
        return;
    FEvalNextTrackTimer->stop();
    // Guards against a second timeout while an evaluation is still running.
    if (FInEvalNextTrackTimer)
        return;
    FInEvalNextTrackTimer = true;
    WriteDebugLog(QStringLiteral("OnEvalNextTrackTimer"));
    try {
        if (!FNextTrack)
            EvaluateNextTrack(0);
    } catch (...) {
        // Without this reset one failed evaluation would block all later ones from the timer.
        FInEvalNextTrackTimer = false;
        throw;
    }
    FInEvalNextTrackTimer = false;
}

void TPlayback::SetNextTrack()
{
    if (FNextPlaylist) {
        // The old list must not go on showing a current track once another list plays.
        if (FNextPlaylist != FCurrentPlaylist && FCurrentPlaylist)
            FCurrentPlaylist->SetCurrentTrack(nullptr);
        FLastStarted.Index = -1;
        FCurrentPlaylist = FNextPlaylist;
        FCurrentPlaylist->SetPlayback(this);
        OnCurrentPlaylistChange(this);
    }
    // FNextTrack may be null, which leaves the playlist without a current track.
    if (FCurrentPlaylist)
        FCurrentPlaylist->SetCurrentTrack(FNextTrack);
    WriteDebugLog(QStringLiteral("SetNextTrack"));
    // Comes last because it clears FNextTrack, which is still needed above.
    InvalidateNextTrack();
}

// Returns the item after the next one, or null when there is none or it cannot be known yet.
TPlaylistItem *TPlayback::NextTrack2()
{
    WriteDebugLog(QStringLiteral("GetNextTrack2"));
    if (!FNextPlaylist || !FNextTrack)
        return nullptr;
    FPlaybackQueue.Cleanup();
    if (FPlaybackQueue.ActiveQueue()) {
        // Entry 0 is the next item itself. With just one entry queued, the search goes on behind
        // it in its playlist.
        if (FPlaybackQueue.Count() > 1)
            return FPlaybackQueue.GetItem(1).Item;
    }
    // Shuffle draws one item ahead, so the one after it is not decided yet.
    if (FOptions.Shuffle())
        return nullptr;
    int idx = FNextPlaylist->IndexOf(FNextTrack);
    bool r = FOptions.RepeatTrack();
    if (FCurrentPlaylist && FCurrentPlaylist->CurrentTrack() && IsCommandItemFN(FCurrentPlaylist->CurrentTrack()->FN))
        r = false;
    // With repeat on, idx stays where it is and the next item is its own successor.
    if (!r) {
        int p;
        idx = vc::FindNextPlayable(FNextPlaylist, this, idx, 1, p);
        if (FOptions.RepeatList() && p >= FNextPlaylist->Count())
            idx = vc::FindNextPlayable(FNextPlaylist, this, -1, 1, p);
    }
    return idx >= 0 && idx < FNextPlaylist->Count() ? FNextPlaylist->GetPlaylistItem(idx) : nullptr;
}

void TPlayback::PlaylistChanged(TPlaylist *APlaylist)
{
    if (APlaylist == FCurrentPlaylist) {
        WriteDebugLog(QStringLiteral("CurPlUpd"));
        InvalidateNextTrack();
    } else if (APlaylist == FNextPlaylist) {
        WriteDebugLog(QStringLiteral("NextPlUpd"));
        InvalidateNextTrack();
    }
    // The started records keep only indexes; a removed original must not be followed.
    if (FLastStarted.Playlist == APlaylist && FLastStarted.OriginalItem &&
        APlaylist->IndexOf(FLastStarted.OriginalItem) < 0)
        FLastStarted.OriginalItem = nullptr;
    OnPlaylistChange(this, APlaylist);
}

void TPlayback::NextTrackInfoUpdated()
{
    DoOnNextTrackUpdate();
}

void TPlayback::OnPlaybackQueueChangeHandler()
{
    WriteDebugLog(QStringLiteral("OnPlaybackQueueChangeHandler"));
    InvalidateNextTrack();
    // The playlists show queue positions: redraw those that have queued entries.
    QList<TPlaylist *> shown;
    // Several entries can belong to one playlist; shown makes sure that each list is redrawn once.
    // Exists guards against a list that was destroyed while queued.
    for (int i = 0; i < FPlaybackQueue.Count(); ++i) {
        TPlaylist *pl = FPlaybackQueue.GetItem(i).Playlist;
        if (pl && !shown.contains(pl) && TPlaylist::Exists(pl)) {
            shown << pl;
            pl->DoPlaylistUpdated();
        }
    }
    OnPlaybackQueueChange();
}

// Returns the file that an entry stands for: the first file of a container, the selected track of
// a track list, or the name with its date macros expanded. An empty result means that no file is
// known.
QString TPlayback::ResolveEntryFile(const QString &AFN, bool ALookAhead)
{
    QString s = AFN;
    if (IsContainerEntry(s)) {
        // A malformed container entry resolves to nothing; the container engine reports it
        // when the item starts, and a preload must not throw.
        QStringList files;
        if (!vc::TryGetContainerFiles(s, files) || files.isEmpty())
            return {};
        s = files.first();
    }
    QString result = s;
    // Addresses are passed on unchanged, as macro expansion could alter characters that belong to
    // them.
    if (!IsURL(s)) {
        const bool ahead = ALookAhead && PlayerSettingsRef().Preload;
        result = ExpandDateMacros(s, false, ahead, StationTime());
    }
    // A track list without a selected track gives an empty name; no pick is made from here.
    if (IsTrackListEntry(s))
        result = FTrackList && FTrackList->TrackSelected(s) ? FTrackList->GetNextTrack(s, false, true) : QString();
    return result;
}

// Works by exclusion: a name that none of these checks recognises counts as plain audio, whatever
// its extension. A new kind of entry therefore has to be added here.
bool TPlayback::IsPlainAudioFile(const QString &AFN)
{
    return !(IsURL(AFN) || IsCDATrack(AFN) || IsVideoFile(AFN) || IsLineInEntry(AFN) || IsPauseEntry(AFN) ||
             IsDTMFEntry(AFN) || IsTTSEntry(AFN) || IsSayTimeEntry(AFN) || IsCommand(AFN) || IsCommandFile(AFN) ||
             IsM3UFile(AFN) || IsTeaserEntry(AFN) || IsContainerEntry(AFN) || IsBeepEntry(AFN));
}
