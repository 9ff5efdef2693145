// The playback's transport on the manual clock: Play, Stop, Pause, Unpause, Next and Prev
// as they sound in the rendered output, the current playlist, the voice-track window and
// the class-wide debug log.
#include "audio/engine_bass.h"
#include "audio/engine_select.h"
#include "audio/funcs_bass.h"
#include "core/datafolder.h"
#include "core/settingscollections.h"
#include "playback/playback.h"
#include "playback/tests/playout_fixture.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using vctest::Chunk;
using vctest::Rate;

constexpr int Ms = Rate / 1000; // frames per millisecond

class Transport : public vctest::PlayoutFixture
{
protected:
    void ConfigurePlayback() override
    {
        Pb->OnStop.connect([this](TPlayback *, bool ABreak) { StopEvents.push_back(ABreak); });
        Pb->PlaybackQueue().OnGetPlaylistList = [this](TPlaylistList &L) { L << &Pl; };
    }
    TPlaybackEngine *Engine(int AIndex) const { return Pb->StreamManager()->List().at(size_t(AIndex)).get(); }
    int EngineCount() const { return int(Pb->StreamManager()->List().size()); }
    // Plays AIndex from the start, as the user would.
    void PlayItem(int AIndex)
    {
        Pl.SetCurrentTrack(Pl.GetPlaylistItem(AIndex));
        Pb->Play(-1, true);
    }
    // The first start of the engines after AFrom, if any.
    int64_t StartAfter(int64_t AFrom) const
    {
        for (const auto &s : Starts)
            if (s.first >= AFrom)
                return s.first;
        return -1;
    }

    std::vector<bool> StopEvents;
};

} // namespace

