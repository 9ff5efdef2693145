#include "playback/playback.h"
#include "core/entrykinds.h"

#include "audio/autogain_autoamp.h"
#include "audio/engine_msgthread.h"
#include "audio/engine_url.h"
#include "core/audioexception.h"
#include "core/log.h"
#include "core/settingscollections.h"
#include "core/urlsafety.h"
#include "core/utils.h"
#include "data/tags_manager.h"
#include "playback/commands.h"
#include "playback/containers.h"
#include "playback/filetypes.h"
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

struct TDebugLogState
{
    std::mutex Lock;
    bool Enabled = false;
    QString Dir;
    std::unique_ptr<TLog> Log;
};
TDebugLogState &DebugState()
{
    static TDebugLogState s;
    return s;
}
std::atomic<bool> GShutdown{false};

const TPlayerSettings &DefaultPlayerSettings()
{
    static const TPlayerSettings s;
    return s;
}
const TProfileSettings &DefaultProfileSettings()
{
    static const TProfileSettings s;
    return s;
}

QString Ptr(const void *P)
{
    return QString::number(quintptr(P), 16).toUpper();
}

void SliderDSPProc(HDSP, DWORD, void *, DWORD, void *user)
{
    // Mixing thread: only wake the sliders.
    auto *pb = static_cast<TPlayback *>(user);
    pb->VolSliderStream()->Advance();
    pb->VolSliderMic()->Advance();
    pb->VolSliderVT()->Advance();
    pb->VolSliderCustom()->Advance();
}

bool IsCommandItemFN(const QString &AFN)
{
    return AFN.endsWith(QStringLiteral(".command"), Qt::CaseInsensitive);
}

// Tags that cannot be read are no reason not to play: the item plays with what it has.
TTagEditResult SafeGetTrackInfo(const QString &AFN, TPlaylistEntry &AEntry, QByteArray *AArtwork = nullptr)
{
    try {
        if (!AArtwork)
            return GetTrackInfo(AFN, AEntry, rfAddInfo, nullptr);
        QBuffer buf(AArtwork);
        buf.open(QIODevice::WriteOnly);
        return GetTrackInfo(AFN, AEntry, rfAddInfo, &buf);
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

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
    GShutdown = true;
    vc::SetPlaybackShutdown(true);
}

bool TPlayback::IsShutdown()
{
    return GShutdown;
}

void TPlayback::WriteDebugLog(const QString &S)
{
    TDebugLogState &st = DebugState();
    std::lock_guard g(st.Lock);
    if (!st.Enabled)
        return;
    if (!st.Log)
        st.Log = std::make_unique<TLog>(QDir(st.Dir).filePath(QStringLiteral("playbackdebug.log")), 2 * 1024 * 1024,
                                        QStringConverter::Utf8);
    // Stream addresses may carry "user:password@".
    st.Log->Log(StripUrlCredentials(QStringLiteral("{%1} %2").arg(Name, S)), true);
}

// ---- life cycle -----------------------------------------------------------------------------

TPlayback::TPlayback(uint32_t AMixer, uint32_t AMixerNoDSP, TTrackListBase *ATrackList, TGetCurrentTime AGetTimeFunc)
    : FGetCurrentTime(std::move(AGetTimeFunc)), FContext(std::make_unique<QObject>())
{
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
    FNextTrackTimer->setInterval(50);
    QObject::connect(FNextTrackTimer.get(), &QTimer::timeout, FContext.get(), [this] { OnNextTrackTimer(); });
    FPlaybackQueue.OnChange = [this] { OnPlaybackQueueChangeHandler(); };
    FEvalNextTrackTimer = std::make_unique<QTimer>();
    FEvalNextTrackTimer->setInterval(100);
    QObject::connect(FEvalNextTrackTimer.get(), &QTimer::timeout, FContext.get(), [this] { OnEvalNextTrackTimer(); });
    FOptions.FPlayback = this;
    FSliderDSPChan = AMixerNoDSP ? AMixerNoDSP : AMixer;
    auto clock = [this] {
        const QWORD pos = BASS_ChannelGetPosition(FSliderDSPChan, BASS_POS_BYTE);
        return pos == QWORD(-1) ? 0.0 : BASS_ChannelBytes2Seconds(FSliderDSPChan, pos);
    };
    for (auto &s : FSliders) {
        s = std::make_unique<TVolumeSlider>(this, clock);
        s->OnSliderUpdate = [this](TVolumeSlider *ASlider) { SliderUpdate(ASlider); };
    }
    if (FSliderDSPChan)
        FSliderDSP = BASS_ChannelSetDSP(FSliderDSPChan, &SliderDSPProc, this, 0);
}

TPlayback::~TPlayback()
{
    WriteDebugLog(QStringLiteral("PlaybackDone"));
    if (FWnd)
        DeallocateHWnd(FWnd);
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
    FContext.reset();
    if (FCurrentPlaylist && TPlaylist::Exists(FCurrentPlaylist) && FCurrentPlaylist->Playback() == this)
        FCurrentPlaylist->SetPlayback(nullptr);
}

// ---- window ---------------------------------------------------------------------------------

void TPlayback::WndProc(uint32_t AMsg, uint64_t AWParam, int64_t ALParam)
{
    try {
        if (AMsg == WM_PLAYBACK_NETSTATUS) {
            NetStreamMessage(AWParam, ALParam);
        } else if (AMsg == WM_PLAYBACK_NEXTTRACK) {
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
                FNextTrack->InfoLoaded = false;
                FNextPlaylist->SetInfoLoadStateNeedUpdate(true);
            } else {
                WriteDebugLog(QStringLiteral("TLReady(2)"));
                DoOnNextTrackUpdate();
            }
        }
    } catch (const std::exception &e) {
        DoReportEvent(QString::fromUtf8(e.what()), 0);
    }
}

