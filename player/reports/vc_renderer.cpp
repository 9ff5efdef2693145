/*
 * Plays a copy of the active tab's playlist through a private TPlayback into a decoding BASS mixer
 * and has an external encoder write what passes through it. DoRender builds the chain and starts
 * the first item; from then on the reader thread pulls the mixer as fast as the engines allow, and
 * that pulling is what moves the rendering forward. Play events come back on the main thread,
 * where they fill the CUE sheet and the renderer's own list of played tracks. A timer polls for
 * the end, and Finish then closes the encoder's file and saves the sheet. The reader has to be
 * stopped before the encoder, the playback and the mixer go.
 */
#include "player/reports/vc_renderer.h"

#include "audio/engine_bass.h"
#include "audio/engine_select.h"
#include "core/audioexception.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/exception.h"
#include "core/formatting.h"
#include "core/playedtracks.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/utils.h"
#include "platform/audiolib/audiolib.h"
#include "platform/audiolib/audiolib_encode.h"
#include "playback/commands.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "player/playout/dm_player.h"
#include "player/playout/playlisttabs.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_tracklist.h"
#include "player/reports/vc_streamarchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <chrono>

namespace vc {

TRendererEnv PlayerRendererEnv()
{
    // The playlist, file types and main playback are looked up when the callbacks run, so a tab or
    // profile change is seen. The sheet options are copied here and stay as they were.
    TRendererEnv e;
    e.SourcePlaylist = []() -> const TPlaylist * {
        IPlaylistFrame *f = PlaybackControl ? PlaybackControl->PlaylistFr() : nullptr;
        return f ? f->Playlist() : nullptr;
    };
    e.FileTypes = []() -> const TFileTypesArray * {
        const TProfileStd *p = Profile();
        return p ? p->GetFileTypes() : nullptr;
    };
    if (const TProfileStd *p = Profile()) {
        e.CueSheet = p->MixdownCuesheet;
        e.CueSheetExcludeFT = p->MixdownCuesheetExcludeFT;
        e.CueSheetExcludeFTList = p->MixdownCuesheetExcludeFTList.split(QRegularExpression(QStringLiteral("[\r\n]+")),
                                                                        Qt::SkipEmptyParts);
    }
    e.ProgramFolder = QCoreApplication::applicationDirPath() + u'/';
    e.Now = [] { return NowInTimeZone(); };
    e.PlayerCreated = [](TPlayback *APlayback, TPlaybackEngine *AEngine) {
        if (MainPlayback)
            MainPlayback->OnPlayerCreated(APlayback, AEngine);
    };
    return e;
}

} // namespace vc

QString RenderUnsupportedItemsText()
{
    return QStringLiteral("Playlist contains items that are not supported by this feature. Unsupported items are: "
                          "network streams, commands, linear input.");
}

// A match in one of the four tests is enough. DoRender refuses the whole playlist for a single
// such item, rather than leaving it out.
bool IsUnsupportedRenderItem(const QString &AFN)
{
    return IsURL(AFN.trimmed()) || IsLineInEntry(AFN) || IsCommand(AFN) || IsCommandFile(AFN);
}

// The caller owns the returned object unless it sets FAutoFree, in which case Finish arranges the
// deletion.
TRendererBase *TRendererBase::Render(int ARate, int AChans, int ABitrate, int AFormatIndex, const QString &AFilename)
{
    return new TRenderer(ARate, AChans, ABitrate, AFormatIndex, AFilename, vc::PlayerRendererEnv());
}

// ---- reader ----

TReader::TReader(uint32_t AMixer) : FMixer(AMixer), FThread([this] { Run(); }) {}

// Terminate comes first because Run has no other way out of its loop; the join would otherwise
// wait for ever.
TReader::~TReader()
{
    Terminate();
    if (FThread.joinable())
        FThread.join();
}

void TReader::Terminate()
{
    FTerminated = true;
}

