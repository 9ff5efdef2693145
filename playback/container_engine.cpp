/*
 * Plays a container entry, a playlist item holding several files, as one item of the outer
 * playback. CreateStream reads the file list, makes a decoding mixer and sets up an inner playlist
 * and playback that play into it. Events of the inner playback come back through the Inner
 * methods, which update length and time marks, pass on reports and titles, and end the container
 * when its files are done. TPlaybackEngine::FPlayback is the outer playback, while plain FPlayback
 * is the inner one, null until CreateStream succeeds.
 */
#include "playback/container_engine.h"

#include "audio/engine_select.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "playback/containers.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/titlemacros.h"

#include <QDateTime>
#include <QFileInfo>

namespace {
// Nothing here keeps the new engine; it belongs to the caller.
TPlaybackEngine *MakeContainer(const QString &AFN, uint32_t AMixer)
{
    return new TPlaybackEngineContainer(AFN, AMixer);
}
} // namespace

const TPlaybackEngineClassRec TPlaybackEngineContainer::Class{"TPlaybackEngineContainer", &MakeContainer};

void RegisterContainerEngine()
{
    RegisterContainerEngineClass(&TPlaybackEngineContainer::Class);
}

TPlaybackEngineContainer::TPlaybackEngineContainer(const QString &AFN, uint32_t AMixer)
    : TPlaybackEngineBass(AFN, AMixer)
{
}

TPlaybackEngineContainer::~TPlaybackEngineContainer()
{
    // The inner engines play into our mixer: they go before the base frees it.
    FPlayback.reset();
    // The inner playback was given a raw pointer to this playlist, so the playlist goes second.
    FPlaylist.reset();
}

// The qualified name matters: plain FPlayback would be the inner playback. The result is null when
// there is no outer playback or it is not a controller, so callers test it.
IPlaybackController *TPlaybackEngineContainer::Outer() const
{
    return dynamic_cast<IPlaybackController *>(TPlaybackEngine::FPlayback);
}

int TPlaybackEngineContainer::GetEngineErrorCode()
{
    // An unreadable or empty entry fails before any BASS call could set an error, so a file format
    // error stands in for it.
    return FEntryError.isEmpty() ? TPlaybackEngineBass::GetEngineErrorCode() : BASS_ERROR_FILEFORM;
}