void TPlayback::PostNextTrack(uint64_t AWParam)
{
    QMetaObject::invokeMethod(
        FContext.get(), [this, AWParam] { WndProc(WM_PLAYBACK_NEXTTRACK, AWParam, 0); }, Qt::QueuedConnection);
}

int64_t TPlayback::Tick() const
{
    return TickCount ? TickCount() : GetTickCountMS();
}

void TPlayback::DoReportEvent(const QString &AMsg, int AType)
{
    if (OnReportEvent)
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
    if (!FFileTypes || AIndex < 1 || AIndex >= FFileTypes->Count())
        return nullptr;
    return FFileTypes->Items(AIndex);
}

void TPlayback::SetOnGetStreamType(TStreamEngineGetStreamTypeEvent AValue)
{
    FStreamManager->FOnGetStreamType = std::move(AValue);
}

TPlaylistItem *TPlayback::CurrentTrack() const
{
    if (!FCurrentPlaylist)
        throw Exception(QStringLiteral("Playlist not assigned."));
    return FCurrentPlaylist->CurrentTrack();
}

void TPlayback::SetCurrentPlaylist(TPlaylist *V)
{
    if (!V)
        throw Exception(QStringLiteral("Null assign to current playlist"));
    if (FCurrentPlaylist && FCurrentPlaylist != V) {
        FCurrentPlaylist->SetCurrentTrack(nullptr);
        FLastStarted.Index = -1;
        WriteDebugLog(QStringLiteral("ChangeCurrentPlaylist"));
        InvalidateNextTrack();
    }
    FCurrentPlaylist = V;
    V->SetPlayback(this);
    if (OnCurrentPlaylistChange)
        OnCurrentPlaylistChange(this);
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
    auto isVT = [](const TPlaylistItem *I) { return I && IsVoiceTrackItem(I->FN, I); };
    return isVT(FCurrentPlaylist ? FCurrentPlaylist->CurrentTrack() : nullptr) || isVT(FNextTrack) ||
           isVT(FPrevTrack.Item.get());
}

void TPlayback::OnPlaybackStateChange(TPlaybackEngine *ASender)
{
    if (OnPlaybackStateChangeEvent)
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
    FCurrentPlaylist = nullptr;
    FNextPlaylist = nullptr;
    FNextTrack = nullptr;
}

// ---- levels ---------------------------------------------------------------------------------

void TPlayback::ApplyToEngines(int AIndex, double AValue)
{
    for (const auto &e : FStreamManager->List())
        if (e->Preamp())
            e->Preamp()->SetByIndex(AIndex, AValue);
}

void TPlayback::SetStreamVolume(double AValue)
{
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
    const double p = ASlider->Position();
    if (ASlider == VolSliderStream()) {
        FStreamVolume = p;
        ApplyToEngines(TPreampValues::piVolume, p);
    } else if (ASlider == VolSliderMic()) {
        FStreamMicAtt = p;
        ApplyToEngines(TPreampValues::piMic, p);
    } else if (ASlider == VolSliderVT()) {
        FStreamGain2 = p;
        for (const auto &e : FStreamManager->List())
            if (e->Preamp() && !e->IsVoicetrack())
                e->Preamp()->SetByIndex(TPreampValues::piGain2, p);
    } else if (OnCustomSlider) {
        OnCustomSlider(this, p);
    }
}

// ---- transport ------------------------------------------------------------------------------

void TPlayback::FadeOutAll(int AFadeLen, bool AAll)
{
    WriteDebugLog(QStringLiteral("FadeOutAll"));
    for (const auto &e : FStreamManager->List()) {
        if (!AAll && e->TimeMarkFixed.Contains(TTimeMarkType::tmFadeOutDuration))
            continue;
        e->SetTimeMark(TTimeMarkType::tmFadeOutDuration, AFadeLen);
        e->FadeOut();
    }
}

void TPlayback::RemoveLastPlayed()
{
    if (FLastStarted.Playlist && TPlaylist::Exists(FLastStarted.Playlist))
        vc::RemovePlayedTrack(FLastStarted.Playlist, this);
    else if (FPrevTrack2.Playlist && TPlaylist::Exists(FPrevTrack2.Playlist))
        vc::RemovePlayedTrack(FPrevTrack2.Playlist, this);
}

void TPlayback::Play(int AFadeLen, bool AManual)
{
    WriteDebugLog(QStringLiteral("Play"));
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
    RemoveLastPlayed();
    vc::ClearScheduledTracks(FCurrentPlaylist, this, TPlaylistScheduledTrackType::stPlayed);
    FPrevTrack.Assign(FLastStarted);
    if (FLastStarted.Item)
        FPrevTrack2.Assign(FLastStarted);
    FLastStarted.Update(FCurrentPlaylist, FCurrentPlaylist->CurrentTrack(), FCurrentPlaylist->GetCurrentTrackIndex());
    FRandomTrack.Index = -1;
    InvalidateNextTrack();
    FCurrentArtwork.reset();
    TPlaylistItem *cur = FCurrentPlaylist->CurrentTrack();
    if (!cur) {
        if (OnStop)
            OnStop(this, false);
        return;
    }
    FPlaybackQueue.Delete(FCurrentPlaylist, cur);
    vc::ResetSchedulerExpires(FCurrentPlaylist, -1);
    QString F = cur->FN;
    const int r = HandleSpecialItem(F);
    if (MarkAsPlayed && FCurrentPlaylist->CurrentTrack())
        FCurrentPlaylist->CurrentTrack()->Played = true;
    if (r == 1) {
        if (OnStop)
            OnStop(this, false);
    } else if (r == 2) {
        PostNextTrack(2);
    } else {
        StartCurrent(F, AManual);
    }
}

