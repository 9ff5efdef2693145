// How the playback reacts to its engines: mix point, end, preload point, duration limit
// and the progress of network streams.
#include "playback/playback.h"

#include "audio/engine_bass.h"
#include "audio/engine_url.h"
#include "core/audioexception.h"
#include "core/entrykinds.h"
#include "core/settingscollections.h"
#include "core/threadassert.h"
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

// ---- engine events --------------------------------------------------------------------------

void TPlayback::MixEvent(TPlaybackEngine *AEngine)
{
    // Mix events arrive on the main thread; a null AEngine stands for the main stream here and in
    // EndEvent.
    VC_ASSERT_MAIN_THREAD();
    WriteDebugLog(QStringLiteral("MixEvent"));
    // Both options are remembered as they stand at the mix point. EndEvent compares them with
    // their values at the end, to notice a switch the user made between the two.
    FMixEventRepeatState = FOptions.RepeatTrack() ? 1 : 0;
    FMixEventBreakState = FOptions.Break() ? 1 : 0;
    const int64_t t = Tick();
    // Counts mix events that follow each other within a second, as happens when item after item
    // ends at once. From a count of 3 the timestamp stands still, so the count can fall back.
    // Events at 0, 200, 400 and 600 ms count 0, 1, 2, 3; the stamp stays at 400, and an event at
    // 1400 or later starts again from 0.
    if (t - FPrevMixEventTS >= 1000)
        FNextTrackCount = 0;
    else
        FNextTrackCount++;
    if (FNextTrackCount < 3)
        FPrevMixEventTS = t;
    if (AEngine == nullptr || AEngine == MainStream()) {
        // With Break on nothing may follow, so a start already made by the prepared engine is
        // dropped. Without an engine the end is handled right here. The early return also leaves
        // out OnMixPoint.
        if (FOptions.Break()) {
            FExpectedPlaying = false;
            DropStartedPreparedStart();
            if (!AEngine)
                EndEvent(nullptr);
            return;
        }
        WriteDebugLog(QStringLiteral("MixEvent-Main FNTC=%1; NT=%2").arg(FNextTrackCount).arg(Ptr(FNextTrack)));
        if (auto *b = dynamic_cast<TPlaybackEngineBass *>(AEngine); b && !b->LinkFired()) {
            // Nothing was prepared to start at the point: the start waited for this thread.
            const int64_t lost = b->MsSincePoint();
            WriteDebugLog(lost >= 0 ? QStringLiteral("Next item starts on the main thread %1 ms after its point").arg(lost)
                                    : QStringLiteral("Next item starts on the main thread"));
        }
        // A run of quick mix events goes through PostNextTrack instead of starting the next item
        // from inside this call. A mixdown starts it directly whatever the count.
        if (FNextTrackCount < 3 || FMixDown) {
            PlayNextTrack();
            // Started at the point but not taken (nothing to start, another item): it
            // must not play on unowned. A start left for later takes it then.
            DropStartedPreparedStart();
        } else {
            WriteDebugLog(QStringLiteral("Using delayed NextTrack processing"));
            PostNextTrack(0);
        }
    }
    OnMixPoint(AEngine);
}

void TPlayback::OnNextTrackTimer()
{
    // A tick that arrives after the timer was stopped must not start another item.
    if (!FNextTrackTimer->isActive())
        return;
    WriteDebugLog(QStringLiteral("OnNextTrackTimer"));
    ProcessNextTrackTimer();
}

void TPlayback::ProcessNextTrackTimer()
{
    // Stopped before any work, so that one request leads to one mix event. The flag below turns
    // away a nested call while MixEvent is still running, and it is cleared on an exception too;
    // left set, it would block every later request.
    FNextTrackTimer->stop();
    if (FInNextTrackTimer)
        return;
    FInNextTrackTimer = true;
    try {
        // Streams are cleaned up even when FStopFlag holds back the start, and before MainStream()
        // is asked, so the mix event gets the main stream as it is after the cleanup.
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
    VC_ASSERT_MAIN_THREAD();
    WriteDebugLog(QStringLiteral("EndEvent"));
    // NetStreamMessage wrote the status or song title into the item's TrackTitle; once the stream
    // has ended the title is formatted from the item's tags again.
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
            // Break was switched on after the mix point, so MixEvent has not cleared this yet.
            if (FMixEventBreakState == 0)
                FExpectedPlaying = false;
            // Removing the played item moves those behind it up by one. The index steps back with
            // them: with the item at 4 removed, 3 is remembered and the next one is found at 4.
            if (FCurrentPlaylist && vc::RemovePlayedTrack(FCurrentPlaylist, this))
                FLastStarted.Index--;
            FEvalNextTrackTimer->stop();
            OnStop(this, true);
        }
        // Catches an option changed after the mix point. If Break was on then (state 1) and is off
        // now, MixEvent returned without starting anything, so the next item is requested here.
        // Repeat switched on in between is treated the same way. With unchanged options nothing is
        // posted.
        if ((FOptions.RepeatTrack() && FMixEventRepeatState == 0) || (!FOptions.Break() && FMixEventBreakState == 1))
            PostNextTrack(0);
        // A Break meant for one stop is cleared after the test above. Cleared earlier, Break would
        // be off with state 1, and that test would start the next item.
        if (FOptions.Break() && ProfileSettingsRef().Break1 && UseProfileBreak1)
            FOptions.SetBreak(false);
    }
    FStreamManager->UpdateVTLevels();
    FStreamManager->UpdateMicBed();
    if (FExternalProcs.GetFileAllowDelete && AEngine)
        FExternalProcs.GetFileAllowDelete(AEngine->FN());
    // Ended engines are freed on the main thread's queue; a long run keeps few.
    FStreamManager->CleanupStreams();
    OnTrackEnd(AEngine);
}

