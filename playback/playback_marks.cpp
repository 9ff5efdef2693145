// Time marks, mix points and voice-track rules of a playback.
#include "audio/engine_base.h"
#include "audio/engine_bass.h"
#include "audio/scanner_trackscan.h"
#include "core/settingscollections.h"
#include "playback/containers.h"
#include "playback/filetypes.h"
#include "playback/playback.h"

#include "audio/engine_bass.h"
#include "playback/playback_detail.h"
#include "core/entrykinds.h"
#include "playback/scheduling.h"
#include "playback/titlemacros.h"
#include "data/tags_manager.h"
#include "playback/trackselector.h"

#include <QDateTime>
#include <cmath>

namespace {
// Rounds to the nearest millisecond: 0.0126 s gives 13, where a plain cast would give 12.
int32_t ToMs(double ASec)
{
    return int32_t(std::lround(ASec * 1000.0));
}

// A container is timed and typed by its first file: AEntry becomes that file's tags (the
// item's own entry stays as it is) and AType its file type. False for a malformed or empty
// container.
bool ReadContainerFirstFile(const TPlaylistItem *AItem, TPlaylistEntry &AEntry, int &AType)
{
    QStringList files;
    // On false neither AEntry nor AType has been touched, so callers keep their defaults.
    if (!vc::TryGetContainerFiles(AItem->FN, files) || files.isEmpty())
        return false;
    AEntry = AItem->T;
    AEntry.Filename = files.first();
    try {
        GetTrackInfo(AEntry.Filename, AEntry, 0, nullptr);
    } catch (const std::exception &) {
        // unreadable tags: the entry keeps what it had
    }
    // Set again, so the type is found from the container's first file whatever the tag read left
    // in the entry.
    AEntry.Filename = files.first();
    AType = GetFileTypeIndex(AEntry.Filename, FormatTrackTitle(AEntry, QString(), false), AEntry.Identifier, 1);
    return true;
}
} // namespace