void TPlayback::Stop(int AFadeOutMs)
{
    WriteDebugLog(QStringLiteral("Stop"));
    FExpectedPlaying = false;
    FDelayTrackStart = 0;
    if (FLastStarted.Item)
        FPrevTrack2.Assign(FLastStarted);
    FLastStarted.Reset();
    FCurrentArtwork.reset();
    FCurrentFileType = 1;
    if (FStopFlag) {
        for (const auto &e : FStreamManager->List())
            e->Stop();
    } else {
        FStopFlag = true;
        if (FCurrentPlaylist)
            FCurrentPlaylist->SetCurrentTrack(nullptr);
        for (const auto &e : FStreamManager->List()) {
            if (e->PlaybackState() == TPlaybackState::psPlay && AFadeOutMs > 0) {
                e->SetTimeMark(TTimeMarkType::tmFadeOutDuration, AFadeOutMs);
                e->TimeMarkFixed.Include(TTimeMarkType::tmFadeOutDuration);
                e->FadeOut();
            } else {
                e->Stop();
            }
        }
    }
    if (OnStop)
        OnStop(this, false);
    InvalidateNextTrack();
    FStreamManager->CleanupStreams();
}

void TPlayback::Pause(int AFadeLen)
{
    WriteDebugLog(QStringLiteral("Pause"));
    FExpectedPlaying = false;
    for (const auto &e : FStreamManager->List())
        e->Pause(AFadeLen);
}

void TPlayback::Unpause(int AFadeLen)
{
    WriteDebugLog(QStringLiteral("Unpause"));
    FExpectedPlaying = true;
    for (const auto &e : FStreamManager->List())
        e->Unpause(AFadeLen);
}

void TPlayback::Next(int AFadeLen)
{
    WriteDebugLog(QStringLiteral("Next"));
    FDelayTrackStart = 0;
    FadeOutAll(AFadeLen, true);
    FOptions.FManualNext = true;
    EvaluateNextTrack(0);
    PlayNextTrack();
}

void TPlayback::PlayNextTrack()
{
    if (!FNextTrack)
        EvaluateNextTrack(0);
    SetNextTrack();
    Play(-1, false);
}

void TPlayback::Prev(int AFadeLen)
{
    WriteDebugLog(QStringLiteral("Prev"));
    FDelayTrackStart = 0;
    FadeOutAll(AFadeLen, true);
    if (!FCurrentPlaylist)
        return;
    const int cur = FCurrentPlaylist->GetCurrentTrackIndex();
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
    return FCurrentPlaylist && FRandomTrack.Index >= 0 && FRandomTrack.Index < FCurrentPlaylist->Count() &&
           FCurrentPlaylist->GetPlaylistItem(FRandomTrack.Index)->ItemId == FRandomTrack.ItemId;
}

int TPlayback::SelectRandomTrack()
{
    if (RandomTrackValid())
        return FRandomTrack.Index;
    if (!FCurrentPlaylist || FCurrentPlaylist->Count() == 0)
        return -1;
    FRandomTrack.InitSelector(FCurrentPlaylist);
    TPlaylist *pl = FCurrentPlaylist;
    FRandomTrack.Selector->OnCheckTrack = [pl](TTrackSelector *, int32_t i, bool &ok) {
        ok = i < pl->Count() && pl->GetPlaylistItem(i)->Playable();
    };
    FRandomTrack.Selector->UserData = pl;
    return FRandomTrack.Selector->SelectTrack(StationTime());
}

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
    const bool s = c >= 0 && c < count && pl->GetPlaylistItem(c)->Scheduled;
    int p = c;
    int idx = vc::FindNextPlayable(pl, this, c, 1, p);
    const bool n = idx >= 0 && idx < count && pl->GetPlaylistItem(idx)->Scheduled;
    p = c;
    idx = c;
    bool r = FOptions.RepeatTrack() && !FOptions.FManualNext;
    if (c == -1) {
        int ls = FLastStarted.Index < 0 ? -1 : FLastStarted.Index;
        if (ls >= count)
            ls = count;
        idx = ls;
        if (ls >= 0 && !r && !(FOptions.Break() && FOptions.FManualNext)) {
            int last;
            idx = vc::FindNextPlayable(pl, this, ls, -1, last);
        }
        p = idx;
    }
    if (r && c >= 0 && IsCommandItemFN(pl->GetPlaylistItem(c)->FN))
        r = false;
    if (!r || idx == -1 || c == -1) {
        if (!r || idx == -1)
            idx = vc::FindNextPlayable(pl, this, idx, 1, p);
    }
    if (FOptions.RepeatList() && p >= count)
        idx = vc::FindNextPlayable(pl, this, -1, 1, p);
    if (FOptions.Shuffle() && !r && !FOptions.RepeatList() && count > 0 && !n) {
        if (!s)
            idx = SelectRandomTrack();
        else if (p >= count)
            idx = 0;
        FRandomTrack.Index = idx;
    }
    if (idx >= 0 && idx < count) {
        AItem = pl->GetPlaylistItem(idx);
        FRandomTrack.ItemId = AItem->ItemId;
    }
    FOptions.FManualNext = false;
}

