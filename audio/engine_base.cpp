/*
 * Holds the engine behaviour that does not depend on how audio is produced: time marks, state
 * changes, silence scanning, item assignment and access to the host. Derived engines supply
 * playback itself through the pure virtual methods, some of which, such as GetPlaybackLen, are
 * called from here. The host pointer FPlayback may be null, so each use checks it and falls back
 * to a default.
 */
#include "audio/engine_base.h"

#include "audio/autogain_autoamp.h"

#include "core/exception.h"
#include "core/settingbases.h"

bool VoiceOverEnabled = true;
bool StreamWatchdogEnabled = false;

TPlaybackEngineHost::~TPlaybackEngineHost() = default;
void TPlaybackEngineHost::OnPlaybackStateChange(TPlaybackEngine *) {}
void TPlaybackEngineHost::WriteDebugLog(const QString &) {}
uint64_t TPlaybackEngineHost::Wnd() const { return 0; }
const TPlayerSettings *TPlaybackEngineHost::PlayerSettings() const { return nullptr; }
bool TPlaybackEngineHost::MixDown() const { return false; }
bool TPlaybackEngineHost::VoicetrackNow() const { return false; }
void TPlaybackEngineHost::ReportPlaybackError(const QString &) {}
QDateTime TPlaybackEngineHost::CurrentTime() const { return QDateTime::currentDateTime(); }
// Like the other lookups that return false, it leaves the output parameter untouched.
bool TPlaybackEngineHost::ParseVIParams(const QString &, TVIParams &) const { return false; }
bool TPlaybackEngineHost::GetReplayGain(const TPlaylistEntry &, double &) const { return false; }
bool TPlaybackEngineHost::IsSupportedEntryFile(const QString &) const { return true; }
bool TPlaybackEngineHost::GetItemInfo(const TPlaylistItem &, TEngineItemInfo &) const { return false; }

TPlaybackEngine::TPlaybackEngine(const QString &AFN, uint32_t AMixer)
    : FBed(std::make_unique<TPlaybackBed>()), FPreamp(std::make_unique<TPreampValues>()), FFN(AFN),
      FPlaybackMixer(AMixer)
{
}

// Defined here, where TAutoAmp is a complete type: the header merely declares it, and unique_ptr
// needs the full class to delete it.
TPlaybackEngine::~TPlaybackEngine() = default;

void TPlaybackEngine::ScanTrack(const TPlaylistEntry &AT, bool ACutSilence)
{
    const TPlaylistEntry t = AT;
    const TPlayerSettings &s = Settings();
    double rg = 0;
    if (!FPlayback || !FPlayback->GetReplayGain(t, rg))
        rg = 0;
    TTrackScanner scanner(s.Threshold, s.ThresholdEnd, rg, 0, s.PrescanMP3, t.Level, 0);
    // Cue points are in ms and negative when not given, while the scanner works in seconds.
    if (t.CueIn >= 0)
        scanner.FStartSec = t.CueIn / 1000.0;
    if (t.CueOut >= 0)
        scanner.FEndSec = t.CueOut / 1000.0;
    const TTrackScanType type =
        ACutSilence && (scanner.FStartSec == -1 || scanner.FEndSec == -1) ? TTrackScanType(stSilence) : 0;
    FScanData = scanner.Scan(t.Filename, type);
    if (FScanData.start_sec > 0)
        SetTimeMark(TTimeMarkType::tmCueIn, int32_t(FScanData.start_sec * 1000));
    // end_sec counts back from the end of the track: 2.5 s in a track of 200000 ms puts the
    // cue-out at 197500. Zero or less leaves the mark as it was.
    if (FScanData.end_sec > 0)
        SetTimeMark(TTimeMarkType::tmCueOut, GetPlaybackLen() - int32_t(FScanData.end_sec * 1000));
}

int32_t TPlaybackEngine::GetTimeMark(TTimeMarkType AIndex) const
{
    // Derived on each call, so it follows changes of either mark: length 200000 and cue-out 197500
    // give 2500.
    if (AIndex == TTimeMarkType::tmEndSilence)
        return FTimeMarks[size_t(TTimeMarkType::tmLen)] - FTimeMarks[size_t(TTimeMarkType::tmCueOut)];
    return FTimeMarks[size_t(AIndex)];
}

void TPlaybackEngine::SetTimeMark(TTimeMarkType AIndex, int32_t Value)
{
    // A stored value would never be read back, because GetTimeMark computes this mark.
    if (AIndex == TTimeMarkType::tmEndSilence)
        throw Exception(QStringLiteral("Assign to a read only property (tmEndSilence)"));
    FTimeMarks[size_t(AIndex)] = Value;
}

TPlayerKind TPlaybackEngine::GetKind() const
{
    return TPlayerKind::pkDefault;
}

void TPlaybackEngine::SetPlaybackState(TPlaybackState Value)
{
    // Stored before the host is told, so a host that asks the engine for its state sees the new
    // one. Setting the same state again notifies again.
    FPlaybackState = Value;
    if (FPlayback)
        FPlayback->OnPlaybackStateChange(this);
}

int32_t TPlaybackEngine::GetPlaybackEndPos()
{
    return GetTimeMark(TTimeMarkType::tmCueOut);
}

int32_t TPlaybackEngine::GetPlaybackMixPos()
{
    // tmMix is a distance from the end, unlike tmCueOut, which is a position: length 200000 and
    // tmMix 5000 give 195000.
    return GetPlaybackLen() - GetTimeMark(TTimeMarkType::tmMix);
}

void TPlaybackEngine::EngineDebugLog(const QString &S) const
{
    // The object's address, as 16 hex digits, tells apart the lines of engines that run at the
    // same time.
    if (FPlayback)
        FPlayback->WriteDebugLog(QStringLiteral("%1 %2").arg(quintptr(this), 16, 16, QLatin1Char('0')).arg(S));
}

uint64_t TPlaybackEngine::GetMsgWindow() const
{
    if (FWnd)
        return FWnd;
    return FPlayback ? FPlayback->Wnd() : 0;
}

void TPlaybackEngine::SetItem(std::shared_ptr<TPlaylistItem> Value)
{
    if (!FIsSimpleStream)
        throw Exception(QStringLiteral("Attempt to change item for regular engine."));
    // The old item is released even when Value is null; FItemId then keeps its former value.
    FItem = std::move(Value);
    TEngineItemInfo info;
    if (FItem && FPlayback && FPlayback->GetItemInfo(*FItem, info))
        FItemId = info.ItemId;
}

const TPlayerSettings &TPlaybackEngine::Settings() const
{
    if (FPlayback)
        if (const TPlayerSettings *s = FPlayback->PlayerSettings())
            return *s;
    // Created on first use and deliberately never deleted, so the reference stays valid even for
    // engines that are destroyed during program exit.
    static const TPlayerSettings *defaults = new TPlayerSettings;
    return *defaults;
}