// Works out all marks in milliseconds. CueIn and CueOut count from the start of the file, FadeIn
// from CueIn, Mix and FadeOut backwards from the end of the file. Later steps override earlier
// ones: scan, file type, the entry's points, the item's points, then the rules for the next item
// and special kinds. Without FTrackData the marks stay at their defaults.
void TPlayback::CalcTimeMarks(TPlaylistItem *AItem, const TPlFileType *AFileType, TTimeMarkValues &AMarks,
                              TPlaybackEngine *AEngine)
{
    AMarks = TTimeMarkValues();
    TPlaybackEngine *engine = AEngine ? AEngine : MainStream();
    if (!FTrackData)
        return;
    const QString fn = AItem->FN;
    const bool container = IsContainerEntry(fn);
    TPlaylistEntry first;
    int firstType = 1;
    const bool byFirstFile = container && ReadContainerFirstFile(AItem, first, firstType);
    if (byFirstFile)
        AFileType = FileType(firstType);
    const TPlaylistEntry &t = byFirstFile ? first : AItem->T;
    const bool special = !IsPlainAudioFile(fn) || IsVideoFile(fn) || container;
    if (special && engine) {
        AMarks.CueOut = engine->GetPlaybackLen();
        AMarks.Len = AMarks.CueOut;
    }
    if (FTrackData->Scanned)
        AMarks.Len = ToMs(FTrackData->ScanData.length_sec);
    else if (engine && !special)
        AMarks.Len = engine->GetPlaybackLen(); // no scan: the engine knows the length
    AMarks.CueIn = FTrackData->Scanned && FTrackData->ScanData.start_sec >= 0 ? ToMs(FTrackData->ScanData.start_sec) : 0;
    if (t.CueIn >= 0)
        AMarks.CueIn = t.CueIn;
    if (AItem->CueIn >= 0)
        AMarks.CueIn = AItem->CueIn;
    // end_sec is the silence measured from the end: a length of 200000 and 1.5 s give a cue-out of
    // 198500. A negative value means nothing was measured.
    AMarks.CueOut = FTrackData->Scanned && FTrackData->ScanData.end_sec >= 0 ? AMarks.Len - ToMs(FTrackData->ScanData.end_sec)
                                                                            : AMarks.Len;
    if (t.CueOut >= 0)
        AMarks.CueOut = t.CueOut;
    if (AItem->CueOut >= 0)
        AMarks.CueOut = AItem->CueOut;
    // The part behind the cue-out. Type settings count from the cue-out, so the tail is added:
    // with length 200000, cue-out 195000 and a mix of 3000 ms, Mix is 8000, which is position
    // 192000.
    int32_t tail = AMarks.Len - AMarks.CueOut;
    if (AFileType) {
        AMarks.FadeIn = AFileType->IsFadeIn ? SecToMs(AFileType->FadeIn) : 0;
        AMarks.Mix = AFileType->IsMix ? tail + SecToMs(AFileType->Mix) : -1;
        AMarks.FadeOut = AFileType->IsFadeOut ? tail + SecToMs(AFileType->FadeOut) : -1;
    } else {
        AMarks.Mix = -1;
        AMarks.FadeOut = -1;
    }
    // The larger value is the earlier point, so a detected point can bring the mix forward but not
    // delay it. A type that does not mix (-1) ignores it.
    if (FTrackData->ScanData.DetectedMixPoint != -1 && AMarks.Mix != -1)
        AMarks.Mix = std::max<int32_t>(AMarks.Mix, int32_t(FTrackData->ScanData.DetectedMixPoint));
    // 0 puts the mix point at the very end of the file.
    if (AMarks.Mix == -1)
        AMarks.Mix = 0;
    int32_t v = 0;
    if (AFileType && AFileType->StartFadeoutOnMix && AMarks.FadeOut != -1) {
        // The type's own fade-out is kept in v, because FadeOut now follows the mix point. Near
        // the end v - tail gives back the configured fade length.
        v = AMarks.FadeOut;
        AMarks.FadeOut = AMarks.Mix;
        AMarks.FadeOutOnMix = true;
    }
    const TProfileSettings &prof = ProfileSettingsRef();
    // Duration is in milliseconds, the setting in seconds. Points set by hand are applied below
    // and still count for a short track.
    if (prof.DoNotCrossfadeShortTracks && t.Duration < prof.ShortTrackDuration * 1000 && !IsTeaserEntry(fn)) {
        AMarks.Mix = AMarks.FadeOut = AMarks.FadeIn = 0;
    }
    // A given fade-in is a position in the file: 6000 with a cue-in of 1500 becomes 4500.
    if (t.FadeIn >= 0)
        AMarks.FadeIn = t.FadeIn - AMarks.CueIn;
    // A fade-out set by hand no longer follows the mix point.
    if (t.FadeOut >= 0) {
        AMarks.FadeOut = t.FadeOut;
        AMarks.FadeOutOnMix = false;
    }
    if (t.MixPoint >= 0)
        AMarks.Mix = t.MixPoint;
    if (AItem->FadeIn >= 0)
        AMarks.FadeIn = AItem->FadeIn - AMarks.CueIn;
    if (AItem->FadeOut >= 0) {
        AMarks.FadeOut = AItem->FadeOut;
        AMarks.FadeOutOnMix = false;
    }
    if (AItem->Mix >= 0)
        AMarks.Mix = AItem->Mix;
    if (AItem->FadeInFixed >= 0)
        AMarks.FadeIn = AItem->FadeInFixed;
    if (AItem->FadeOutFixed >= 0) {
        // FadeOutFixed is a length, so the tail is added to make it a distance from the end. A
        // value of 2000 with a tail of 5000 gives 7000, and the duration below comes out as 2000
        // again.
        AMarks.FadeOut = AMarks.Len + AItem->FadeOutFixed - AMarks.CueOut;
        AMarks.FadeOutOnMix = false;
    }
    // The mix point may have been replaced since the fade-out was tied to it, so the fade-out
    // follows.
    if (AMarks.FadeOutOnMix && (AItem->Mix >= 0 || t.MixPoint >= 0))
        AMarks.FadeOut = AMarks.Mix;
    AMarks.FadeOutDuration = AMarks.FadeOut + AMarks.CueOut - AMarks.Len;
    if (FCurrentPlaylist && AItem == FCurrentPlaylist->CurrentTrack() && FNextTrack) {
        const TPlaylistItem *n = FNextTrack;
        if (n->T.MixStart >= 0 && (n->T.CueIn >= 0 || n->CueIn < 0)) {
            // The next item wants its MixStart at this item's mix point, so it has to start
            // earlier by the part before it. MixStart 4000 with a start position of 1000 moves Mix
            // from 8000 to 11000.
            const int32_t w = n->T.MixStart - n->GetTrackStartPos();
            if (w > 0) {
                AMarks.Mix += w;
                if (AMarks.FadeOutOnMix) {
                    AMarks.FadeOut = AMarks.Mix;
                    // With v equal to the mix and no tail, the limit on the duration below has no
                    // effect, and the fade stretches from the moved mix point to the cue-out.
                    v = AMarks.Mix;
                    tail = 0;
                }
            }
        }
        bool known = false;
        const int intro = GetIntroTime(FNextTrack, known);
        if (PlayerSettingsRef().LimitMixToNextTrackIntro && known)
            AMarks.Mix = std::min(AMarks.Mix, intro);
    }
    // A fade tied to the mix point lasts as long as the type says, but no longer than up to the
    // cue-out. With v 7000, tail 5000 and FadeOut 8000 that is the smaller of 2000 and 3000.
    if (AMarks.FadeOutOnMix)
        AMarks.FadeOutDuration = std::min(v - tail, AMarks.FadeOut + AMarks.CueOut - AMarks.Len);
    if (IsDTMFEntry(fn) || IsPauseEntry(fn))
        AMarks.FadeOut = AMarks.FadeIn = 0;
    if (IsCDATrack(fn) || IsVideoFile(fn) || fn.endsWith(QStringLiteral(".command"), Qt::CaseInsensitive) ||
        IsPauseEntry(fn))
        AMarks.Mix = 0;
    // A container keeps the cue-in and fade-in of its first file; the other marks are zeroed.
    if (container)
        AMarks.FadeOut = AMarks.FadeOutDuration = AMarks.Mix = AMarks.Len = AMarks.CueOut = 0;
}