void TPlayback::EvaluateNextTrack(int ADepth)
{
    WriteDebugLog(QStringLiteral("EvaluateNextTrack-In"));
    FEvalNextTrackTimer->stop();
    if (!FOptions.Break() || FOptions.FManualNext)
        PeekNextTrack(FNextTrack, FNextPlaylist);
    if (FNextTrack && FNextPlaylist && IsListEntry(FNextTrack->FN)) {
        if (ADepth >= 20) {
            DoReportEvent(QStringLiteral("Possible circular playlist reference detected. Moving to next track."), 0);
            FNextTrack = nullptr;
            PostNextTrack(0);
            return;
        }
        InsertListItem(FNextPlaylist, FNextPlaylist->IndexOf(FNextTrack), QString());
        FNextTrack = nullptr;
        EvaluateNextTrack(ADepth + 1);
        return;
    }
    if (FNextTrack && FCurrentPlaylist && FNextTrack != FCurrentPlaylist->CurrentTrack())
        FNextTrack->T.Filename = FNextTrack->FN;
    WriteDebugLog(QStringLiteral("Next track update: %1 (%2)")
                      .arg(Ptr(FNextTrack), FNextTrack ? FNextTrack->FN : QString()));
    WriteDebugLog(QStringLiteral("EvaluateNextTrack-Out(2)"));
    DoOnNextTrackUpdate();
}

void TPlayback::DoOnNextTrackUpdate()
{
    WriteDebugLog(QStringLiteral("DoOnNextTrackUpdate"));
    UpdateCurrentTrackMixFade(false);
    if (OnNextTrackUpdate)
        OnNextTrackUpdate(this);
}

void TPlayback::InvalidateNextTrack()
{
    if (!FCurrentPlaylist)
        return;
    WriteDebugLog(QStringLiteral("InvalidateNextTrack"));
    FNextTrack = nullptr;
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
    if (FInEvalNextTrackTimer)
        return;
    FInEvalNextTrackTimer = true;
    WriteDebugLog(QStringLiteral("OnEvalNextTrackTimer"));
    try {
        if (!FNextTrack)
            EvaluateNextTrack(0);
    } catch (...) {
        FInEvalNextTrackTimer = false;
        throw;
    }
    FInEvalNextTrackTimer = false;
}

void TPlayback::SetNextTrack()
{
    if (FNextPlaylist) {
        if (FNextPlaylist != FCurrentPlaylist && FCurrentPlaylist)
            FCurrentPlaylist->SetCurrentTrack(nullptr);
        FLastStarted.Index = -1;
        FCurrentPlaylist = FNextPlaylist;
        FCurrentPlaylist->SetPlayback(this);
        if (OnCurrentPlaylistChange)
            OnCurrentPlaylistChange(this);
    }
    if (FCurrentPlaylist)
        FCurrentPlaylist->SetCurrentTrack(FNextTrack);
    WriteDebugLog(QStringLiteral("SetNextTrack"));
    InvalidateNextTrack();
}

TPlaylistItem *TPlayback::NextTrack2()
{
    WriteDebugLog(QStringLiteral("GetNextTrack2"));
    if (!FNextPlaylist || !FNextTrack)
        return nullptr;
    FPlaybackQueue.Cleanup();
    if (FPlaybackQueue.ActiveQueue()) {
        if (FPlaybackQueue.Count() > 1)
            return FPlaybackQueue.GetItem(1).Item;
    }
    if (FOptions.Shuffle())
        return nullptr;
    int idx = FNextPlaylist->IndexOf(FNextTrack);
    bool r = FOptions.RepeatTrack();
    if (FCurrentPlaylist && FCurrentPlaylist->CurrentTrack() && IsCommandItemFN(FCurrentPlaylist->CurrentTrack()->FN))
        r = false;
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
    if (OnPlaylistChange)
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
    if (OnPlaybackQueueChange)
        OnPlaybackQueueChange();
}

// ---- engine events --------------------------------------------------------------------------

void TPlayback::MixEvent(TPlaybackEngine *AEngine)
{
    WriteDebugLog(QStringLiteral("MixEvent"));
    FMixEventRepeatState = FOptions.RepeatTrack() ? 1 : 0;
    FMixEventBreakState = FOptions.Break() ? 1 : 0;
    const int64_t t = Tick();
    if (t - FPrevMixEventTS >= 1000)
        FNextTrackCount = 0;
    else
        FNextTrackCount++;
    if (FNextTrackCount < 3)
        FPrevMixEventTS = t;
    if (AEngine == nullptr || AEngine == MainStream()) {
        if (FOptions.Break()) {
            FExpectedPlaying = false;
            if (!AEngine)
                EndEvent(nullptr);
            return;
        }
        WriteDebugLog(QStringLiteral("MixEvent-Main FNTC=%1; NT=%2").arg(FNextTrackCount).arg(Ptr(FNextTrack)));
        if (FNextTrackCount < 3 || FMixDown) {
            PlayNextTrack();
        } else {
            WriteDebugLog(QStringLiteral("Using delayed NextTrack processing"));
            PostNextTrack(0);
        }
    }
    if (OnMixPoint)
        OnMixPoint(AEngine);
}

void TPlayback::OnNextTrackTimer()
{
    if (!FNextTrackTimer->isActive())
        return;
    WriteDebugLog(QStringLiteral("OnNextTrackTimer"));
    ProcessNextTrackTimer();
}

void TPlayback::ProcessNextTrackTimer()
{
    FNextTrackTimer->stop();
    if (FInNextTrackTimer)
        return;
    FInNextTrackTimer = true;
    try {
        FStreamManager->CleanupStreams();
        if (!FStopFlag)
            MixEvent(MainStream());
    } catch (...) {
        FInNextTrackTimer = false;
        throw;
    }
    FInNextTrackTimer = false;
}