void TReader::Run()
{
    // The mixer holds 4-byte floats, so at 44100 Hz stereo 5 ms is 220 whole frames of 8 bytes, a
    // block of 1760 bytes. Small blocks keep an item's start close to the byte count noted for it.
    const DWORD block = DWORD(BASS_ChannelSeconds2Bytes(FMixer, 0.005));
    std::vector<char> buf(std::max<DWORD>(block, 8));
    while (!FTerminated.load()) {
        const DWORD got = BASS_ChannelGetData(FMixer, buf.data(), block);
        // DWORD(-1) is BASS's error return, which it also gives at a channel's end; adding it to
        // the total would ruin the sheet's times.
        const bool data = got != 0 && got != DWORD(-1);
        if (data)
            FTotalBytes.fetch_add(int64_t(got));
        // The main thread handles the engines' mix, fade and end events before we go on:
        // first the syncs this read set off reach the engines, then the engines' messages.
        BASS_ChannelWaitSyncs();
        // The flag is tested here as well because the main thread, while it joins this thread,
        // handles no events. Waiting for the queue alone would then deadlock.
        while (TPlaybackEngineBass::CheckQueuedEvents() && !FTerminated.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!data) // nothing playing (between items, or done): no busy loop
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// ---- renderer ----

TRenderer::TRenderer(int ARate, int AChans, int ABitrate, int AFormatIndex, const QString &AFilename,
                     vc::TRendererEnv AEnv)
    : Env(std::move(AEnv)), FRate(ARate), FChans(AChans), FFormat(AFormatIndex)
{
    // An earlier file of the name stays (some encoders would refuse it, one would ask on
    // the very input that carries the sound).
    FFilename = vc::FreeRecordingName(QDir::fromNativeSeparators(AFilename));
    // The command is built from the free name chosen above, so the encoder, the sheet and FileName
    // agree on one file.
    FCmdLine = vc::PrepareEncoderCommand(BuildArchiveEncoderCommand(AFormatIndex, ABitrate, AChans), FFilename, ARate,
                                         Env.ProgramFolder);
    QDir().mkpath(QFileInfo(FFilename).absolutePath());
    FTimer.setInterval(250);
    connect(&FTimer, &QTimer::timeout, this, &TRenderer::RenderTimerTick);
    FPlayed = std::make_unique<TPlayedTracks>();
    FTrackList = std::make_unique<TTrackList>();
    FTrackList->SetPlayed(FPlayed.get());
    // The track list reckons with the rendered time and not the wall clock, as an hour of
    // programme may be rendered in minutes.
    FTrackList->SetGetTimeFunc([this] { return GetMixdownNow(); });
}

// The reader goes first, as it pulls from the mixer and the engines. The playback goes before the
// playlist it was pointed at, and the mixer last.
TRenderer::~TRenderer()
{
    StopReaderAndEncoder();
    FPlayback.reset();
    FPlaylist.reset();
    if (FMixer)
        BASS_StreamFree(FMixer);
}

// Adds the mixer's position to the start time: begun at 12:00:00 with 90 seconds rendered, it
// gives 12:01:30. Before there is a mixer the offset is 0.
QDateTime TRenderer::GetMixdownNow() const
{
    const double sec = FMixer ? BASS_ChannelBytes2Seconds(FMixer, BASS_ChannelGetPosition(FMixer, BASS_POS_BYTE)) : 0;
    return FStarted.addMSecs(int64_t(sec * 1000.0));
}

// Throws when there is no playlist, when an item is unsupported, or when the mixer or encoder
// can't be made. What was built by then stays in the members for the destructor, so a caller just
// deletes the renderer.
void TRenderer::DoRender()
{
    FStarted = Env.Now ? Env.Now() : NowInTimeZone();
    const TPlaylist *src = Env.SourcePlaylist ? Env.SourcePlaylist() : nullptr;
    if (!src)
        throw Exception(QStringLiteral("there is no playlist on the active tab"));
    // A stream or an input would render for ever, a command act on the station.
    for (int i = 0; i < src->Count(); ++i)
        if (IsUnsupportedRenderItem(src->GetPlaylistItem(i)->FN))
            throw Exception(RenderUnsupportedItemsText());

    // The sheet names the file without its folder, so it has to lie beside the recording. The file
    // type is the suffix in capitals, "MP3" for show.mp3.
    const QFileInfo fi(FFilename);
    FCueSheet << QStringLiteral("REM DATE %1").arg(FStarted.date().year())
              << QStringLiteral("REM COMMENT  \"Created in Vellacast\"")
              << QStringLiteral("FILE \"%1\" %2").arg(vc::CueSheetValue(fi.fileName()), fi.suffix().toUpper());

    // Device 0 is BASS's "no sound" device; a decoding mixer needs no output.
    BASS_SetDevice(0);
    // The commands of formats 2 and 3 state the real channel count. The others expect two-channel
    // input and mix down to mono themselves, so they are fed stereo even when FChans is 1.
    const int mixChans = FFormat == 2 || FFormat == 3 ? FChans : 2;
    FMixer = BASS_Mixer_StreamCreate(DWORD(FRate), DWORD(mixChans), BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (!FMixer)
        throw EAudioException(BASS_ErrorGetCode(), QStringLiteral("Unable to create mixer. Code: %d"));

    FPlayback = std::make_unique<TPlayback>(FMixer, FTrackList.get(), [] { return NowInTimeZone(); });
    FPlayback->SetMixDown(true);
    if (Env.FileTypes)
        FPlayback->SetFileTypes(Env.FileTypes());
    FPlayback->OnReportEvent.connect([this](const QString &AMsg, int AType) {
        if (FOnReportEvent)
            FOnReportEvent(AMsg, AType);
    });
    // The handlers are connected before Play is called below, so that the first item's events
    // reach them too.
    FPlayback->OnBeforePlay.connect([this](TPlayback *, bool) { BeforePlay(); });
    FPlayback->OnAfterPlay.connect([this](TPlayback *, bool) { AfterPlay(); });
    FPlayback->SetOnGetStreamType([](const QString &AFN, TPlaybackEngineClass &AClass) {
        SelectPlaybackEngine(AFN, AClass);
    });
    FPlayback->OnPlayerCreated.connect([this](TPlayback *APb, TPlaybackEngine *AEngine) {
        if (Env.PlayerCreated)
            Env.PlayerCreated(APb, AEngine);
    });

    // Clones are played, so the current track and the changes of playout stay off the tab's own
    // playlist.
    FPlaylist = std::make_unique<TPlaylist>();
    FPlayback->SetCurrentPlaylist(FPlaylist.get());
    for (int i = 0; i < src->Count(); ++i)
        FPlaylist->AddItem(src->GetPlaylistItem(i)->Clone());
    if (FPlaylist->Count() > 0)
        FPlaylist->SetCurrentTrack(FPlaylist->GetPlaylistItem(0));
    FPlayback->Play(0, false);

    // The encoder commands describe headerless 16-bit samples: NOHEAD leaves out the WAV header
    // and FP_16BIT converts the mixer's floats.
    FEncoder = BASS_Encode_Start(FMixer, FCmdLine.utf16(), BASS_UNICODE | BASS_ENCODE_NOHEAD | BASS_ENCODE_FP_16BIT,
                                 nullptr, nullptr);
    if (!FEncoder)
        throw EAudioException(BASS_ErrorGetCode(), QStringLiteral("Unable to start encoder. Code: %d"));
    // The reader starts last, because sound pulled before the encoder is attached would be missing
    // from the file.
    FReader = std::make_unique<TReader>(FMixer);
    FTimer.start();
}

// Both conditions are needed: the last item may still sound when no current track is left. False
// before DoRender has made the playback.
bool TRenderer::CheckDone()
{
    return FPlayback && FPlayback->CurrentPlaylist() && !FPlayback->CurrentPlaylist()->CurrentTrack() &&
           FPlayback->PlaybackState() != TPlaybackState::psPlay;
}

void TRenderer::RenderTimerTick()
{
    if (FFinished || !CheckDone())
        return;
    FTimer.stop();
    if (FOnReportEvent)
        FOnReportEvent(QStringLiteral("* Done *"), 3);
    Finish();
}

// The encoder is stopped before the sheet is saved, so by then the audio file is closed.
void TRenderer::Finish()
{
    StopReaderAndEncoder();
    FFinished = true;
    if (Env.CueSheet) {
        // "/out/show.mp3" gives "/out/show.cue". A dot that begins the name does not count as an
        // extension: "/out/.mp3" gives "/out/.mp3.cue".
        const qsizetype slash = FFilename.lastIndexOf(u'/');
        const qsizetype dot = FFilename.lastIndexOf(u'.');
        const QString cue = (dot > slash + 1 ? FFilename.left(dot) : FFilename) + QStringLiteral(".cue");
        QString err;
        if (!vc::SaveCueSheetFile(cue, FCueSheet, err) && FOnReportEvent)
            FOnReportEvent(QStringLiteral("Unable to save %1: %2").arg(cue, err), 0);
    }
    // With this as the timer's context, the call is dropped if the owner deletes the renderer
    // within that second.
    if (FAutoFree)
        QTimer::singleShot(1000, this, [this] { deleteLater(); });
}

// May be called again, as the destructor does after Finish: what is already stopped is skipped.
void TRenderer::StopReaderAndEncoder()
{
    FTimer.stop();
    if (FReader) {
        FReader->Terminate();
        FReader.reset();
    }
    if (FEncoder) {
        // After the queue: the encoder gets the tail and closes its file.
        BASS_Encode_StopEx(FEncoder, TRUE);
        FEncoder = 0;
    }
}

void TRenderer::BeforePlay()
{
    const TPlaylistItem *cur = FPlaylist ? FPlaylist->CurrentTrack() : nullptr;
    if (FOnReportEvent && cur)
        FOnReportEvent(cur->TrackTitle, 1);
}

// Types 0 and 1, and indexes beyond the profile's list, are listed whatever the exclusions say.
// The others are compared by Id without regard to case, so an entry " jingle " excludes "JINGLE".
bool TRenderer::IncludeInCueSheet(int AFileType) const
{
    if (!Env.CueSheetExcludeFT || AFileType < 2)
        return true;
    const TFileTypesArray *types = Env.FileTypes ? Env.FileTypes() : nullptr;
    if (!types || AFileType >= types->Count())
        return true;
    const QString id = types->GetItem(AFileType)->Id;
    return !std::any_of(Env.CueSheetExcludeFTList.begin(), Env.CueSheetExcludeFTList.end(),
                        [&](const QString &S) { return S.trimmed().compare(id, Qt::CaseInsensitive) == 0; });
}

void TRenderer::AfterPlay()
{
    // The next item now, not after live playout's wall-clock pause: the reader is far
    // ahead of the wall clock, and the next start is prepared at its point only once known.
    if (FPlayback && FPlayback->EvaluationPending())
        FPlayback->OnEvalNextTrackTimer();
    // Counted before the exclusion test, so an item left out still uses up its number: with the
    // second of three excluded, the sheet has TRACK 01 and TRACK 03.
    ++FTrackIdx;
    const TPlaylistItem *cur = FPlayback ? FPlayback->CurrentTrack() : nullptr;
    if (!cur)
        return;
    if (IncludeInCueSheet(FPlayback->CurrentFileType())) {
        // The reader waits for this event before its next read, so its total marks where the item
        // began. During the Play call in DoRender there is no reader yet and the index is 0.
        const int64_t bytes = FReader ? FReader->GetTotalBytes() : 0;
        const int64_t ms = int64_t(BASS_ChannelBytes2Seconds(FMixer, QWORD(bytes)) * 1000.0);
        FCueSheet << QStringLiteral("  TRACK %1 AUDIO").arg(FTrackIdx, 2, 10, QLatin1Char('0'))
                  << QStringLiteral("    TITLE \"%1\"").arg(vc::CueSheetValue(cur->T.Title))
                  << QStringLiteral("    PERFORMER \"%1\"").arg(vc::CueSheetValue(cur->T.Artist))
                  << QStringLiteral("    INDEX 01 %1").arg(FormatCueSheetTime(ms));
    }
    auto pt = std::make_unique<TPlayedTrack>();
    pt->T = cur->T;
    // A track without title and artist is listed by its file name without the last extension:
    // "/music/a.b.mp3" becomes "a.b".
    if (pt->T.Title.trimmed().isEmpty() && pt->T.Artist.trimmed().isEmpty())
        pt->T.Title = QFileInfo(cur->FN).completeBaseName();
    // Stamped with the rendered time, the same clock the track list was given, so the distance
    // between plays is measured in programme time.
    pt->TS = vc::ToTDateTime(GetMixdownNow());
    pt->TitleSent = true;
    pt->PlaylistTitle = cur->TrackTitle;
    pt->Title = cur->BroadcastTitle.isEmpty() ? cur->TrackTitle : cur->BroadcastTitle;
    pt->PlaylistItem = const_cast<TPlaylistItem *>(cur);
    FPlayed->Add(std::move(pt), GetTickCountMS());
}