// Returns -1 when no mix point is to be detected, which ScanTrackData tests for. A mixing type of
// its own decides for the item; type 1 serves as the fallback for items with no type or one that
// does not mix. An entry with a given mix point needs no detection.
double TPlayback::GetMixDetectThreshold(TPlaylistItem *AItem, const QString &AFN, const TPlFileType *AFileType) const
{
    if (IsTeaserEntry(AFN) || IsLineInEntry(AFN) || IsM3UFile(AFN) || IsURL(AFN) || IsVideoFile(AFN) ||
        IsPodcastEntry(AFN) || IsPauseEntry(AFN) || IsCDATrack(AFN) || IsDTMFEntry(AFN) || IsTTSEntry(AFN) ||
        IsSayTimeEntry(AFN) || (AItem && AItem->T.MixPoint >= 0))
        return -1;
    if (AFileType && AFileType->IsMix) {
        if (AFileType->MixPointDetect)
            return AFileType->MixPointThreshold;
        if (AFileType != FileType(1))
            return -1;
    }
    const TPlFileType *def = FileType(1);
    if (def && def->IsMix && def->MixPointDetect)
        return def->MixPointThreshold;
    return -1;
}

bool TPlayback::GetReplayGain(TPlaylistEntry &AEntry, TTrackData *ATrackData) const
{
    const TPlayerSettings &ps = PlayerSettingsRef();
    // Here the gain already in ATrackData stays as it is, whereas a lookup that finds nothing sets
    // it to 0.
    if (!ATrackData || ps.ReplayGainType <= 0 || IsVideoFile(AEntry.Filename) || IsLineInEntry(AEntry.Filename))
        return false;
    double v = 0;
    const bool found =
        GetReplayGainValue(AEntry, ps.ReplayGainType, ps.ReplayGainPreampRG, ps.ReplayGainPreampNoRG, v);
    ATrackData->ReplayGain = found ? v : 0;
    return found;
}