void TPlayback::EndEvent(TPlaybackEngine *AEngine)
{
    WriteDebugLog(QStringLiteral("EndEvent"));
    if (AEngine && AEngine->Kind() == TPlayerKind::pkNetworkStream && FCurrentPlaylist) {
        if (TPlaylistItem *it = FCurrentPlaylist->GetItemById(AEngine->ItemId())) {
            it->TrackTitle = FormatTrackTitle(it->T, QString(), false);
            FCurrentPlaylist->DoPlaylistUpdated();
        }
    }
    if (AEngine == nullptr || AEngine == MainStream()) {
        WriteDebugLog(QStringLiteral("EndEvent: MainStream"));
        if (FOptions.Break()) {
            if (FCurrentPlaylist)
                FCurrentPlaylist->SetCurrentTrack(nullptr);
            if (FMixEventBreakState == 0)
                FExpectedPlaying = false;
            if (FCurrentPlaylist && vc::RemovePlayedTrack(FCurrentPlaylist, this))
                FLastStarted.Index--;
            FEvalNextTrackTimer->stop();
            if (OnStop)
                OnStop(this, true);
        }
        if ((FOptions.RepeatTrack() && FMixEventRepeatState == 0) || (!FOptions.Break() && FMixEventBreakState == 1))
            PostNextTrack(0);
        if (FOptions.Break() && ProfileSettingsRef().Break1 && UseProfileBreak1)
            FOptions.SetBreak(false);
    }
    FStreamManager->UpdateVTLevels();
    FStreamManager->UpdateMicBed();
    if (FExternalProcs.GetFileAllowDelete && AEngine)
        FExternalProcs.GetFileAllowDelete(AEngine->FN());
    // Ended engines are freed on the main thread's queue; a long run keeps few.
    FStreamManager->CleanupStreams();
    if (OnTrackEnd)
        OnTrackEnd(AEngine);
}

void TPlayback::PreloadEvent(TPlaybackEngine *AEngine)
{
    if (AEngine != MainStream())
        return;
    WriteDebugLog(QStringLiteral("PreloadEvent"));
    FPreloaded.Reset(true);
    const TPlayerSettings &ps = PlayerSettingsRef();
    if (!ps.Preload || FMixDown)
        return;
    TPlaylistItem *n = FNextTrack;
    if (!n) {
        TPlaylist *pl = nullptr;
        PeekNextTrack(n, pl);
        if (!pl)
            n = nullptr;
    }
    if (!n || (ps.PreloadNetworkOnly && !IsURL(n->FN)) || IsVideoFile(n->FN) || IsLineInEntry(n->FN) ||
        (FCurrentPlaylist && n == FCurrentPlaylist->CurrentTrack()) || n->NextTrackT)
        return;
    if (IsListEntry(n->FN) || IsCommandItemFN(n->FN))
        return;
    const QString f = ResolveEntryFile(n->FN, true);
    if (f.isEmpty())
        return;
    FPreloaded.FN = f;
    FPreloaded.T = n->T;
    FPreloaded.T.Filename = f;
    const TPlFileType *ft = nullptr;
    if (IsPlainAudioFile(f)) {
        FPreloaded.TrackData = std::make_unique<TTrackData>();
        GetReplayGain(FPreloaded.T, FPreloaded.TrackData.get());
        ft = FileType(GetFileTypeIndex(f, n->TrackTitle, FPreloaded.T.Identifier, 1));
        ScanTrackData(f, n, GetMixDetectThreshold(n, f, ft), FPreloaded.TrackData.get());
    }
    FPreloaded.E = FStreamManager->CreateEngine(f, ft && ft->NoDSP);
    FPreloaded.E->SetTimeStretchPercent(n->TimeStretchPercent);
    FPreloaded.E->SetItemId(n->ItemId);
    FPreloaded.E->InitPlayback();
    if ((SendTrackArtwork || ps.ArtworkExport) && !IsVirtualEntry(f))
        FPreloaded.Artwork = std::make_unique<QByteArray>();
    FPreloaded.TagReadRes = SafeGetTrackInfo(f, FPreloaded.T, FPreloaded.Artwork.get());
}

void TPlayback::RetireDurationLimitItems(int32_t AEventId)
{
    // The event's items from the current one on that have not played yet; the walk ends
    // at the first item of another event after the event's block.
    if (!FCurrentPlaylist)
        return;
    const int cur = FCurrentPlaylist->GetCurrentTrackIndex();
    if (cur < 0)
        return;
    for (int i = cur + 1; i < FCurrentPlaylist->Count(); ++i) {
        TPlaylistItem *it = FCurrentPlaylist->GetPlaylistItem(i);
        if (it->EventId != AEventId)
            break;
        if (it->Played)
            continue;
        it->Played = true;
        it->Kind = TPlaylistItemKind::ikSkipTrack;
    }
    FCurrentPlaylist->DoPlaylistUpdated();
}

void TPlayback::DurationLimitEvent(TPlaybackEngine *AEngine)
{
    if (AEngine != MainStream())
        return;
    WriteDebugLog(QStringLiteral("DurationLimitEvent"));
    if (OnDurationLimit)
        OnDurationLimit(this);
    RetireDurationLimitItems(AEngine->DurationLimitEventId());
    FNextTrack = nullptr;
    EvaluateNextTrack(0);
    SetNextTrack();
    Play(AEngine->GetTimeMark(TTimeMarkType::tmFadeOutDuration), false);
}