void TPlaybackEngineContainer::CreateStream()
{
    // A malformed or empty entry is a failed item: reported, and the outer playback
    // goes on with its next item.
    QStringList files;
    QString error;
    if (!vc::TryGetContainerFiles(FFN, files, &error))
        FEntryError = QStringLiteral("Container entry cannot be read: %1").arg(error);
    else if (files.isEmpty())
        FEntryError = QStringLiteral("Container entry has no files.");
    if (!FEntryError.isEmpty()) {
        if (TPlaybackEngine::FPlayback)
            TPlaybackEngine::FPlayback->ReportPlaybackError(FEntryError);
        EngineDebugLog(FEntryError);
        return;
    }

    // The output mixer's rate when it has one: one resampling step fewer on the way out.
    const TSystemIni *sys = SystemIni();
    // The rate is chosen in three steps: 48000, replaced by a positive configured rate, replaced
    // by the output mixer's own. A setting of 48000 with a mixer at 44100 gives 44100.
    DWORD freq = DWORD(sys && sys->MixerFreq > 0 ? sys->MixerFreq : 48000);
    BASS_CHANNELINFO out{};
    if (FPlaybackMixer && BASS_ChannelGetInfo(FPlaybackMixer, &out) && out.freq > 0)
        freq = out.freq;
    // A decoding stream makes no sound by itself; its data has to be pulled, here as
    // floating-point samples.
    FStream = BASS_Mixer_StreamCreate(freq, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (!FStream)
        return;

    IPlaybackController *outer = Outer();
    FPlaylist = std::make_unique<TPlaylist>();
    FPlayback = std::make_unique<TPlayback>(FStream, outer ? outer->TrackList() : nullptr, [] {
        return QDateTime::currentDateTime();
    });
    FPlayback->Name = QStringLiteral("Container");
    if (outer) {
        FPlayback->SetPlayerSettings(outer->PlayerSettings());
        FPlayback->SetProfileSettings(&outer->ProfileSettingsRef());
        FPlayback->SetFileTypes(outer->FileTypes());
        FPlayback->TickCount = outer->TickCounter();
    } else if (const TPlayerSettings *ps = TPlaybackEngine::FPlayback ? TPlaybackEngine::FPlayback->PlayerSettings() : nullptr) {
        FPlayback->SetPlayerSettings(ps);
    }
    FPlayback->MarkAsPlayed = false;
    FPlayback->SetCurrentPlaylist(FPlaylist.get());
    FPlaylist->SetPlayback(FPlayback.get());

    // The handlers hold a bare this, which is sound because the inner objects are owned here and
    // destroyed first. They are connected before the files are inserted below, so an event raised
    // by the insertion is not missed.
    FPlaylist->OnTracksInfoLoaded.connect([this](TPlaylist *) { TracksInfoLoaded(); });
    FPlayback->OnTrackEnd.connect([this](TPlaybackEngine *e) { InnerTrackEnd(e); });
    FPlayback->OnReportEvent.connect([this](const QString &m, int k) { InnerReport(m, k); });
    FPlayback->OnBeforePlay.connect([this](TPlayback *, bool) { InnerBeforePlay(); });
    FPlayback->OnAfterPlay.connect([this](TPlayback *, bool) { CopyInnerTitle(); });
    FPlayback->OnPlayingTitleUpdate.connect([this](TPlayback *) { CopyInnerTitle(); });
    FPlayback->OnPlayerCreated.connect([this](TPlayback *, TPlaybackEngine *e) { InnerPlayerCreated(e); });
    FPlayback->SetOnGetStreamType([](const QString &f, TPlaybackEngineClass &c) { SelectPlaybackEngine(f, c); });

    InsertContainerTracks(FFN, *FPlaylist, -1, false);
    // The length counts as unknown until UpdateLength has a duration for the playable files.
    FLength = 0;
    FNoDuration = true;
    if (FPlaylist->Count() > 0) {
        // The container fades in as one item, if at all: its first file's marks never
        // bring one in, whenever they are worked out.
        FPlaylist->GetPlaylistItem(0)->FadeInFixed = 0;
        // Play and PrepareFirstFile need a current track; an empty inner playlist leaves none, and
        // both then skip the inner playback.
        FPlaylist->SetCurrentTrack(FPlaylist->GetPlaylistItem(0));
    }
}

bool TPlaybackEngineContainer::PrepareFirstFile(TPreloadedTrack &APreloaded)
{
    // Only the first file can be prepared; once the inner playlist has moved on, the answer is
    // false. FPlayback is tested first because FPlaylist is created along with it.
    return FPlayback && FPlaylist->CurrentTrack() && FPlaylist->GetCurrentTrackIndex() == 0 &&
           FPlayback->PrepareCurrentStart(APreloaded);
}

void TPlaybackEngineContainer::Play()
{
    // The inner playback starts before the base, so the mixer already has a source when the
    // container begins to play.
    if (FPlayback && FPlaylist->CurrentTrack())
        FPlayback->Play(0, false);
    TPlaybackEngineBass::Play();
}

void TPlaybackEngineContainer::SetPlaybackPos(int32_t)
{
}

void TPlaybackEngineContainer::UpdateLength(int AStartIndex, bool AQuiet)
{
    if (!FPlayback)
        return;
    // With files of 60000, 30000 and 45000, a start at 0 gives 135000. When the second file starts
    // at position 58000, the total is 58000 + 30000 + 45000 = 133000, so the time really played
    // replaces the first file's duration.
    int64_t total = AStartIndex > 0 ? GetPlaybackPos() : 0;
    bool known = true;
    for (int i = std::max(AStartIndex, 0); i < FPlaylist->Count(); ++i) {
        if (!FPlaylist->GetPlaylistItem(i)->Playable())
            continue;
        const int d = FPlayback->GetItemDuration(FPlaylist.get(), i);
        if (d < 1) {
            // One playable file without a duration makes the sum useless, so the earlier length
            // and marks stay as they are.
            known = false;
            break;
        }
        total += d;
    }
    if (known) {
        FLength = int32_t(total);
        FNoDuration = false;
        for (TTimeMarkType m : {TTimeMarkType::tmCueOut, TTimeMarkType::tmLen}) {
            TimeMarkFixed.Include(m);
            FTimeMarks[size_t(m)] = int32_t(total);
        }
    }
    // A quiet caller fires the event itself once its own changes are complete.
    if (!AQuiet)
        Fire(OnUpdate, this);
}

void TPlaybackEngineContainer::TracksInfoLoaded()
{
    // Set first, because InnerPlayerCreated recalculates the length and fires OnUpdate only after
    // this point.
    FInfoLoaded = true;
    UpdateLength(0, false);
}

void TPlaybackEngineContainer::InnerPlayerCreated(TPlaybackEngine *AEngine)
{
    if (!FPlayback || !AEngine)
        return;
    const int idx = FPlaylist->GetCurrentTrackIndex();
    if (FInfoLoaded)
        UpdateLength(idx, true);
    // The container fades in as one item, if at all.
    if (idx == 0)
        AEngine->SetTimeMark(TTimeMarkType::tmFadeIn, 0);
    // The last file's fade and mix points become the container's: the outer playback
    // starts the next item and fades the container there, the inner engine does neither.
    if (idx == FPlaylist->Count() - 1) {
        // Fade-out and mix marks are shifted by cue-out minus length: with a length of 180000, a
        // cue-out of 178000 and a mix mark of 3000, the container gets 1000. The fade duration is
        // copied unshifted.
        const int32_t c = AEngine->GetTimeMark(TTimeMarkType::tmLen);
        const int32_t e = AEngine->GetTimeMark(TTimeMarkType::tmCueOut);
        FTimeMarks[size_t(TTimeMarkType::tmFadeOut)] = AEngine->GetTimeMark(TTimeMarkType::tmFadeOut) + e - c;
        FTimeMarks[size_t(TTimeMarkType::tmFadeOutDuration)] =
            AEngine->GetTimeMark(TTimeMarkType::tmFadeOutDuration);
        FTimeMarks[size_t(TTimeMarkType::tmMix)] = AEngine->GetTimeMark(TTimeMarkType::tmMix) + e - c;
        const TTimeMarkTypes taken{TTimeMarkType::tmFadeOut, TTimeMarkType::tmFadeOutDuration, TTimeMarkType::tmMix};
        // Added to the set, so that the cue-out and length marks fixed by UpdateLength stay fixed.
        TimeMarkFixed.Bits |= taken.Bits;
        AEngine->TimeMarkFixed = taken;
        for (TTimeMarkType m : {TTimeMarkType::tmFadeOut, TTimeMarkType::tmFadeOutDuration, TTimeMarkType::tmMix})
            AEngine->SetTimeMark(m, 0);
    }
    // Fired last, so listeners see the new length together with the marks taken over.
    if (FInfoLoaded)
        Fire(OnUpdate, this);
}

void TPlaybackEngineContainer::InnerTrackEnd(TPlaybackEngine *AEngine)
{
    // If the inner playback is still playing, another file has taken over and the container goes
    // on.
    if (!FPlayback || FPlayback->PlaybackState() == TPlaybackState::psPlay)
        return;
    // The end of an engine other than the main stream does not end the container; null is accepted
    // as the end too.
    if (AEngine == nullptr || AEngine == FPlayback->MainStream())
        ProcessEndSync();
}

void TPlaybackEngineContainer::InnerReport(const QString &AText, int AKind)
{
    if (FIsPrelisten)
        return;
    IPlaybackController *outer = Outer();
    if (!outer)
        return;
    // Kinds other than 0 and 1 are dropped.
    if (AKind == 0)
        outer->DoReportEvent(QStringLiteral("[Container] error: ") + AText, 0);
    else if (AKind == 1)
        outer->DoReportEvent(QStringLiteral("[Container] notification: ") + AText, 1);
}

void TPlaybackEngineContainer::InnerBeforePlay()
{
    if (FIsPrelisten || !FPlayback)
        return;
    const TPlaylistItem *cur = FPlaylist->CurrentTrack();
    if (!cur)
        return;
    // The index counts from 0, so the second of five files named "a.b.mp3" is logged as
    // "[Container] 2/5 a.b".
    const QString line = QStringLiteral("[Container] %1/%2 %3")
                             .arg(FPlaylist->GetCurrentTrackIndex() + 1)
                             .arg(FPlaylist->Count())
                             .arg(QFileInfo(cur->FN).completeBaseName());
    if (IPlaybackController *outer = Outer())
        outer->DebugLog(line);
}

void TPlaybackEngineContainer::CopyInnerTitle()
{
    if (FIsPrelisten || !FPlayback)
        return;
    IPlaybackController *outer = Outer();
    if (!outer || !outer->CurrentPlaylist())
        return;
    // The title goes to whichever item is current in the outer playlist, so listeners there see
    // the inner file's title instead of the container's. The update is announced after both fields
    // are copied.
    TPlaylistItem *o = outer->CurrentPlaylist()->CurrentTrack();
    const TPlaylistItem *i = FPlaylist->CurrentTrack();
    if (!o || !i)
        return;
    o->T = i->T;
    o->TrackTitle = i->TrackTitle;
    outer->PlayingTitleUpdated();
}