void TPlayback::ScanTrackData(const QString &AFN, TPlaylistItem *AItem, double AMixThreshold, TTrackData *ATrackData,
                              bool AKeepStream)
{
    if (!ATrackData || !AItem)
        return;
    ATrackData->Scanned = true;
    const TPlayerSettings &ps = PlayerSettingsRef();
    // ReplayGain must be filled in before this call, as GetReplayGain does in PreloadEvent, since
    // the scanner is built with it.
    TTrackScanner scanner(ps.Threshold, ps.ThresholdEnd, ATrackData->ReplayGain, AMixThreshold, ps.PrescanMP3,
                          AItem->T.Level + AItem->Level, 0);
    // Given points are not measured: the entry's own points win over the item's.
    if (AItem->CueIn >= 0)
        scanner.FStartSec = AItem->CueIn / 1000.0;
    if (AItem->T.CueIn >= 0)
        scanner.FStartSec = AItem->T.CueIn / 1000.0;
    if (AItem->CueOut >= 0)
        scanner.FEndSec = AItem->CueOut / 1000.0;
    if (AItem->T.CueOut >= 0)
        scanner.FEndSec = AItem->T.CueOut / 1000.0;
    TTrackScanType type = 0;
    if (AMixThreshold != -1)
        type |= stMix;
    // Silence is measured when at least one end is still open; with both given there is nothing to
    // look for.
    if (ProfileSettingsRef().CutSilence && (scanner.FStartSec < 0 || scanner.FEndSec < 0))
        type |= stSilence;
    // The scanner has to be told before the scan; afterwards its channel is handed over to the
    // track data.
    if (AKeepStream)
        scanner.KeepChannel();
    ATrackData->ScanData = scanner.Scan(AFN, type);
    ATrackData->KeepScanStream(AFN, scanner.TakeChannel());
}

// Recalculates the marks of the playing item after its points, its options or the next item
// changed, and sets them on the main engine.
void TPlayback::UpdateCurrentTrackMixFade(bool ARescan)
{
    WriteDebugLog(QStringLiteral("MixUpdate"));
    TPlaybackEngine *e = MainStream();
    if (!e)
        return;
    TPlaylistItem *item = FCurrentPlaylist ? FCurrentPlaylist->CurrentTrack() : nullptr;
    // The playing item may no longer be the playlist's current one. The last started item is used
    // then, provided it has the engine's file.
    if (!item && FLastStarted.Item && FLastStarted.Item->T.Filename == e->FN())
        item = FLastStarted.Item.get();
    if (!item)
        return;
    if (!FileType(FCurrentFileType))
        FCurrentFileType = 1;
    // ScanTrackData replaces the whole of ScanData, so the mix point is saved around it.
    if (ARescan && FTrackData && IsPlainAudioFile(item->FN)) {
        // The user moved the points: measure the ends again, the detected mix point stays.
        const int64_t mix = FTrackData->ScanData.DetectedMixPoint;
        ScanTrackData(e->FN(), item, -1, FTrackData.get());
        FTrackData->ScanData.DetectedMixPoint = mix;
    }
    TTimeMarkValues m;
    CalcTimeMarks(item, FileType(FCurrentFileType), m);
    // Comes after CalcTimeMarks because it starts from the ordinary mix, length and cue-out. Once
    // it has handled the transition, the next item's DoNotMix must not override it.
    AdjustVoiceTrackMix(m, item, e);
    if (FNextTrack && !m.VTHandled) {
        int nft = 0;
        if (FNextTrack == CurrentTrack() && FNextTrack->NextTrackT) {
            // A track list repeating its own item: the type of the file it will play next.
            const TPlaylistEntry &n = *FNextTrack->NextTrackT;
            nft = GetFileTypeIndex(n.Filename, FormatTrackTitle(n, QString(), false), n.Identifier, 1);
        } else if (IsContainerEntry(FNextTrack->FN)) {
            TPlaylistEntry first;
            ReadContainerFirstFile(FNextTrack, first, nft);
        } else {
            nft = FNextTrack->GetFileType();
        }
        const TPlFileType *t = FileType(nft);
        // The next item's type dictates the mix. OverrideMix counts from the cue-out, so the tail
        // is added, here from the marks the engine holds. A fade-out tied to the mix moves along.
        if (nft > 1 && t && t->DoNotMix) {
            m.Mix = SecToMs(t->OverrideMix) + e->GetTimeMark(TTimeMarkType::tmLen) - e->GetTimeMark(TTimeMarkType::tmCueOut);
            if (m.FadeOutOnMix) {
                m.FadeOut = m.Mix;
                m.FadeOutDuration = m.FadeOut + e->GetTimeMark(TTimeMarkType::tmCueOut) - e->GetTimeMark(TTimeMarkType::tmLen);
            }
        }
    }
    if (FNextTrack && FNextTrack->FN.endsWith(QStringLiteral(".command"), Qt::CaseInsensitive))
        m.Mix = 0;
    // Marks listed in TimeMarkFixed keep the value the engine has.
    auto set = [e](TTimeMarkType k, int32_t v) {
        if (!e->TimeMarkFixed.Contains(k))
            e->SetTimeMark(k, v);
    };
    set(TTimeMarkType::tmMix, m.Mix);
    set(TTimeMarkType::tmFadeOut, m.FadeOut);
    set(TTimeMarkType::tmFadeOutDuration, m.FadeOutDuration);
    set(TTimeMarkType::tmCueOut, m.CueOut);
    // Runs after all four marks are set, so the engine works from a complete set.
    e->ProcessTimeMarks();
    e->UpdateSyncPoints();
}