void TPlayback::NetStreamMessage(uint64_t ACode, int64_t AItemId)
{
    if (FSilenceDetector)
        FSilenceDetector->Reset();
    TPlaybackEngine *e = nullptr;
    for (const auto &x : FStreamManager->List())
        if (x->ItemId() == AItemId && x->Kind() == TPlayerKind::pkNetworkStream &&
            (!FPreloaded.E || x->ItemId() != FPreloaded.E->ItemId())) {
            e = x.get();
            break;
        }
    const bool preloadedHasId = FPreloaded.E && FPreloaded.E->ItemId() == AItemId &&
                                FPreloaded.E->Kind() == TPlayerKind::pkNetworkStream;
    const bool preloaded = !e && preloadedHasId;
    if (preloaded)
        e = FPreloaded.E.get();
    auto *url = dynamic_cast<TPlaybackEngineURL *>(e);
    TPlaylistItem *it = FCurrentPlaylist ? FCurrentPlaylist->GetItemById(int32_t(AItemId)) : nullptr;
    switch (ACode) {
    case 0: // status text
        if (url && it) {
            const QString address = ProfileSettingsRef().HideStreamURL ? PlayerSettingsRef().StrStreamHideURL
                                                                       : GetStreamURL(it->T.Filename.isEmpty() ? it->FN : it->T.Filename, true);
            const QString status = url->NSStatus();
            it->TrackTitle = status.isEmpty() ? address : QStringLiteral("[%1] %2").arg(status, address);
            FCurrentPlaylist->DoPlaylistUpdated();
        }
        break;
    case 1: // connected
        if (e) {
            if (url)
                url->StartChecker();
            if (!preloaded)
                e->FadeIn();
            if (OnNetStreamReady)
                OnNetStreamReady(this);
            if (it && it == FNextTrack) {
                WriteDebugLog(QStringLiteral("NETSTATUS_READY-NextTrack"));
                DoOnNextTrackUpdate();
            }
        }
        break;
    case 3: // title
        if (url && it) {
            const QString song = url->NSSongTitle(), station = url->NSStreamName();
            QString title = song;
            if (ProfileSettingsRef().IncludeStreamNameInTitle)
                title = song.trimmed().isEmpty() ? station : QStringLiteral("%1 (%2)").arg(song, station);
            if (it == CurrentTrack() || preloadedHasId) {
                if (!it->BroadcastTitle.isEmpty())
                    title = it->BroadcastTitle;
                it->TrackTitle = title;
                if (preloadedHasId) {
                    FPreloaded.NeedSendTitle = true;
                    FPreloaded.StreamTitle = title;
                }
            }
            FCurrentPlaylist->DoPlaylistUpdated();
            if (e == MainStream() && OnPlayingTitleUpdate)
                OnPlayingTitleUpdate(this);
        }
        break;
    case 4: // failed; the engine ends by itself and its end moves playout on
        if (e) {
            const int32_t code = url ? url->NSErrCode() : int32_t(e->ErrorCode());
            DoReportEvent(QStringLiteral("Unable to play! Error code %1 (%2).").arg(code).arg(GetAudioErrorText(code, false)), 0);
        }
        break;
    default: break;
    }
}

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
    if (!IsURL(s)) {
        const bool ahead = ALookAhead && PlayerSettingsRef().Preload;
        result = ExpandDateMacros(s, false, ahead, StationTime());
    }
    if (IsTrackListEntry(s))
        result = FTrackList && FTrackList->TrackSelected(s) ? FTrackList->GetNextTrack(s, false, true) : QString();
    return result;
}

bool TPlayback::IsPlainAudioFile(const QString &AFN)
{
    return !(IsURL(AFN) || IsCDATrack(AFN) || IsVideoFile(AFN) || IsLineInEntry(AFN) || IsPauseEntry(AFN) ||
             IsDTMFEntry(AFN) || IsTTSEntry(AFN) || IsSayTimeEntry(AFN) || IsCommand(AFN) || IsCommandFile(AFN) ||
             IsM3UFile(AFN) || IsTeaserEntry(AFN) || IsContainerEntry(AFN) || IsBeepEntry(AFN));
}

// ---- starting the current item --------------------------------------------------------------

