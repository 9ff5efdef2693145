// Starting the current item: tags, artwork, file type, skip rules, play count, and the
// engine set up with its marks, levels, bed and events.
#include "playback/playback.h"

#include "audio/engine_bass.h"
#include "audio/engine_url.h"
#include "core/audioexception.h"
#include "core/boundedread.h"
#include "core/entrykinds.h"
#include "core/settingscollections.h"
#include "core/threadassert.h"
#include "playback/container_engine.h"
#include "playback/containers.h"
#include "playback/filetypes.h"
#include "playback/m3u.h"
#include "playback/playback_detail.h"
#include "playback/scheduling.h"
#include "playback/titlemacros.h"
#include "playback/trackselector.h"

#include <QFile>
#include <QLocale>
#include <QTimer>

using namespace vc::playback_detail;

// ---- starting the current item --------------------------------------------------------------

namespace {

// The item as its start will work it out: the clone, and what of its playout its marks and
// limit come from.
std::unique_ptr<TPlaylistItem> CopyForStart(const TPlaylistItem &AItem)
{
    std::unique_ptr<TPlaylistItem> r = AItem.Clone();
    r->EventId = AItem.EventId;
    r->FadeInFixed = AItem.FadeInFixed;
    r->FadeOutFixed = AItem.FadeOutFixed;
    r->TimeStretchPercent = AItem.TimeStretchPercent;
    return r;
}

} // namespace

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
    QByteArray data;
    if (!vc::ReadRegularFileOk(AFN, vc::MaxArtworkBytes, data))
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
    // A container's preload is its engine; its first file's tags are the inner start's.
    if (FPreloaded.Check(F) && !IsContainerEntry(F)) {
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
        const TSkipAfter after = SkipAfterRule(ft, cur, FPrevTrack);
        if (after == TSkipAfter::Scheduled) {
            skip = QStringLiteral("The track was skipped because the \"Skip after scheduled tracks\" option is enabled for the file type.");
        } else if (after == TSkipAfter::FileTypes) {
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
    // Without the additional information there is no count to raise (writing one would
    // overwrite the stored record), and the owner is not asked about it.
    bool allow = r.testFlag(TTagEditResultItem::trAdd) && PlaycountUpdate && !FMixDown;
    if (allow && OnAllowUpdatePlaycount)
        OnAllowUpdatePlaycount(this, allow);
    if (allow && !(ft && ft->DoNotUpdatePlaycount) && skip.isEmpty()) {
        l.PlayCount++;
        l.DateLastPlayed = FormatStoredTime(vc::FromTDateTime(now));
        PushPlayedHistory(l);
        cur->LastPlayed = now;
        if (IsPlainAudioFile(F) || IsVideoFile(F))
            SaveTrackInfo(F, l, sfInfoOnly);
    }
    if (!skip.isEmpty()) {
        OnBeforePlay(this, true);
        DoReportEvent(skip, 1);
        PostNextTrack(1);
        return;
    }
    DoStartPlayback(F, ft);
}

void TPlayback::WireEngine(TPlaybackEngine *E)
{
    E->OnMixEvent.connect([this](TPlaybackEngine *s) { MixEvent(s); });
    E->OnEndEvent.connect([this](TPlaybackEngine *s) { EndEvent(s); });
    E->OnFadeOutEvent.connect([this](TPlaybackEngine *s) {
        OnFadeOutPoint(s);
    });
    E->OnOutroEvent.connect([this](TPlaybackEngine *s) {
        if (s == MainStream())
            OnOutroMark(this);
    });
    E->OnUpdate.connect([this](TPlaybackEngine *s) {
        if (s == MainStream())
            OnStreamInfoUpdate(this);
    });
    E->OnStartSilenceEnd.connect([this](TPlaybackEngine *) {
        FStreamManager->UpdateVTLevels();
        FStreamManager->UpdateMicBed();
    });
    E->OnPreloadEvent.connect([this](TPlaybackEngine *s) { PreloadEvent(s); });
    E->OnDurationLimit.connect([this](TPlaybackEngine *s) { DurationLimitEvent(s); });
}

void TPlayback::SetEngineMarksAndLevels(TPlaybackEngine *E, const TPlaylistItem *AItem, const TPlFileType *AFileType,
                                        const TTrackData &AData, const TTimeMarkValues &m)
{
    E->SetTimeMark(TTimeMarkType::tmFadeIn, m.FadeIn);
    E->SetTimeMark(TTimeMarkType::tmFadeOut, m.FadeOut);
    E->SetTimeMark(TTimeMarkType::tmFadeOutDuration, m.FadeOutDuration);
    E->SetTimeMark(TTimeMarkType::tmMix, m.Mix);
    E->SetTimeMark(TTimeMarkType::tmCueIn, m.CueIn);
    E->SetTimeMark(TTimeMarkType::tmCueOut, m.CueOut);
    E->SetTimeMark(TTimeMarkType::tmLen, m.Len);
    E->SetTimeMark(TTimeMarkType::tmIntro, AItem->T.Intro);
    E->SetTimeMark(TTimeMarkType::tmOutro, AItem->T.Outro);
    E->SetFadeInFrom(AItem->FadeInFrom);
    if (E->Preamp()) {
        E->Preamp()->SetByIndex(TPreampValues::piReplayGain, AData.ReplayGain);
        E->Preamp()->SetByIndex(TPreampValues::piTagLevel, AItem->T.Level);
        E->Preamp()->SetByIndex(TPreampValues::piSegueLevel, AItem->Level);
        E->Preamp()->SetByIndex(TPreampValues::piFileType, AFileType ? AFileType->Amp : 0);
    }
}

void TPlayback::SetFileTypeBed(TPlaybackEngine *E, const TPlFileType *AFileType)
{
    if (E->Bed() && !E->Bed()->IsVTBed && AFileType) {
        E->Bed()->Enabled = AFileType->UseBed;
        if (AFileType->VoiceTrack)
            E->Bed()->IsVTBed = true;
        if (E->Bed()->Enabled) {
            const QString bedFile = PickRandomLine(AFileType->BedFilename);
            if (!bedFile.isEmpty())
                E->Bed()->FN = bedFile;
            E->Bed()->Level = AFileType->BedLevel;
        }
    }
}

void TPlayback::ArmPreparedStart()
{
    VC_ASSERT_MAIN_THREAD();
    DisarmPreparedStart();
    auto *prev = dynamic_cast<TPlaybackEngineBass *>(MainStream());
    // A rendering starts its items at their points as live playout does: its reader runs
    // ahead of the main thread, which learns of a point only afterwards.
    if (!prev || FStopFlag || !FExpectedPlaying || prev->PlaybackState() != TPlaybackState::psPlay)
        return;
    TPlaybackEngineBass *next = PrepareNextStart();
    // Without a prepared item the link still notes when the point is reached, so the
    // time the main thread loses there can be told.
    if (prev->LinkSuccessor(next, next ? VoiceTrackBedInMs(prev, next) : -1) && next)
        WriteDebugLog(QStringLiteral("Next start armed"));
}

TPlaybackEngineBass *TPlayback::PrepareNextStart()
{
    TPlaylistItem *n = FNextTrack;
    // Whatever the start would still decide (a break, a repeat, a delay, another
    // playlist, skip rules, voice-track rules, a duration limit) leaves it to the start.
    if (!n || !FCurrentPlaylist || !PlayerSettingsRef().Preload || FOptions.Break() || FOptions.RepeatTrack())
        return nullptr;
    if (n == FCurrentPlaylist->CurrentTrack() || n->NextTrackT)
        return nullptr;
    if (IsContainerEntry(n->FN))
        return IsVoiceTrackItem(n->FN, n) || FDelayTrackStart > 0 ? nullptr : PrepareContainerStart(n);
    return PrepareItemStart(n, false);
}

void TPlayback::SetUpVoiceTrackAhead(TPlaybackEngineBass *E, const TPlaylistItem *AItem, TTimeMarkValues &AMarks)
{
    // As the start sets a voice track up; the delay stays for the start to take.
    E->SetIsVoicetrack(true);
    FPreparedVoiceTrackRules = VoiceTrackRulesApply(AItem);
    if (!FPreparedVoiceTrackRules)
        return;
    PickVoiceTrackBed(E);
    AMarks.FadeIn = 150;
    AMarks.Mix = 0;
    AMarks.FadeOut = 0;
    if (FDelayTrackStart > 0) {
        E->SetStartDelay(FDelayTrackStart);
        AMarks.Mix = AMarks.Len;
    }
}

bool TPlayback::VoiceTrackSetUpHolds(const TPlaybackEngineBass *E, const TPlaylistItem *AItem) const
{
    const bool rules = VoiceTrackRulesApply(AItem);
    return rules == FPreparedVoiceTrackRules && E->StartDelay() == (rules ? FDelayTrackStart : 0);
}

TPlayback::TSkipAfter TPlayback::SkipAfterRule(const TPlFileType *AFileType, const TPlaylistItem *AItem,
                                               const TPlaybackStartedTrack &APrev) const
{
    const TPlFileType *prevFT = FileType(APrev.FileType);
    if (APrev.Item && APrev.Item->Scheduled && AFileType->SkipAfterScheduled && !AItem->Scheduled)
        return TSkipAfter::Scheduled;
    if (AFileType->SkipAfterFileTypes && APrev.FileType > 1 && prevFT &&
        AFileType->SkipFTList.contains(prevFT->Name, Qt::CaseInsensitive))
        return TSkipAfter::FileTypes;
    return TSkipAfter::None;
}

int TPlayback::PreparableFileType(const QString &AFN, const TPlaylistItem &AItem)
{
    int i = GetFileTypeIndex(AFN, FormatTrackTitle(AItem.T, QString(), false), AItem.T.Identifier, 1);
    if (!FileType(i))
        i = 1;
    const TPlFileType *ft = FileType(i);
    // The rules after the item before are decided now (the playing item will be the one
    // before); those before the item after it are left to the start.
    if (!ft || ft->SkipBeforeFileTypes || SkipAfterRule(ft, &AItem, FLastStarted) != TSkipAfter::None)
        return 0;
    return i;
}

void TPlayback::SetUpPreparedEngine(TPlaybackEngineBass *E, TPlaylistItem *AItem, int AFileType, const TTrackData &AData,
                                    bool AVoiceTrack)
{
    const TPlFileType *ft = FileType(AFileType);
    // The marks as the start computes them, from the item's own scan.
    TTimeMarkValues m;
    auto data = std::make_unique<TTrackData>(AData);
    std::swap(FTrackData, data);
    CalcTimeMarks(AItem, ft, m, E);
    std::swap(FTrackData, data);
    if (AVoiceTrack)
        SetUpVoiceTrackAhead(E, AItem, m);
    SetEngineMarksAndLevels(E, AItem, ft, AData, m);
    SetFileTypeBed(E, ft);
    FStreamManager->ApplyLevels(E);
    // Its count starts with its first sample.
    if (AItem->DurationLimit > 0)
        E->SetDurationLimit(AItem->EventId, AItem->DurationLimit);
    // Its intro goes into the mixer with it.
    if (AutoIntroAhead) {
        TAJParams aj;
        aj.Init();
        AutoIntroAhead(*this, *AItem, *E, AFileType, aj);
        E->SetAutoIntro(aj);
    }
    // Its overlays are laid when it goes into the mixer (a voice insert reads the item).
    E->AssignItem(std::shared_ptr<TPlaylistItem>(AItem->Clone()));
}

TPlaybackEngineBass *TPlayback::PrepareItemStart(TPlaylistItem *AItem, bool AStarted)
{
    auto *next = dynamic_cast<TPlaybackEngineBass *>(FPreloaded.E.get());
    if (!next || next->ErrorCode() != 0 || next->Kind() != TPlayerKind::pkDefault || !FPreloaded.TrackData ||
        !FPreloaded.TrackData->Scanned)
        return nullptr;
    const QString f = ResolveEntryFile(AItem->FN, false);
    if (f != AItem->FN || !IsPlainAudioFile(f) || IsVideoFile(f) || !FPreloaded.Check(f))
        return nullptr;
    std::unique_ptr<TPlaylistItem> item = CopyForStart(*AItem);
    item->T = FPreloaded.T;
    item->T.Filename = f;
    item->T.Duration = next->GetPlaybackLen();
    const int ft = PreparableFileType(f, *item);
    if (!ft)
        return nullptr;
    const bool vt = FileType(ft)->VoiceTrack || IsVoiceTrackItem(AItem->FN, AItem);
    // The voice-track rules read the order of the playlist playing now.
    if ((!vt && FDelayTrackStart > 0) || (vt && FNextPlaylist && FNextPlaylist != FCurrentPlaylist))
        return nullptr;
    if (next->Prepared()) {
        if (!vt || VoiceTrackSetUpHolds(next, AItem))
            return next;
        // Its delay or bed were worked out for another order: the start works them out anew.
        WriteDebugLog(QStringLiteral("Prepared stream not taken: dropped"));
        FPreloaded.Reset(true);
        return nullptr;
    }
    next->SetHasReplayGain(GetReplayGain(item->T, FPreloaded.TrackData.get()));
    SetUpPreparedEngine(next, item.get(), ft, *FPreloaded.TrackData, vt);
    if (!next->PrepareStart(AStarted)) {
        WriteDebugLog(QStringLiteral("Prepared start failed"));
        return nullptr;
    }
    return next;
}

TPlaybackEngineBass *TPlayback::PrepareContainerStart(TPlaylistItem *AItem)
{
    if (auto *c = dynamic_cast<TPlaybackEngineContainer *>(FPreloaded.E.get()))
        return c->Prepared() && FPreloaded.Check(AItem->FN) ? c : nullptr;
    // The preload holds the container's first file; a container with a tempo change
    // counts in its source's time.
    auto *first = dynamic_cast<TPlaybackEngineBass *>(FPreloaded.E.get());
    if (!first || first->ErrorCode() != 0 || !FPreloaded.TrackData || !FPreloaded.TrackData->Scanned ||
        AItem->TimeStretchPercent != 0)
        return nullptr;
    std::unique_ptr<TPlaylistItem> item = CopyForStart(*AItem);
    const int ft = PreparableFileType(AItem->FN, *item);
    if (!ft || FileType(ft)->VoiceTrack)
        return nullptr;
    std::unique_ptr<TPlaybackEngine> e = FStreamManager->CreateEngine(AItem->FN, FileType(ft)->NoDSP);
    auto *c = dynamic_cast<TPlaybackEngineContainer *>(e.get());
    if (!c)
        return nullptr;
    c->SetItemId(AItem->ItemId);
    c->InitPlayback();
    // Its first file plays in the container's mixer from the first pull; the container
    // waits paused in ours.
    if (c->ErrorCode() != 0 || !c->PrepareFirstFile(FPreloaded)) {
        WriteDebugLog(QStringLiteral("Prepared start failed"));
        return nullptr;
    }
    SetUpPreparedEngine(c, item.get(), ft, TTrackData(), false);
    if (!c->PrepareStart()) {
        WriteDebugLog(QStringLiteral("Prepared start failed"));
        return nullptr;
    }
    FPreloaded.Reset(true);
    FPreloaded.FN = AItem->FN;
    FPreloaded.T = AItem->T;
    FPreloaded.E = std::move(e);
    return c;
}

bool TPlayback::PrepareCurrentStart(TPreloadedTrack &APreloaded)
{
    VC_ASSERT_MAIN_THREAD();
    TPlaylistItem *cur = CurrentTrack();
    if (!cur || MainStream() || !APreloaded.E || !APreloaded.TrackData)
        return false;
    FPreloaded.Reset(true);
    // The file's scan, tags and artwork are taken; the engine is opened again, on this
    // playback's mixer.
    FPreloaded.FN = APreloaded.FN;
    FPreloaded.T = APreloaded.T;
    FPreloaded.TagReadRes = APreloaded.TagReadRes;
    FPreloaded.TrackData = std::move(APreloaded.TrackData);
    FPreloaded.Artwork = std::move(APreloaded.Artwork);
    const TPlFileType *ft = FileType(GetFileTypeIndex(FPreloaded.FN, cur->TrackTitle, FPreloaded.T.Identifier, 1));
    FPreloaded.E = FStreamManager->CreateEngine(FPreloaded.FN, ft && ft->NoDSP);
    FPreloaded.E->SetTimeStretchPercent(cur->TimeStretchPercent);
    FPreloaded.E->SetItemId(cur->ItemId);
    FPreloaded.E->InitPlayback();
    if (PrepareItemStart(cur, true))
        return true;
    FPreloaded.Reset(true);
    return false;
}

int32_t TPlayback::VoiceTrackBedInMs(const TPlaybackEngine *APrev, const TPlaybackEngine *ANext) const
{
    // A voice track's bed comes in once no music plays: where the item before it ends,
    // unless other music still plays then.
    if (!ANext->IsVoicetrack() || !ANext->Bed() || !ANext->Bed()->IsVTBed || !ANext->Bed()->IsMuted)
        return -1;
    for (const auto &e : FStreamManager->List()) {
        const TPlaybackState s = e->PlaybackState();
        if (e.get() != APrev && !e->IsVoicetrack() && (s == TPlaybackState::psPlay || s == TPlaybackState::psPause))
            return -1;
    }
    return PlayerSettingsRef().VTBedFadeIn;
}

void TPlayback::DisarmPreparedStart()
{
    for (const auto &e : FStreamManager->List())
        if (auto *b = dynamic_cast<TPlaybackEngineBass *>(e.get()); b && b->Linked())
            b->UnlinkSuccessor();
}

void TPlayback::DropStartedPreparedStart()
{
    auto *prepared = dynamic_cast<TPlaybackEngineBass *>(FPreloaded.E.get());
    if (prepared && prepared->Prepared() && prepared->StartedInMixer()) {
        WriteDebugLog(QStringLiteral("Prepared stream started but not taken: stopped"));
        FPreloaded.Reset(true);
    }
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
    DisarmPreparedStart();
    auto *prepared = dynamic_cast<TPlaybackEngineBass *>(FPreloaded.E.get());
    const bool preparedStart = prepared && prepared->Prepared() && FPreloaded.Check(AFN);
    if (preparedStart && prepared->StartedInMixer())
        WriteDebugLog(QStringLiteral("Prepared stream started at its point"));
    if (prepared && prepared->Prepared() && !preparedStart) {
        // Set up for an item that is not the one starting: it would only wait in the mixer.
        WriteDebugLog(QStringLiteral("Prepared stream not taken: dropped"));
        FPreloaded.Reset(true);
    }
    if (FPreloaded.Check(AFN)) {
        WriteDebugLog(QStringLiteral("Using preloaded stream"));
        FStreamManager->InsertFront(std::move(FPreloaded.E));
        pendingTitle = FPreloaded.NeedSendTitle;
        pendingTitleText = FPreloaded.StreamTitle;
        taken = std::move(FPreloaded.TrackData);
        FPreloaded.Reset(true);
    } else {
        WriteDebugLog(QStringLiteral("Creating new stream"));
        OnBeforeCreateStream(this);
        if (IsPlainAudioFile(AFN)) {
            // scanned first, so that the engine plays from the stream the scan opened
            taken = std::make_unique<TTrackData>();
            GetReplayGain(cur->T, taken.get());
            ScanTrackData(AFN, cur, GetMixDetectThreshold(cur, AFN, AFileType), taken.get(), true);
        }
        FStreamManager->NewStream(AFN, AFileType && AFileType->NoDSP, cur->TimeStretchPercent, taken.get());
    }
    TPlaybackEngine *E = MainStream();
    if (cur->DurationLimit > 0)
        E->SetDurationLimit(cur->EventId, cur->DurationLimit);
    if (E->ErrorCode() == 0 && (!IsVideoFile(AFN) || E->GetPlaybackLen() > 0))
        cur->T.Duration = E->GetPlaybackLen();
    OnBeforePlay(this, false);
    if (E->ErrorCode() != 0) {
        DoReportEvent(UnableToPlayText(int32_t(E->ErrorCode())), 0);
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
    // A prepared engine got the same marks and levels when it was armed; set again, they
    // follow any change since. Its bed is already playing.
    SetEngineMarksAndLevels(E, cur, AFileType, *FTrackData, m);
    if (!preparedStart)
        SetFileTypeBed(E, AFileType);
    WireEngine(E);
    {
        struct TFlag
        {
            bool &F;
            ~TFlag() { F = false; }
        } flag{FStartingSetUpAhead = preparedStart};
        OnPlayerCreated(this, E);
    }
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
    OnAfterPlay(this, failed);
    if (pendingTitle && E->Kind() == TPlayerKind::pkNetworkStream && !OnPlayingTitleUpdate.empty()) {
        cur->TrackTitle = pendingTitleText;
        OnPlayingTitleUpdate(this);
    }
    WriteDebugLog(QStringLiteral("DoStartPlayback-Out"));
}