// Prepares the next item ahead of its start: picks it, resolves its file, scans it, creates the
// engine, reads the tags and arms the start. Each early return leaves nothing prepared, and the
// item is then opened when it comes up.
void TPlayback::PreloadEvent(TPlaybackEngine *AEngine)
{
    VC_ASSERT_MAIN_THREAD();
    if (AEngine != MainStream())
        return;
    WriteDebugLog(QStringLiteral("PreloadEvent"));
    // Withdrawn before the Preload setting is read, so an older preparation does not outlive the
    // setting being switched off.
    DisarmPreparedStart();
    FPreloaded.Reset(true);
    const TPlayerSettings &ps = PlayerSettingsRef();
    if (!ps.Preload)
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
    // What these play is known once HandleSpecialItem has expanded or run them, so there is no
    // file to prepare yet.
    if (IsListEntry(n->FN) || IsCommandItemFN(n->FN))
        return;
    const QString f = ResolveEntryFile(n->FN, true);
    if (f.isEmpty())
        return;
    FPreloaded.FN = f;
    FPreloaded.T = n->T;
    // FPreloaded.T is a copy that names the resolved file; gain and tags are read for that file
    // while the playlist item keeps its own entry.
    FPreloaded.T.Filename = f;
    const TPlFileType *ft = nullptr;
    if (IsPlainAudioFile(f)) {
        FPreloaded.TrackData = std::make_unique<TTrackData>();
        // The gain comes before the scan, because ScanTrackData hands it to the scanner.
        GetReplayGain(FPreloaded.T, FPreloaded.TrackData.get());
        ft = FileType(GetFileTypeIndex(f, n->TrackTitle, FPreloaded.T.Identifier, 1));
        ScanTrackData(f, n, GetMixDetectThreshold(n, f, ft), FPreloaded.TrackData.get(), true);
    }
    FPreloaded.E = FStreamManager->CreateEngine(f, ft && ft->NoDSP);
    FPreloaded.E->SetTimeStretchPercent(n->TimeStretchPercent);
    FPreloaded.E->SetItemId(n->ItemId);
    // The scan was told to keep its stream, and the engine receives it before InitPlayback.
    if (FPreloaded.TrackData)
        FPreloaded.TrackData->GiveScanStream(FPreloaded.E.get());
    FPreloaded.E->InitPlayback();
    // Without a buffer SafeGetTrackInfo reads the tags and leaves the artwork out.
    if ((SendTrackArtwork || ps.ArtworkExport) && !IsVirtualEntry(f))
        FPreloaded.Artwork = std::make_unique<QByteArray>();
    FPreloaded.TagReadRes = SafeGetTrackInfo(f, FPreloaded.T, FPreloaded.Artwork.get());
    ArmPreparedStart();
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
        // With the current item at 2, items 3 and 4 of this event and item 5 of another, 3 and 4
        // are retired and the walk ends at 5, even if the event appears again further down.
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
    VC_ASSERT_MAIN_THREAD();
    if (AEngine != MainStream())
        return;
    WriteDebugLog(QStringLiteral("DurationLimitEvent"));
    OnDurationLimit(this);
    // The event's remaining items are retired before the next one is evaluated, so the choice
    // already sees them as played. FNextTrack is cleared because it may point to one of them.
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
    // Looks among the started streams, passing over an id the preloaded engine also carries; a
    // message for such an id goes to the preloaded stream.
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
            // A preloaded stream is connected but not yet due, so it must not be faded in.
            if (!preloaded)
                e->FadeIn();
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
            // Song "A" on station "B" gives "A (B)"; a blank song title gives "B".
            if (ProfileSettingsRef().IncludeStreamNameInTitle)
                title = song.trimmed().isEmpty() ? station : QStringLiteral("%1 (%2)").arg(song, station);
            if (it == CurrentTrack() || preloadedHasId) {
                if (!it->BroadcastTitle.isEmpty())
                    title = it->BroadcastTitle;
                it->TrackTitle = title;
                if (preloadedHasId) {
                    // The title came before the item started, so it is kept with the prepared data
                    // and marked as still to be sent.
                    FPreloaded.NeedSendTitle = true;
                    FPreloaded.StreamTitle = title;
                }
            }
            FCurrentPlaylist->DoPlaylistUpdated();
            if (e == MainStream())
                OnPlayingTitleUpdate(this);
        }
        break;
    case 4: // failed; the engine ends by itself and its end moves playout on
        if (e) {
            const int32_t code = url ? url->NSErrCode() : int32_t(e->ErrorCode());
            DoReportEvent(UnableToPlayText(code), 0);
            // A prepared stream that failed before its start would be taken dead and
            // skipped; dropped, the start connects afresh. Not here: the stream is still
            // inside its own error handler.
            if (preloaded) {
                QMetaObject::invokeMethod(
                    FContext.get(),
                    [this, e] {
                        // By the time this runs another engine may have been prepared. The pointer
                        // is compared but not dereferenced, so it does no harm if the engine is
                        // gone.
                        if (FPreloaded.E.get() == e) {
                            WriteDebugLog(QStringLiteral("Preloaded stream failed"));
                            FPreloaded.Reset(true);
                        }
                    },
                    Qt::QueuedConnection);
            }
        }
        break;
    default: break;
    }
}