QString TPlayback::FormatStoredTime(const QDateTime &ATime)
{
    // Fixed separators: a locale's time separator would make the stored text unreadable.
    return QLocale::c().toString(ATime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TDateTime TPlayback::StationTime() const
{
    return vc::ToTDateTime(CurrentTime());
}

void TPlayback::LoadArtworkFile(const QString &AFN)
{
    // A picture that cannot be read leaves the artwork as it was.
    QFile f(AFN);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return;
    FCurrentArtwork = std::make_unique<QByteArray>(std::move(data));
}

bool TPlayback::GetReplayGain(const TPlaylistEntry &AEntry, double &AValue) const
{
    TPlaylistEntry e = AEntry;
    TTrackData data;
    const bool found = GetReplayGain(e, &data);
    AValue = data.ReplayGain;
    return found;
}

void TPlayback::PushPlayedHistory(TPlaylistEntry &AEntry)
{
    QStringList lines = AEntry.LastPlayedHistory.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &l : lines)
        l = l.trimmed();
    lines.prepend(AEntry.DateLastPlayed);
    while (lines.size() > 5)
        lines.removeLast();
    AEntry.LastPlayedHistory = lines.join(QLatin1Char('\n'));
}

void TPlayback::StartCurrent(QString F, bool AManual)
{
    TPlaylistItem *cur = FCurrentPlaylist->CurrentTrack();
    if (!cur)
        throw Exception(QStringLiteral("CurrentTrack is not assigned (#1)."));
    const TDateTime now = StationTime();
    if (!IsURL(F))
        F = ExpandDateMacros(F, false, false, now);
    if (IsTrackListEntry(F)) {
        // The list's pick is taken out of its selection; with nothing to pick (or no list
        // attached) the item after it follows.
        if (FTrackList)
            F = FTrackList->GetNextTrack(F, true, false);
        if (!FTrackList || F.isEmpty()) {
            PostNextTrack(0);
            return;
        }
    }
    const TPlayerSettings &ps = PlayerSettingsRef();
    if (SendTrackArtwork || (ps.ArtworkExport && !IsVirtualEntry(F)))
        FCurrentArtwork = std::make_unique<QByteArray>();
    const int32_t d = cur->T.Duration;
    TTagEditResult r;
    if (FPreloaded.Check(F)) {
        r = FPreloaded.TagReadRes;
        cur->T = FPreloaded.T;
        if (FCurrentArtwork && FPreloaded.Artwork)
            FCurrentArtwork = std::move(FPreloaded.Artwork);
    } else if (IsPlainAudioFile(F) || IsVideoFile(F)) {
        r = SafeGetTrackInfo(F, cur->T, FCurrentArtwork.get());
    }
    if (!FCurrentArtwork && (IsURL(F) || IsLineInEntry(F) || IsPauseEntry(F) || IsTeaserEntry(F))) {
        if (std::unique_ptr<QBuffer> nocover = LoadNoCoverPicture())
            FCurrentArtwork = std::make_unique<QByteArray>(nocover->data());
    }
    cur->T.Duration = d;
    TPlaylistEntry l = cur->T;
    l.Filename = F;
    cur->TrackTitle = FormatTrackTitle(l, QString(), false);
    if (r.testFlag(TTagEditResultItem::trTag))
        cur->InfoLoaded = true;
    FCurrentFileType = GetFileTypeIndex(F, cur->TrackTitle, l.Identifier, 1);
    if (!FileType(FCurrentFileType))
        FCurrentFileType = 1;
    const TPlFileType *ft = FileType(FCurrentFileType);
    if (ft && ft->SetArtwork && !ft->SetArtworkFN.isEmpty())
        LoadArtworkFile(ft->SetArtworkFN);
    if (cur->EventArtworkOverride && !cur->EventArtworkOverrideFN.isEmpty())
        LoadArtworkFile(cur->EventArtworkOverrideFN); // the event's picture wins
    if (!r.testFlag(TTagEditResultItem::trTag))
        WriteDebugLog(QStringLiteral("TagReadError (Tag info)"));
    if (!r.testFlag(TTagEditResultItem::trAdd))
        WriteDebugLog(QStringLiteral("TagReadError (Additional info)"));
    cur->T = l;
    FLastStarted.Update(FCurrentPlaylist, cur, FCurrentPlaylist->GetCurrentTrackIndex());
    FLastStarted.FileType = FCurrentFileType;
    FLastStarted.Index = FCurrentPlaylist->GetCurrentTrackIndex();

    QString skip;
    if (!AManual && ft) {
        const TPlFileType *prevFT = FileType(FPrevTrack.FileType);
        if (FPrevTrack.Item && FPrevTrack.Item->Scheduled && ft->SkipAfterScheduled && !cur->Scheduled) {
            skip = QStringLiteral("The track was skipped because the \"Skip after scheduled tracks\" option is enabled for the file type.");
        } else if (ft->SkipAfterFileTypes && FPrevTrack.FileType > 1 && prevFT &&
                   ft->SkipFTList.contains(prevFT->Name, Qt::CaseInsensitive)) {
            if (FOptions.RepeatTrack())
                DoReportEvent(QStringLiteral("File type option \"Skip after set file types\" was ignored because Repeat Track is enabled."), 1);
            else
                skip = QStringLiteral("The track was skipped because the \"Skip after set file types\" option is enabled for the file type.");
        } else if (ft->SkipBeforeFileTypes) {
            TPlaylistItem *n = nullptr;
            TPlaylist *npl = nullptr;
            PeekNextTrack(n, npl);
            const int nft = n ? n->GetFileType() : 0;
            if (nft > 1 && FileType(nft) && ft->SkipBeforeFTList.contains(FileType(nft)->Name, Qt::CaseInsensitive)) {
                if (FOptions.RepeatTrack())
                    DoReportEvent(QStringLiteral("File type option \"Skip before set file types\" was ignored because Repeat Track is enabled."), 1);
                else
                    skip = QStringLiteral("The track was skipped because the \"Skip before set file types\" option is enabled for the file type.");
            }
        }
    }
    bool allow = PlaycountUpdate && !FMixDown;
    if (allow && OnAllowUpdatePlaycount)
        OnAllowUpdatePlaycount(this, allow);
    if (r.testFlag(TTagEditResultItem::trAdd) && allow && !(ft && ft->DoNotUpdatePlaycount) && skip.isEmpty()) {
        l.PlayCount++;
        l.DateLastPlayed = FormatStoredTime(vc::FromTDateTime(now));
        PushPlayedHistory(l);
        cur->LastPlayed = now;
        if (IsPlainAudioFile(F) || IsVideoFile(F))
            SaveTrackInfo(F, l, sfInfoOnly);
    }
    if (!skip.isEmpty()) {
        if (OnBeforePlay)
            OnBeforePlay(this, true);
        DoReportEvent(skip, 1);
        PostNextTrack(1);
        return;
    }
    DoStartPlayback(F, ft);
}

void TPlayback::WireEngine(TPlaybackEngine *E)
{
    E->OnMixEvent = [this](TPlaybackEngine *s) { MixEvent(s); };
    E->OnEndEvent = [this](TPlaybackEngine *s) { EndEvent(s); };
    E->OnFadeOutEvent = [this](TPlaybackEngine *s) {
        if (OnFadeOutPoint)
            OnFadeOutPoint(s);
    };
    E->OnOutroEvent = [this](TPlaybackEngine *s) {
        if (s == MainStream() && OnOutroMark)
            OnOutroMark(this);
    };
    E->OnUpdate = [this](TPlaybackEngine *s) {
        if (s == MainStream() && OnStreamInfoUpdate)
            OnStreamInfoUpdate(this);
    };
    E->OnStartSilenceEnd = [this](TPlaybackEngine *) {
        FStreamManager->UpdateVTLevels();
        FStreamManager->UpdateMicBed();
    };
    E->OnPreloadEvent = [this](TPlaybackEngine *s) { PreloadEvent(s); };
    E->OnDurationLimit = [this](TPlaybackEngine *s) { DurationLimitEvent(s); };
}

void TPlayback::DoStartPlayback(const QString &AFN, const TPlFileType *AFileType)
{
    WriteDebugLog(QStringLiteral("DoStartPlayback (%1)").arg(AFN));
    FMixEventRepeatState = -1;
    FMixEventBreakState = -1;
    TPlaylistItem *cur = FCurrentPlaylist->CurrentTrack();
    std::unique_ptr<TTrackData> taken;
    bool pendingTitle = false;
    QString pendingTitleText;
    if (FPreloaded.Check(AFN)) {
        WriteDebugLog(QStringLiteral("Using preloaded stream"));
        FStreamManager->InsertFront(std::move(FPreloaded.E));
        pendingTitle = FPreloaded.NeedSendTitle;
        pendingTitleText = FPreloaded.StreamTitle;
        taken = std::move(FPreloaded.TrackData);
        FPreloaded.Reset(true);
    } else {
        WriteDebugLog(QStringLiteral("Creating new stream"));
        if (OnBeforeCreateStream)
            OnBeforeCreateStream(this);
        FStreamManager->NewStream(AFN, AFileType && AFileType->NoDSP, cur->TimeStretchPercent);
    }
    TPlaybackEngine *E = MainStream();
    if (cur->DurationLimit > 0)
        E->SetDurationLimit(cur->EventId, cur->DurationLimit);
    if (E->ErrorCode() == 0 && (!IsVideoFile(AFN) || E->GetPlaybackLen() > 0))
        cur->T.Duration = E->GetPlaybackLen();
    if (OnBeforePlay)
        OnBeforePlay(this, false);
    if (E->ErrorCode() != 0) {
        DoReportEvent(QStringLiteral("Unable to play! Error code %1 (%2).")
                          .arg(E->ErrorCode())
                          .arg(GetAudioErrorText(int32_t(E->ErrorCode()), false)),
                      0);
        PostNextTrack(0);
        WriteDebugLog(QStringLiteral("DoStartPlayback-Out"));
        return;
    }
    E->AssignItem(std::shared_ptr<TPlaylistItem>(cur->Clone()));
    const bool preloadedData = bool(taken);
    FTrackData = taken ? std::move(taken) : std::make_unique<TTrackData>();
    const double mixThreshold = GetMixDetectThreshold(cur, AFN, AFileType);
    if (IsPlainAudioFile(AFN)) {
        E->SetHasReplayGain(GetReplayGain(cur->T, FTrackData.get()));
        if (!preloadedData)
            ScanTrackData(AFN, cur, mixThreshold, FTrackData.get());
    }
    TTimeMarkValues m;
    CalcTimeMarks(cur, AFileType, m);
    if ((AFileType && AFileType->VoiceTrack) || IsVoiceTrackItem(cur->FN, cur)) {
        E->SetIsVoicetrack(true);
        ApplyVoiceTrackBed(m, E);
    }
    E->SetTimeMark(TTimeMarkType::tmFadeIn, m.FadeIn);
    E->SetTimeMark(TTimeMarkType::tmFadeOut, m.FadeOut);
    E->SetTimeMark(TTimeMarkType::tmFadeOutDuration, m.FadeOutDuration);
    E->SetTimeMark(TTimeMarkType::tmMix, m.Mix);
    E->SetTimeMark(TTimeMarkType::tmCueIn, m.CueIn);
    E->SetTimeMark(TTimeMarkType::tmCueOut, m.CueOut);
    E->SetTimeMark(TTimeMarkType::tmLen, m.Len);
    E->SetTimeMark(TTimeMarkType::tmIntro, cur->T.Intro);
    E->SetTimeMark(TTimeMarkType::tmOutro, cur->T.Outro);
    if (E->Preamp()) {
        E->Preamp()->SetByIndex(TPreampValues::piReplayGain, FTrackData->ReplayGain);
        E->Preamp()->SetByIndex(TPreampValues::piTagLevel, cur->T.Level);
        E->Preamp()->SetByIndex(TPreampValues::piSegueLevel, cur->Level);
        E->Preamp()->SetByIndex(TPreampValues::piFileType, AFileType ? AFileType->Amp : 0);
    }
    if (E->Bed() && !E->Bed()->IsVTBed && AFileType) {
        E->Bed()->Enabled = AFileType->UseBed;
        if (AFileType->VoiceTrack)
            E->Bed()->IsVTBed = true;
        if (E->Bed()->Enabled) {
            const QStringList beds = AFileType->BedFilename.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (!beds.isEmpty())
                E->Bed()->FN = beds.at(int(vc::RandomInt(beds.size()))).trimmed();
            E->Bed()->Level = AFileType->BedLevel;
        }
    }
    WireEngine(E);
    if (OnPlayerCreated)
        OnPlayerCreated(this, E);
    bool failed = false;
    try {
        E->Play();
    } catch (const EAudioException &e) {
        DoReportEvent(QStringLiteral("Unable to play: ") + e.Message(), 0);
        PostNextTrack(0);
        failed = true;
    }
    FStreamManager->UpdateVTLevels();
    FStreamManager->UpdateMicBed();
    if (FLastStarted.Item)
        FLastStarted.Item->T = cur->T;
    UpdateStartTime(FCurrentPlaylist, FCurrentPlaylist->GetCurrentTrackIndex(), true);
    if (!IsContainerEntry(AFN))
        cur->TrackTitle = FormatTrackTitle(cur->T, QString(), false);
    if (OnAfterPlay)
        OnAfterPlay(this, failed);
    if (pendingTitle && E->Kind() == TPlayerKind::pkNetworkStream && OnPlayingTitleUpdate) {
        cur->TrackTitle = pendingTitleText;
        OnPlayingTitleUpdate(this);
    }
    WriteDebugLog(QStringLiteral("DoStartPlayback-Out"));
}