// A start without a current item is an end of playout, not an error.
TEST_F(Transport, PlayWithoutCurrentItemFiresStopAndStartsNothing)
{
    Add(Track(QStringLiteral("a.wav"), 2, 440));
    Pb->SetCurrentPlaylist(&Pl);
    Pb->Play(2000, true);
    EXPECT_EQ(StopEvents, std::vector<bool>{false});
    EXPECT_EQ(EngineCount(), 0);
    Run(Rate / 2);
    EXPECT_TRUE(Starts.empty());
    EXPECT_EQ(SilentWindows(0, Rate / 2), 50);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

// Stop fades the playing stream over the given length; a second Stop while the first
// still fades cuts it at once.
TEST_F(Transport, StopFadesOverItsLengthAndASecondStopCutsAtOnce)
{
    const QString a = Track(QStringLiteral("a.wav"), 10, 440);
    Add(a);
    Add(Track(QStringLiteral("b.wav"), 10, 550));
    const struct
    {
        const char *Name;
        int SecondStopAfter; // ms after the first, -1 none
    } cases[] = {{"one stop", -1}, {"second stop after 1 s", 1000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        StopEvents.clear();
        Pb->SetCurrentPlaylist(&Pl);
        PlayItem(0);
        Run(Rate);
        TPlaybackEngine *e = Pb->MainStream();
        ASSERT_NE(e, nullptr);
        const int64_t at = Frames;
        Pb->Stop(2000);
        EXPECT_EQ(StopEvents, std::vector<bool>{false});
        EXPECT_FALSE(Pb->ExpectedPlaying());
        EXPECT_TRUE(Pb->StopFlag());
        EXPECT_EQ(Pl.CurrentTrack(), nullptr);
        EXPECT_EQ(Pb->LastStarted().Item, nullptr);
        ASSERT_EQ(Pb->PrevTrack2().OriginalItem, Pl.GetPlaylistItem(0)) << "the last real start survives the stop";
        EXPECT_EQ(e->GetTimeMark(TTimeMarkType::tmFadeOutDuration), 2000);
        EXPECT_TRUE(e->TimeMarkFixed.Contains(TTimeMarkType::tmFadeOutDuration));
        EXPECT_EQ(e->PlaybackState(), TPlaybackState::psPlay) << "fading, not cut";

        if (c.SecondStopAfter < 0) {
            Run(int64_t(2200) * Ms);
            // Falls steadily from full level to nothing over 2 s, then silence.
            EXPECT_GT(ToneAmplitude(440, at), 0.25);
            double prev = 1;
            for (int ms = 0; ms < 1900; ms += 100) {
                const double v = ToneAmplitude(440, at + ms * Ms);
                EXPECT_LT(v, prev + 0.01) << ms;
                prev = v;
            }
            EXPECT_GT(ToneAmplitude(440, at + 1000 * Ms), 0.03);
            EXPECT_LT(ToneAmplitude(440, at + 1000 * Ms), 0.27);
            EXPECT_EQ(SilentWindows(at + 2000 * Ms + 2 * Chunk, Frames), 18);
        } else {
            Run(int64_t(c.SecondStopAfter) * Ms);
            EXPECT_GT(ToneAmplitude(440, at + (c.SecondStopAfter - 100) * Ms), 0.03) << "still fading";
            const int64_t cut = Frames;
            Pb->Stop(2000);
            EXPECT_EQ(e->PlaybackState(), TPlaybackState::psEnd);
            EXPECT_EQ(StopEvents, (std::vector<bool>{false, false}));
            Run(Rate / 2);
            EXPECT_EQ(SilentWindows(cut, Frames), 50);
        }
        EXPECT_EQ(Starts.size(), 1u) << "nothing follows a stop";
        Starts.clear();
    }
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

// During a mix two engines play; one of them is paused. Stop never fades a paused
// engine, and Stop 0 cuts every engine.
TEST_F(Transport, StopCutsPausedEnginesAndStopZeroCutsAll)
{
    const struct
    {
        const char *Name;
        int StopMs;
        bool NewerKeepsPlaying;
    } cases[] = {{"stop with a fade", 2000, true}, {"stop 0", 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Pb->Stop(0);
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        Starts.clear();
        Add(Track(QStringLiteral("a.wav"), 3, 440));
        Add(Track(QStringLiteral("b.wav"), 6, 550));
        Start();
        Run(int64_t(2300) * Ms); // b started at 2 s; a plays its last second under it
        ASSERT_EQ(Starts.size(), 2u) << Errors.join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(EngineCount(), 2);
        TPlaybackEngine *newer = Engine(0), *older = Engine(1);
        ASSERT_EQ(older->PlaybackState(), TPlaybackState::psPlay);
        older->Pause(0);
        ASSERT_EQ(older->PlaybackState(), TPlaybackState::psPause);

        const int64_t at = Frames;
        Pb->Stop(c.StopMs);
        EXPECT_EQ(older->PlaybackState(), TPlaybackState::psEnd) << "a paused engine is cut, never faded";
        EXPECT_EQ(newer->PlaybackState(), c.NewerKeepsPlaying ? TPlaybackState::psPlay : TPlaybackState::psEnd);
        Run(Rate / 5);
        EXPECT_LT(ToneAmplitude(440, at + 100 * Ms), 0.01);
        if (c.NewerKeepsPlaying) {
            EXPECT_GT(ToneAmplitude(550, at), 0.2);
        } else {
            EXPECT_EQ(SilentWindows(at, Frames), 20);
        }
        // A paused engine that Stop cut does not come back with Unpause.
        Pb->Unpause(0);
        const int64_t after = Frames;
        Run(Rate / 5);
        EXPECT_LT(ToneAmplitude(440, after + 50 * Ms), 0.01);
    }
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

// Pause fades out and holds the position; Unpause fades in from there.
TEST_F(Transport, PauseAndUnpauseFadeAndKeepThePosition)
{
    Add(Track(QStringLiteral("a.wav"), 10, 440));
    Start();
    Run(Rate);
    const int64_t paused = Frames;
    Pb->Pause(500);
    EXPECT_FALSE(Pb->ExpectedPlaying());
    EXPECT_EQ(Pb->PlaybackState(), TPlaybackState::psPause);
    Run(Rate);
    EXPECT_GT(ToneAmplitude(440, paused), 0.2);
    EXPECT_LT(ToneAmplitude(440, paused + 300 * Ms), ToneAmplitude(440, paused) - 0.05) << "fading";
    EXPECT_GT(ToneAmplitude(440, paused + 300 * Ms), 0.01);
    EXPECT_EQ(SilentWindows(paused + 600 * Ms, Frames), 40);
    const int32_t pos = Pb->PlaybackPos();
    EXPECT_NEAR(pos, 1500, 60) << "paused where the fade ended";
    Run(Rate / 2);
    EXPECT_EQ(Pb->PlaybackPos(), pos);

    const int64_t resumed = Frames;
    Pb->Unpause(500);
    EXPECT_TRUE(Pb->ExpectedPlaying());
    EXPECT_EQ(Pb->PlaybackState(), TPlaybackState::psPlay);
    Run(Rate);
    EXPECT_LT(ToneAmplitude(440, resumed), 0.2) << "fades in";
    EXPECT_GT(ToneAmplitude(440, resumed), 0.01);
    EXPECT_GT(ToneAmplitude(440, resumed + 600 * Ms), 0.27);
    EXPECT_EQ(SilentWindows(resumed + 3 * Chunk, Frames), 0);
    EXPECT_NEAR(Pb->PlaybackPos(), pos + 1000, 60);
    EXPECT_EQ(Starts.size(), 1u);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

// Next fades every engine, evaluates the next item and starts it at once, with the
// owner's events in their order; Repeat Track then repeats the item Next moved to.
TEST_F(Transport, NextFadesOutStartsTheNextItemAndRepeatGoesOnFromThere)
{
    Add(Track(QStringLiteral("a.wav"), 10, 440));
    Add(Track(QStringLiteral("b.wav"), 10, 550));
    Add(Track(QStringLiteral("c.wav"), 10, 660));
    QStringList events;
    Pb->OnNextTrackUpdate.connect([&](TPlayback *) { events << QStringLiteral("next update"); });
    Pb->OnCurrentPlaylistChange.connect([&](TPlayback *) { events << QStringLiteral("playlist"); });
    Pb->OnBeforeCreateStream.connect([&](TPlayback *) { events << QStringLiteral("create"); });
    Pb->OnBeforePlay.connect([&](TPlayback *, bool skipped) { events << QStringLiteral("before %1").arg(skipped); });
    Pb->OnPlayerCreated.connect([&](TPlayback *, TPlaybackEngine *) { events << QStringLiteral("created"); });
    Pb->OnAfterPlay.disconnectAll(); // replaces the earlier listener
    Pb->OnAfterPlay.connect([&](TPlayback *, bool error) {
        events << QStringLiteral("after %1").arg(error);
        Starts.push_back({Frames, Pb->CurrentTrack()->FN});
    });
    Start();
    Run(Rate);
    TPlaybackEngine *first = Pb->MainStream();
    events.clear();
    const int64_t at = Frames;
    Pb->Next(500);
    EXPECT_EQ(events, (QStringList{"next update", "playlist", "create", "before 0", "created", "after 0"}));
    EXPECT_NE(first, Pb->MainStream());
    EXPECT_FALSE(Pb->Options().FManualNext);
    ASSERT_EQ(Starts.size(), 2u);
    EXPECT_EQ(Starts[1].first, at) << "at once";
    EXPECT_EQ(Pl.CurrentTrack(), Pl.GetPlaylistItem(1));
    Run(Rate);
    EXPECT_GT(ToneAmplitude(440, at), 0.1);
    EXPECT_LT(ToneAmplitude(440, at + 600 * Ms), 0.01) << "gone after its 500 ms";
    EXPECT_GT(ToneAmplitude(550, at + 100 * Ms), 0.25);

    // Repeat Track: b is its own next item; Next moves on once, then c repeats.
    Pb->Options().SetRepeatTrack(true);
    Pb->OnEvalNextTrackTimer();
    EXPECT_EQ(Pb->NextTrack(), Pl.GetPlaylistItem(1));
    Pb->Next(0);
    EXPECT_EQ(Pl.CurrentTrack(), Pl.GetPlaylistItem(2));
    ASSERT_TRUE(Pb->EvaluationPending());
    Pb->OnEvalNextTrackTimer();
    EXPECT_EQ(Pb->NextTrack(), Pl.GetPlaylistItem(2));
    const int64_t cut = Frames;
    Run(Rate / 2);
    EXPECT_LT(ToneAmplitude(550, cut + 50 * Ms), 0.01) << "Next 0 cuts";
    EXPECT_GT(ToneAmplitude(660, cut + 50 * Ms), 0.25);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

// A long Next fade that runs past the item's own fade-out point keeps its course: the
// item's fade-out must not start a second, shorter fade on the engine already fading.
TEST_F(Transport, NextFadeIsNotRestartedByTheItemsOwnFadeOutPoint)
{
    TPlFileType *music = Types.Items(1);
    music->IsFadeOut = true;
    music->FadeOut = 1.0f; // its own fade-out starts 1 s before its end (3 s)
    Add(Track(QStringLiteral("a.wav"), 4, 440));
    Add(Track(QStringLiteral("b.wav"), 10, 550));
    Start();
    Run(Rate);
    const int64_t at = Frames;
    Pb->Next(2500); // over 1–3.5 s
    Run(3 * Rate);
    const double before = ToneAmplitude(440, at + 1800 * Ms);
    EXPECT_GT(before, 0.01) << "still fading at 2.8 s";
    EXPECT_LT(ToneAmplitude(440, at + 2000 * Ms), before) << "falling";
    EXPECT_LT(ToneAmplitude(440, at + 2550 * Ms), 0.005) << "gone once the 2.5 s are over";
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

// Prev starts the nearest playable item before the current one; on the first item, or
// with no current item, it only fades out.
TEST_F(Transport, PrevStepsBackOverUnplayableItemsAndOnlyFadesAtTheTop)
{
    Add(Track(QStringLiteral("a.wav"), 10, 440));
    Add(QStringLiteral("note.comment"));
    Add(Track(QStringLiteral("c.wav"), 10, 660));
    Pl.GetPlaylistItem(1)->Kind = TPlaylistItemKind::ikComment;
    Pb->SetCurrentPlaylist(&Pl);
    PlayItem(2);
    Run(Rate / 2);
    TPlaybackEngine *c = Pb->MainStream();
    int64_t at = Frames;
    Pb->Prev(300);
    EXPECT_EQ(c->GetTimeMark(TTimeMarkType::tmFadeOutDuration), 300);
    ASSERT_EQ(Starts.size(), 2u);
    EXPECT_EQ(Starts[1].first, at);
    EXPECT_EQ(Pl.CurrentTrack(), Pl.GetPlaylistItem(0));
    Run(Rate / 2);
    EXPECT_LT(ToneAmplitude(660, at + 400 * Ms), 0.01);
    EXPECT_GT(ToneAmplitude(440, at + 100 * Ms), 0.25);

    // On the first item: fade out, nothing starts, the item stays current.
    at = Frames;
    Pb->Prev(300);
    Run(Rate);
    EXPECT_EQ(Starts.size(), 2u);
    EXPECT_EQ(Pl.CurrentTrack(), Pl.GetPlaylistItem(0));
    EXPECT_EQ(SilentWindows(at + 400 * Ms, Frames), 60);

    // With no current item: nothing either.
    Pb->Stop(0);
    Pb->Prev(300);
    Run(Rate / 2);
    EXPECT_EQ(Starts.size(), 2u);
    EXPECT_EQ(Pl.CurrentTrack(), nullptr);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

// An automatic start leaves the fade that Stop began alone; a manual start shortens it.
TEST_F(Transport, AutomaticPlayDoesNotRestartAStopFade)
{
    Add(Track(QStringLiteral("a.wav"), 10, 440));
    Add(Track(QStringLiteral("b.wav"), 10, 550));
    const struct
    {
        const char *Name;
        bool Manual;
        int FadeMark;
        bool AHeardAfter600;
    } cases[] = {{"automatic", false, 2000, true}, {"manual", true, 300, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Pb->Stop(0);
        Starts.clear();
        Pb->SetCurrentPlaylist(&Pl);
        PlayItem(0);
        Run(Rate / 2);
        TPlaybackEngine *a = Pb->MainStream();
        Pb->Stop(2000);
        Run(Rate / 10);
        const int64_t at = Frames;
        Pl.SetCurrentTrack(Pl.GetPlaylistItem(1));
        Pb->Play(300, c.Manual);
        EXPECT_EQ(a->GetTimeMark(TTimeMarkType::tmFadeOutDuration), c.FadeMark);
        Run(Rate);
        ASSERT_EQ(Starts.size(), 2u);
        EXPECT_GT(ToneAmplitude(550, at + 100 * Ms), 0.25);
        if (c.AHeardAfter600) {
            EXPECT_GT(ToneAmplitude(440, at + 600 * Ms), 0.05);
        } else {
            EXPECT_LT(ToneAmplitude(440, at + 600 * Ms), 0.01);
        }
    }
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

// A start while the main stream is a video gives the engines no fade-out, whatever the
// caller asked for; an audio main stream gets the fade asked for.
TEST_F(Transport, StartOverAVideoUsesNoFade)
{
    const bool video = LoadLibVLC(GetLibVLCFolder()) && vctest::haveProgram(QStringLiteral("ffmpeg"));
    Pb->SetOnGetStreamType([](const QString &f, TPlaybackEngineClass &t) { SelectPlaybackEngine(f, t); });
    const QString clip = Dir.filePath(QStringLiteral("clip.avi"));
    if (video) {
        ASSERT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                     {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                      "testsrc=d=5:s=160x120:r=10", "-f", "lavfi", "-i", "sine=f=440:d=5", "-c:v",
                                      "mpeg4", "-c:a", "mp2", "-ar", "44100", "-shortest", clip}),
                  0);
    }
    const struct
    {
        const char *Name;
        bool Video;
        int FadeMark;
    } cases[] = {{"audio", false, 2000}, {"video", true, 0}};
    for (const auto &c : cases) {
        if (c.Video && !video)
            continue;
        SCOPED_TRACE(c.Name);
        Pb->Stop(0);
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        Add(c.Video ? clip : Track(QStringLiteral("a.wav"), 10, 440));
        Add(Track(QStringLiteral("b.wav"), 10, 550));
        Start();
        Run(Rate / 10);
        TPlaybackEngine *first = Pb->MainStream();
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(first->Kind() == TPlayerKind::pkVideo, c.Video);
        Pl.SetCurrentTrack(Pl.GetPlaylistItem(1));
        Pb->Play(2000, true);
        EXPECT_EQ(first->GetTimeMark(TTimeMarkType::tmFadeOutDuration), c.FadeMark);
        EXPECT_EQ(Pb->MainStream()->FN(), Pl.GetPlaylistItem(1)->FN);
    }
    Pb->Stop(0);
    if (!video)
        GTEST_SKIP() << "libVLC or ffmpeg not installed: only the audio case ran";
}

// Choosing the playlist that is already current announces it but keeps its current
// item; choosing another one leaves the old one without a current item.
TEST(TransportPlaylist, SettingTheSameCurrentPlaylistKeepsItsCurrentItem)
{
    TPlaylist a, b;
    TPlaylistAddParams p;
    for (int i = 0; i < 3; ++i) {
        a.AddTrack(QStringLiteral("/nowhere/a%1.mp3").arg(i), p);
        b.AddTrack(QStringLiteral("/nowhere/b%1.mp3").arg(i), p);
    }
    TPlayback pb(0, nullptr, [] { return QDateTime::currentDateTime(); });
    EXPECT_THROW(
        {
            try {
                pb.CurrentTrack();
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Playlist not assigned."));
                throw;
            }
        },
        Exception);
    int changes = 0;
    pb.OnCurrentPlaylistChange.connect([&](TPlayback *) { ++changes; });
    pb.SetCurrentPlaylist(&a);
    a.SetCurrentTrack(a.GetPlaylistItem(1));
    pb.SetLastStartedIndex(1);
    pb.EvaluateNextTrack(0);
    ASSERT_EQ(pb.NextTrack(), a.GetPlaylistItem(2));

    pb.SetCurrentPlaylist(&a);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(a.CurrentTrack(), a.GetPlaylistItem(1));
    EXPECT_EQ(pb.LastStartedIndex(), 1);
    EXPECT_EQ(pb.NextTrack(), a.GetPlaylistItem(2)) << "nothing changed, nothing to evaluate again";

    pb.SetCurrentPlaylist(&b);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(a.CurrentTrack(), nullptr);
    EXPECT_EQ(pb.LastStartedIndex(), -1);
    EXPECT_EQ(pb.NextTrack(), nullptr);
    EXPECT_TRUE(pb.EvaluationPending());

    EXPECT_THROW(
        {
            try {
                pb.SetCurrentPlaylist(nullptr);
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Null assign to current playlist"));
                throw;
            }
        },
        Exception);
    EXPECT_EQ(pb.CurrentPlaylist(), &b);
}

namespace {

// Voice tracks are recognised by their folder (the player's voice-track folder).
class TransportVoiceTrack : public Transport
{
protected:
    void ConfigurePlayback() override
    {
        Transport::ConfigurePlayback();
        VoiceTracksFolder(Player, QStringLiteral("vt"));
    }
    void TearDown() override
    {
        vc::SetPlayerSettingsObject(nullptr);
        Transport::TearDown();
    }
    QObject Player;
};

} // namespace

// The voice-track window opens when the voice track is next and closes only when the
// item after it has handed over.
TEST_F(TransportVoiceTrack, VoicetrackNowFromNextUntilTheItemAfterItEnds)
{
    Add(Track(QStringLiteral("a.wav"), 3, 440));
    Add(Track(QStringLiteral("vt/link.wav"), 3, 880));
    Add(Track(QStringLiteral("b.wav"), 3, 550));
    Add(Track(QStringLiteral("c.wav"), 3, 660));
    QStringList seen; // at each start, then after the next item is known
    Pb->OnAfterPlay.disconnectAll(); // replaces the earlier listener
    Pb->OnAfterPlay.connect([&](TPlayback *, bool) {
        Starts.push_back({Frames, Pb->CurrentTrack()->FN});
        seen << QStringLiteral("%1:%2").arg(QFileInfo(Pb->CurrentTrack()->FN).baseName()).arg(Pb->VoicetrackNow());
    });
    Pb->OnNextTrackUpdate.connect([&](TPlayback *) {
        seen << QStringLiteral("next %1:%2")
                    .arg(Pb->NextTrack() ? QFileInfo(Pb->NextTrack()->FN).baseName() : QStringLiteral("none"))
                    .arg(Pb->VoicetrackNow());
    });
    Start();
    // The evaluation timer's work, done as soon as it is due.
    for (int64_t f = 0; f < 8 * Rate; f += Chunk) {
        if (Pb->EvaluationPending())
            Pb->OnEvalNextTrackTimer();
        Run(Chunk);
    }
    // While b plays the voice track is the item before it: still inside the window.
    EXPECT_EQ(seen, (QStringList{"a:0", "next link:1", "link:1", "next b:1", "b:1", "next c:1", "c:0",
                                 "next none:0"}));
    EXPECT_EQ(Starts.size(), 4u);
}

// An item after a self-referencing playlist entry: the loop is reported once when the
// evaluation gives up, and playout goes on with the item after the entry instead of
// starting the playlist again.
TEST_F(Transport, NextTrackSelfReferencingEntryIsReportedAndPlayoutMovesOn)
{
    const QString self = Dir.filePath(QStringLiteral("self.m3u"));
    ASSERT_TRUE(vctest::writeFile(self, ("#EXTM3U\n" + self + "\n").toUtf8()));
    const QString a = Track(QStringLiteral("a.wav"), 3, 440), b = Track(QStringLiteral("b.wav"), 3, 550);
    Add(a);
    Add(self);
    Add(b);
    Start();
    Pb->OnEvalNextTrackTimer();
    Run(Rate / 2);
    ASSERT_EQ(Starts.size(), 2u) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Starts[1].second, b);
    EXPECT_EQ(Errors.count(QStringLiteral("Possible circular playlist reference detected. Moving to next track.")), 1)
        << Errors.join(QLatin1Char('|')).toStdString();
    Run(4 * Rate);
    EXPECT_EQ(Starts.size(), 2u) << "a is not started again";
    EXPECT_LT(Pl.Count(), 10);
}

// ---- debug log --------------------------------------------------------------------------

namespace {

class TDebugLogDir
{
public:
    TDebugLogDir() { TPlayback::EnableDebugLog(Dir.path()); }
    ~TDebugLogDir() { TPlayback::DisableDebugLog(); }
    QString File() const { return Dir.filePath(QStringLiteral("playbackdebug.log")); }
    // Closes the log (writing what is queued) and returns its lines.
    QStringList Lines()
    {
        TPlayback::DisableDebugLog();
        QString text = QString::fromUtf8(vctest::readFile(File()));
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    QTemporaryDir Dir;
};

} // namespace

// Two playbacks write one file; every line is time-stamped and names its playback.
// Stream credentials never reach the file.
TEST(TransportDebugLog, TwoPlaybacksInterleaveWithTheirNamesAndNoCredentials)
{
    TDebugLogDir log;
    TPlaylist pl;
    TPlaylistAddParams p;
    pl.AddTrack(QStringLiteral("/nowhere/a.mp3"), p);
    pl.AddTrack(QStringLiteral("http://dj:s3cret@127.0.0.1:9/live"), p);
    {
        TPlayback main(0, nullptr, [] { return QDateTime::currentDateTime(); });
        main.Name = QStringLiteral("Main");
        TPlayback aux(0, nullptr, [] { return QDateTime::currentDateTime(); });
        aux.Name = QStringLiteral("AUX");
        main.WriteDebugLog(QStringLiteral("one"));
        aux.WriteDebugLog(QStringLiteral("two"));
        main.WriteDebugLog(QStringLiteral("three"));
        main.SetCurrentPlaylist(&pl);
        pl.SetCurrentTrack(pl.GetPlaylistItem(0));
        main.EvaluateNextTrack(0);
        aux.Stop(0);
    }
    const QStringList lines = log.Lines();
    const QRegularExpression form(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d.\\d\\d.\\d\\d\\] \\{(Main|AUX|)\\} \\S"));
    QStringList order;
    for (const QString &l : lines) {
        EXPECT_TRUE(form.match(l).hasMatch()) << l.toStdString();
        EXPECT_FALSE(l.contains(QStringLiteral("s3cret"))) << l.toStdString();
        EXPECT_FALSE(l.contains(QStringLiteral("dj:"))) << l.toStdString();
        const qsizetype brace = l.indexOf(u'{');
        order << l.mid(brace);
    }
    // The constructors write before the owner names the playbacks.
    EXPECT_EQ(order.count(QStringLiteral("{} PlaybackInit")), 2);
    const qsizetype one = order.indexOf(QStringLiteral("{Main} one"));
    ASSERT_GE(one, 0) << lines.join(u'\n').toStdString();
    EXPECT_EQ(order.mid(one, 3), (QStringList{"{Main} one", "{AUX} two", "{Main} three"}));
    EXPECT_TRUE(order.contains(QStringLiteral("{AUX} Stop")));
    EXPECT_TRUE(order.contains(QStringLiteral("{Main} PlaybackDone")));
    EXPECT_TRUE(order.contains(QStringLiteral("{AUX} PlaybackDone")));
    bool sawNext = false;
    for (const QString &o : order)
        if (o.startsWith(QStringLiteral("{Main} Next track update: ")) && o.endsWith(QStringLiteral(" (http://127.0.0.1:9/live)")))
            sawNext = true;
    EXPECT_TRUE(sawNext) << lines.join(u'\n').toStdString();
}

// The debug log is kept to about 2 MiB: a larger file is moved aside.
TEST(TransportDebugLog, MovesAFileOverTwoMebibytesAside)
{
    TDebugLogDir log;
    ASSERT_TRUE(vctest::writeFile(log.File(), QByteArray(2 * 1024 * 1024 + 16, 'x')));
    {
        TPlayback pb(0, nullptr, [] { return QDateTime::currentDateTime(); });
        pb.Name = QStringLiteral("Main");
        pb.WriteDebugLog(QStringLiteral("after the limit"));
        // The writer moves the file aside after the batch that found it too large.
        ASSERT_TRUE(vctest::waitUntil([&] { return QFileInfo::exists(log.Dir.filePath(QStringLiteral("playbackdebug_prv.log"))); }, 10000));
        pb.WriteDebugLog(QStringLiteral("in a new file"));
    }
    const QStringList lines = log.Lines();
    EXPECT_EQ(QFileInfo(log.Dir.filePath(QStringLiteral("playbackdebug_prv.log"))).size() > 2 * 1024 * 1024, true);
    EXPECT_LT(QFileInfo(log.File()).size(), 4096);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("{Main} PlaybackDone"))) << lines.join(u'\n').toStdString();
}