// The time from the item's start to the end of its intro, less VTMargin and not below 0. Intro
// 12000, start 2000 and margin 500 give 9500. An unknown intro also returns 0, so callers must
// look at AKnown. The default intro is not used for non-music types.
int TPlayback::GetIntroTime(TPlaylistItem *AItem, bool &AKnown)
{
    AKnown = false;
    int r = 0;
    if (AItem->T.Intro >= 0) {
        r = AItem->T.Intro - AItem->GetTrackStartPos();
        AKnown = true;
    } else if (!IsNonMusicFileType(AItem->GetFileType()) && PlayerSettingsRef().DefaultIntro > 0) {
        r = PlayerSettingsRef().DefaultIntro;
        AKnown = true;
    }
    return std::max(0, r - PlayerSettingsRef().VTMargin);
}

// Like the intro, but without the margin or start position taken off.
int TPlayback::GetOutroTime(TPlaylistItem *AItem, bool &AKnown)
{
    AKnown = false;
    if (AItem->T.Outro >= 0) {
        AKnown = true;
        return AItem->T.Outro;
    }
    if (!IsNonMusicFileType(AItem->GetFileType()) && PlayerSettingsRef().DefaultOutro > 0) {
        AKnown = true;
        return PlayerSettingsRef().DefaultOutro;
    }
    return 0;
}

// ---- voice tracks ---------------------------------------------------------------------------

bool TPlayback::VoiceTrackRulesApply(const TPlaylistItem *AItem) const
{
    // The rules rely on the playlist order: a random or repeated order, the play queue or
    // points the user set by hand decide instead.
    return !FOptions.Shuffle() && !FOptions.RepeatTrack() && !FPlaybackQueue.ActiveQueue() && AItem &&
           AItem->FadeIn < 0 && AItem->FadeOut < 0 && AItem->Mix < 0;
}

