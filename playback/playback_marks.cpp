// Time marks, mix points and start times of a playback.
#include "audio/engine_base.h"
#include "audio/scanner_trackscan.h"
#include "core/settingscollections.h"
#include "playback/containers.h"
#include "playback/filetypes.h"
#include "playback/playback.h"
#include "core/entrykinds.h"
#include "playback/scheduling.h"

#include <QDateTime>
#include <cmath>

namespace {
int32_t ToMs(double ASec)
{
    return int32_t(std::lround(ASec * 1000.0));
}
} // namespace

void TPlayback::CalcTimeMarks(TPlaylistItem *AItem, const TPlFileType *AFileType, TTimeMarkValues &AMarks)
{
    AMarks = TTimeMarkValues();
    if (!FTrackData)
        return;
    const TPlaylistEntry &t = AItem->T;
    const QString fn = AItem->FN;
    const bool container = IsContainerEntry(fn);
    const bool special = !IsPlainAudioFile(fn) || IsVideoFile(fn) || container;
    if (special && MainStream()) {
        AMarks.CueOut = MainStream()->GetPlaybackLen();
        AMarks.Len = AMarks.CueOut;
    }
    if (FTrackData->Scanned)
        AMarks.Len = ToMs(FTrackData->ScanData.length_sec);
    else if (MainStream() && !special)
        AMarks.Len = MainStream()->GetPlaybackLen(); // no scan: the engine knows the length
    AMarks.CueIn = FTrackData->Scanned && FTrackData->ScanData.start_sec >= 0 ? ToMs(FTrackData->ScanData.start_sec) : 0;
    if (t.CueIn >= 0)
        AMarks.CueIn = t.CueIn;
    if (AItem->CueIn >= 0)
        AMarks.CueIn = AItem->CueIn;
    AMarks.CueOut = FTrackData->Scanned && FTrackData->ScanData.end_sec >= 0 ? AMarks.Len - ToMs(FTrackData->ScanData.end_sec)
                                                                            : AMarks.Len;
    if (t.CueOut >= 0)
        AMarks.CueOut = t.CueOut;
    if (AItem->CueOut >= 0)
        AMarks.CueOut = AItem->CueOut;
    int32_t tail = AMarks.Len - AMarks.CueOut;
    if (AFileType) {
        AMarks.FadeIn = AFileType->IsFadeIn ? SecToMs(AFileType->FadeIn) : 0;
        AMarks.Mix = AFileType->IsMix ? tail + SecToMs(AFileType->Mix) : -1;
        AMarks.FadeOut = AFileType->IsFadeOut ? tail + SecToMs(AFileType->FadeOut) : -1;
    } else {
        AMarks.Mix = -1;
        AMarks.FadeOut = -1;
    }
    if (FTrackData->ScanData.DetectedMixPoint != -1 && AMarks.Mix != -1)
        AMarks.Mix = std::max<int32_t>(AMarks.Mix, int32_t(FTrackData->ScanData.DetectedMixPoint));
    if (AMarks.Mix == -1)
        AMarks.Mix = 0;
    int32_t v = 0;
    if (AFileType && AFileType->StartFadeoutOnMix && AMarks.FadeOut != -1) {
        v = AMarks.FadeOut;
        AMarks.FadeOut = AMarks.Mix;
        AMarks.FadeOutOnMix = true;
    }
    const TProfileSettings &prof = ProfileSettingsRef();
    if (prof.DoNotCrossfadeShortTracks && t.Duration < prof.ShortTrackDuration * 1000 && !IsTeaserEntry(fn)) {
        AMarks.Mix = AMarks.FadeOut = AMarks.FadeIn = 0;
    }
    if (t.FadeIn >= 0)
        AMarks.FadeIn = t.FadeIn - AMarks.CueIn;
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
        AMarks.FadeOut = AMarks.Len + AItem->FadeOutFixed - AMarks.CueOut;
        AMarks.FadeOutOnMix = false;
    }
    if (AMarks.FadeOutOnMix && (AItem->Mix >= 0 || t.MixPoint >= 0))
        AMarks.FadeOut = AMarks.Mix;
    AMarks.FadeOutDuration = AMarks.FadeOut + AMarks.CueOut - AMarks.Len;
    if (FCurrentPlaylist && AItem == FCurrentPlaylist->CurrentTrack() && FNextTrack) {
        const TPlaylistItem *n = FNextTrack;
        if (n->T.MixStart >= 0 && (n->T.CueIn >= 0 || n->CueIn < 0)) {
            const int32_t w = n->T.MixStart - n->GetTrackStartPos();
            if (w > 0) {
                AMarks.Mix += w;
                if (AMarks.FadeOutOnMix) {
                    AMarks.FadeOut = AMarks.Mix;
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
    if (AMarks.FadeOutOnMix)
        AMarks.FadeOutDuration = std::min(v - tail, AMarks.FadeOut + AMarks.CueOut - AMarks.Len);
    if (IsDTMFEntry(fn) || IsPauseEntry(fn))
        AMarks.FadeOut = AMarks.FadeIn = 0;
    if (IsCDATrack(fn) || IsVideoFile(fn) || fn.endsWith(QStringLiteral(".command"), Qt::CaseInsensitive) ||
        IsPauseEntry(fn))
        AMarks.Mix = 0;
    if (container)
        AMarks.FadeOut = AMarks.FadeOutDuration = AMarks.Mix = AMarks.Len = AMarks.CueOut = 0;
}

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
    if (!ATrackData || ps.ReplayGainType <= 0 || IsVideoFile(AEntry.Filename) || IsLineInEntry(AEntry.Filename))
        return false;
    double v = 0;
    const bool found =
        GetReplayGainValue(AEntry, ps.ReplayGainType, ps.ReplayGainPreampRG, ps.ReplayGainPreampNoRG, v);
    ATrackData->ReplayGain = found ? v : 0;
    return found;
}

void TPlayback::ScanTrackData(const QString &AFN, TPlaylistItem *AItem, double AMixThreshold, TTrackData *ATrackData)
{
    if (!ATrackData || !AItem)
        return;
    ATrackData->Scanned = true;
    const TPlayerSettings &ps = PlayerSettingsRef();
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
    if (ProfileSettingsRef().CutSilence && (scanner.FStartSec < 0 || scanner.FEndSec < 0))
        type |= stSilence;
    ATrackData->ScanData = scanner.Scan(AFN, type);
}

void TPlayback::UpdateCurrentTrackMixFade(bool ARescan)
{
    WriteDebugLog(QStringLiteral("MixUpdate"));
    TPlaybackEngine *e = MainStream();
    if (!e)
        return;
    TPlaylistItem *item = FCurrentPlaylist ? FCurrentPlaylist->CurrentTrack() : nullptr;
    if (!item && FLastStarted.Item && FLastStarted.Item->T.Filename == e->FN())
        item = FLastStarted.Item.get();
    if (!item)
        return;
    if (!FileType(FCurrentFileType))
        FCurrentFileType = 1;
    if (ARescan && FTrackData && IsPlainAudioFile(item->FN)) {
        // The user moved the points: measure the ends again, the detected mix point stays.
        const int64_t mix = FTrackData->ScanData.DetectedMixPoint;
        ScanTrackData(e->FN(), item, -1, FTrackData.get());
        FTrackData->ScanData.DetectedMixPoint = mix;
    }
    TTimeMarkValues m;
    CalcTimeMarks(item, FileType(FCurrentFileType), m);
    if (FNextTrack && !m.VTHandled) {
        const int nft = FNextTrack->GetFileType();
        const TPlFileType *t = FileType(nft);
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
    auto set = [e](TTimeMarkType k, int32_t v) {
        if (!e->TimeMarkFixed.Contains(k))
            e->SetTimeMark(k, v);
    };
    set(TTimeMarkType::tmMix, m.Mix);
    set(TTimeMarkType::tmFadeOut, m.FadeOut);
    set(TTimeMarkType::tmFadeOutDuration, m.FadeOutDuration);
    set(TTimeMarkType::tmCueOut, m.CueOut);
    e->ProcessTimeMarks();
    e->UpdateSyncPoints();
}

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

// ---- start times ----------------------------------------------------------------------------

void TPlayback::SubtractNextOverlap(TPlaylist *APlaylist, TPlaylistItem *AItem, int AIndex, double &ADuration)
{
    if (!AItem->Playable() || AIndex >= APlaylist->Count() - 1)
        return;
    TPlaylistItem *n1 = nullptr;
    for (int i = AIndex + 1; i < APlaylist->Count() && !n1; ++i)
        if (APlaylist->GetPlaylistItem(i)->Playable())
            n1 = APlaylist->GetPlaylistItem(i);
    const TPlaylistEntry &t = AItem->T;
    double overlap = 0;
    bool vtRule = false;
    if (n1 && IsVoiceTrackItem(n1->FN, n1)) {
        TPlaylistItem *n2 = nullptr;
        for (int i = APlaylist->IndexOf(n1) + 1; i < APlaylist->Count() && !n2; ++i)
            if (APlaylist->GetPlaylistItem(i)->Playable())
                n2 = APlaylist->GetPlaylistItem(i);
        bool k;
        const int e = n2 ? GetIntroTime(n2, k) : 0;
        const int f = GetOutroTime(AItem, k);
        double vv = double(n1->GetDuration()) + t.Duration - e - AItem->GetTrackEndPos();
        if (!PlayerSettingsRef().VTIgnoreOutro && vv > f)
            vv = t.Outro < 0 ? -1 : f;
        if (vv > 0) {
            overlap = vv / 1000.0;
            vtRule = true;
        }
    }
    if (!vtRule) {
        const TPlFileType *ft = FileType(AItem->GetFileType());
        const TProfileSettings &prof = ProfileSettingsRef();
        if (AItem->Mix >= 0)
            overlap = (AItem->Mix + AItem->GetTrackEndPos() - t.Duration) / 1000.0;
        else if (t.MixPoint < 0 && ft && ft->IsMix &&
                 (!prof.DoNotCrossfadeShortTracks || prof.ShortTrackDuration * 1000 < t.Duration))
            overlap = ft->Mix;
        else if (t.MixPoint < 0)
            overlap = 0;
        else
            overlap = (t.MixPoint + AItem->GetTrackEndPos() - t.Duration) / 1000.0;
    }
    ADuration -= overlap;
    if (n1 && n1->T.MixStart >= 0 && (n1->T.CueIn >= 0 || n1->CueIn < 0)) {
        const int w = n1->T.MixStart - n1->GetTrackStartPos();
        if (w > 0)
            ADuration -= w / 1000.0;
    }
    ADuration = std::max(0.0, ADuration);
}

int TPlayback::GetItemDuration(TPlaylist *APlaylist, int AIndex)
{
    TPlaylistItem *it = APlaylist->GetPlaylistItem(AIndex);
    if (IsContainerEntry(it->FN))
        return -1;
    double d = it->GetDurationSec();
    SubtractNextOverlap(APlaylist, it, AIndex, d);
    return int(std::lround(d * 1000));
}

void TPlayback::ResetStartTime(TPlaylist *APlaylist, bool AResetAll)
{
    if (!APlaylist)
        APlaylist = FCurrentPlaylist;
    if (!APlaylist)
        return;
    for (int i = 0; i < APlaylist->Count(); ++i) {
        TPlaylistItem *it = APlaylist->GetPlaylistItem(i);
        if (AResetAll || !it->KeepStartTime)
            it->StartTime = -1.0;
    }
    APlaylist->DoPlaylistUpdated();
}

void TPlayback::UpdateStartTime(TPlaylist *APlaylist, int AStartTrack, bool AUpdateCurrent)
{
    if (!APlaylist)
        APlaylist = FCurrentPlaylist;
    if (!APlaylist)
        return;
    if (AStartTrack == -1)
        AStartTrack = APlaylist->GetCurrentTrackIndex();
    if (AStartTrack < 0 || AStartTrack >= APlaylist->Count() || APlaylist->Count() == 0)
        return;
    if (FOptions.Shuffle() && APlaylist == FCurrentPlaylist && APlaylist->CurrentTrack())
        return;
    const int last = std::min(AStartTrack + PlayerSettingsRef().CountStartTimeFor, APlaylist->Count() - 1);
    TPlaylistItem *first = APlaylist->GetPlaylistItem(AStartTrack);
    TDateTime base = StationTime();
    if (first->TempStartTime >= 0 && first != APlaylist->CurrentTrack())
        base = first->TempStartTime;
    double s = (base - std::floor(base)) * 86400.0;
    ResetStartTime(APlaylist, false);
    if (AUpdateCurrent) {
        first->StartTime = s / 86400.0;
        first->KeepStartTime = true;
    }
    double d = first->GetDurationSec();
    SubtractNextOverlap(APlaylist, first, AStartTrack, d);
    const TPlaybackState st = PlaybackState();
    if (first == APlaylist->CurrentTrack() && (st == TPlaybackState::psPlay || st == TPlaybackState::psPause) &&
        IsContainerEntry(first->FN) && MainStream())
        d = MainStream()->GetPlaybackLen() / 1000.0;
    d *= 1 - first->TimeStretchPercent / 100.0;
    if (APlaylist == FCurrentPlaylist && APlaylist->CurrentTrack())
        s -= (PlaybackPos() - APlaylist->CurrentTrack()->GetTrackStartPos()) / 1000.0;
    for (int k = AStartTrack + 1; k <= last; ++k) {
        s += d + 0.02;
        TPlaylistItem *it = APlaylist->GetPlaylistItem(k);
        it->StartTime = s / 86400.0;
        it->KeepStartTime = false;
        d = it->GetDurationSec();
        SubtractNextOverlap(APlaylist, it, k, d);
        d *= 1 - it->TimeStretchPercent / 100.0;
    }
    APlaylist->DoPlaylistUpdated();
}