// Fits the mix point around a voice track in two cases: the voice track is playing, or it comes
// next. It changes the marks from CalcTimeMarks and leaves a start delay in FDelayTrackStart for
// ApplyVoiceTrackBed.
void TPlayback::AdjustVoiceTrackMix(TTimeMarkValues &AMarks, TPlaylistItem *AItem, TPlaybackEngine *AEngine)
{
    Q_UNUSED(AEngine);
    if (!VoiceTrackRulesApply(AItem) || !FNextTrack || !CurrentTrack())
        return;
    if (IsVoiceTrackItem(AItem->FN, AItem)) {
        AMarks.VTHandled = true;
        bool known = false;
        const int intro = GetIntroTime(FNextTrack, known);
        if (known) {
            // The song starts one intro length before the voice track ends, so the speech stops as
            // the intro does.
            AMarks.Mix = intro;
            WriteDebugLog(QStringLiteral("VT current - mix adjust: %1").arg(AMarks.Mix));
        }
        AMarks.FadeOut = 150;
        AMarks.FadeOutDuration = 150;
        return;
    }
    if (!IsVoiceTrackItem(FNextTrack->FN, FNextTrack))
        return;
    WriteDebugLog(QStringLiteral("VT is next"));
    // Cleared first, or a delay from an earlier calculation would reach this voice track.
    FDelayTrackStart = 0;
    TPlaylistItem *next2 = nullptr;
    if (FCurrentPlaylist) {
        int last = -1;
        // The song behind the voice track is needed too, because its intro decides how much of the
        // speech it can carry. The second search starts from the voice track.
        const int vt = vc::FindNextPlayable(FCurrentPlaylist, this, FCurrentPlaylist->GetCurrentTrackIndex(), 1, last);
        const int i2 = vt >= 0 ? vc::FindNextPlayable(FCurrentPlaylist, this, vt, 1, last) : -1;
        if (i2 >= 0)
            next2 = FCurrentPlaylist->GetPlaylistItem(i2);
    }
    // Without such a song VTHandled stays false and the ordinary rules apply.
    if (!next2) {
        WriteDebugLog(QStringLiteral("VT Next2 is invalid"));
        return;
    }
    AMarks.VTHandled = true;
    const int32_t m = AMarks.Mix;
    const int32_t tail = AMarks.Len - AMarks.CueOut;
    bool introKnown = false, outroKnown = false;
    const int32_t intro = GetIntroTime(next2, introKnown);
    const int32_t outro = GetOutroTime(AItem, outroKnown);
    int32_t d = FNextTrack->GetDuration();
    // The voice track's duration is not known from its tags; if its file is the preloaded one, the
    // engine's length is used. The scratch item lets GetDuration work it out without changing the
    // playlist.
    if (d <= 0 && FPreloaded.E && FPreloaded.Check(ResolveEntryFile(FNextTrack->FN, false))) {
        TPlaylistItem scratch;
        scratch.T = FPreloaded.T;
        scratch.T.Duration = FPreloaded.E->GetPlaybackLen();
        d = scratch.GetDuration();
    }
    d = std::max(0, d);
    // With 6000 ms of speech and an intro of 9500, the delay is 3500.
    if (d < intro) {
        // The voice track is shorter than the next song's intro: it starts that much later,
        // over the intro.
        FDelayTrackStart = intro - d;
        WriteDebugLog(QStringLiteral("VT delay: %1").arg(FDelayTrackStart));
        AMarks.Mix = m;
    } else {
        // The speech beyond the intro lies over the end of this song. With 15000 ms of speech, an
        // intro of 9500 and a tail of 5000, Mix is 10500: the voice starts 5500 before the
        // cue-out, and 9500 is left for the next intro.
        AMarks.Mix = d - intro + tail;
        if (!PlayerSettingsRef().VTIgnoreOutro) {
            // The voice should not start before the outro, so a mix of 10500 is cut to an outro of
            // 8000. An unknown outro is 0, and a positive mix then returns to the ordinary value
            // m. A mix shorter than m is raised to m if the outro leaves room.
            if (AMarks.Mix > outro)
                AMarks.Mix = outroKnown ? outro : m;
            else if (AMarks.Mix < m && (m < outro || !outroKnown))
                AMarks.Mix = m;
        }
    }
    WriteDebugLog(QStringLiteral("VT mix: %1 mixtime: %2 outro: %3").arg(AMarks.Mix).arg(m).arg(outro));
}

void TPlayback::PickVoiceTrackBed(TPlaybackEngine *AEngine)
{
    const QString bedFile = vc::playback_detail::PickRandomLine(PlayerSettingsRef().VTBed);
    // With no bed file to choose, or an engine without a bed, nothing is changed.
    if (!bedFile.isEmpty() && AEngine->Bed()) {
        TPlaybackBed *bed = AEngine->Bed();
        bed->FN = bedFile;
        bed->Enabled = true;
        bed->Level = PlayerSettingsRef().VTBedLevel;
        bed->IsVTBed = true;
    }
}

// Sets the marks of a starting voice track and uses up the delay AdjustVoiceTrackMix left for it.
void TPlayback::ApplyVoiceTrackBed(TTimeMarkValues &AMarks, TPlaybackEngine *AEngine)
{
    if (!AEngine || !VoiceTrackRulesApply(CurrentTrack()))
        return;
    // One set up ahead has its bed and delay already (the delay was taken from here).
    auto *b = dynamic_cast<TPlaybackEngineBass *>(AEngine);
    const bool ahead = b && b->Prepared();
    if (!ahead)
        PickVoiceTrackBed(AEngine);
    AMarks.FadeIn = 150;
    // The voice track starts without a mix of its own; UpdateCurrentTrackMixFade can set one later
    // from the next intro.
    AMarks.Mix = 0;
    AMarks.FadeOut = 0;
    if (ahead) {
        // The prepared engine carries the delay itself, so the shared value is cleared and cannot
        // reach a later item.
        FDelayTrackStart = 0;
        // Mix counts back from the end, so the full length puts the mix point at the start of the
        // file.
        if (AEngine->StartDelay() > 0)
            AMarks.Mix = AMarks.Len;
    } else if (FDelayTrackStart > 0) {
        // The next song starts with the voice track, which waits out the delay.
        AEngine->SetStartDelay(FDelayTrackStart);
        FDelayTrackStart = 0;
        AMarks.Mix = AMarks.Len;
    }
}
