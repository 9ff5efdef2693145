// How the playback reacts to its engines: the rapid-transition guard, the Break and
// Repeat Track options at the mix point and at the end, preparing the next item in
// advance, network stream states and the end of a duration limit.
#include "audio/engine_bass.h"
#include "audio/engine_url.h"
#include "core/audioexception.h"
#include "core/settingscollections.h"
#include "playback/playback.h"
#include "playback/tests/playout_fixture.h"
#include "playback/titlemacros.h"
#include "platform/audiolib/audiolib_testing.h"
#include "platform/winapi/ipc_window.h"
#include "testsupport/icecast.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vctest::Chunk;
using vctest::Rate;

class EventsPlayout : public vctest::PlayoutFixture
{
protected:
    void ConfigurePlayback() override
    {
        Pb->SetPlayerSettings(&Player);
        Pb->SetProfileSettings(&Profile);
        // Errors are collected here rather than by the fixture, whose Run would wait for
        // a hand-over after each: these tests drive the hand-overs themselves.
        Pb->OnReportEvent.disconnectAll(); // replaces the earlier listener
        Pb->OnReportEvent.connect([this](const QString &m, int k) {
            if (k == 0)
                Reports << m;
        });
        Pb->OnBeforeCreateStream.connect([this](TPlayback *) { Created << Pb->CurrentTrack()->FN; });
        Pb->OnBeforePlay.connect([this](TPlayback *, bool) { Tried.push_back({Frames * 1000 / Rate, Pb->CurrentTrack()->FN}); });
        Pb->OnMixPoint.connect([this](TPlaybackEngine *) { ++MixPoints; });
        Pb->OnStop.connect([this](TPlayback *, bool ABreak) { Stops << ABreak; });
        Pb->OnTrackEnd.connect([this](TPlaybackEngine *e) { Ended.push_back({Frames, e ? e->FN() : QString()}); });
        Pb->ExternalProcs().GetFileAllowDelete = [this](const QString &s) { AllowDelete << s; };
    }

    // Hands the engines' events (and anything else queued as a call) to the playback
    // without running timers, so the playback's 50 ms timer never fires on its own.
    static void Deliver()
    {
        const QDeadlineTimer deadline(10000);
        for (;;) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            if (!TPlaybackEngineBass::CheckQueuedEvents() || deadline.hasExpired())
                break;
            QThread::usleep(200);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    // Pulls AFrames of audio in 10 ms chunks with Deliver after each.
    void Pull(int64_t AFrames)
    {
        float buf[Chunk];
        for (int64_t done = 0; done < AFrames; done += Chunk) {
            ASSERT_EQ(BASS_ChannelGetData(Mixer, buf, Chunk * 4), DWORD(Chunk * 4));
            Out.insert(Out.end(), buf, buf + Chunk);
            Frames += Chunk;
            vc::audiolib::DeliverSyncs();
            Deliver();
        }
    }
    // The fixture's Run, one chunk at a time until ADone (at most AMax frames).
    bool RunUntil(const std::function<bool()> &ADone, int64_t AMax)
    {
        for (int64_t done = 0; done < AMax && !ADone(); done += Chunk)
            Run(Chunk);
        return ADone();
    }
    // Handles of this process open on AFN.
    static int OpenCount(const QString &AFN)
    {
        const QString want = QFileInfo(AFN).canonicalFilePath();
        int n = 0;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString &e : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            n += QFile::symLinkTarget(fds.filePath(e)) == want;
        return n;
    }
    static QString Joined(const QStringList &L) { return L.join(QLatin1Char('|')); }

    TPlayerSettings Player;
    TProfileSettings Profile;
    QStringList Reports, Created, AllowDelete;
    std::vector<std::pair<int64_t, QString>> Tried, Ended; // (ms or frame, file)
    QList<bool> Stops;
    int MixPoints = 0;
};

} // namespace

// After an item that played normally, five items that cannot be opened: the first three
// are tried one 50 ms timer step apart, the fourth only once a second has passed since
// the third, the fifth one step later. The clock is the audio clock, and every step is
// what the playback's 50 ms timer runs, so the result does not depend on the machine.
TEST_F(EventsPlayout, ARunOfItemsThatCannotBeOpenedIsSlowedAfterTheThird)
{
    const QString a = Track(QStringLiteral("a.wav"), 3, 440), b = Track(QStringLiteral("b.wav"), 3, 550);
    const QString empty = Dir.filePath(QStringLiteral("empty.wav")), text = Dir.filePath(QStringLiteral("text.wav"));
    ASSERT_TRUE(vctest::writeFile(empty, QByteArray()));
    ASSERT_TRUE(vctest::writeFile(text, QByteArray("not audio at all\n")));
    const QStringList bad{Dir.filePath(QStringLiteral("missing1.wav")), empty, text,
                          Dir.filePath(QStringLiteral("missing4.wav")), Dir.filePath(QStringLiteral("missing5.wav"))};
    Add(a);
    for (const QString &f : bad)
        Add(f);
    Add(b);
    Start();
    for (int64_t f = 0; f < 3 * Rate && MixPoints == 0; f += Chunk)
        Pull(Chunk);
    ASSERT_EQ(MixPoints, 1);
    ASSERT_EQ(Tried.size(), 2u) << "the first is tried at the mix point";
    EXPECT_EQ(Tried[1].second, bad[0]);
    const int64_t t0 = Tried[1].first;

    for (int step = 1; step <= 40 && Starts.size() < 2; ++step) {
        Pull(5 * Chunk);
        Pb->ProcessNextTrackTimer();
        if (step == 4) {
            // Waiting for the second to pass: the playback re-arms its timer by itself
            // (the audio clock stands still here, so nothing more is tried).
            const int before = MixPoints;
            const size_t tried = Tried.size();
            EXPECT_TRUE(vctest::waitUntil([&] { return MixPoints >= before + 2; }, 10000)) << "the retries stopped";
            EXPECT_EQ(Tried.size(), tried);
        }
    }
    ASSERT_EQ(Tried.size(), 7u) << Joined(Reports).toStdString();
    for (qsizetype i = 0; i < bad.size(); ++i)
        EXPECT_EQ(Tried[size_t(i) + 1].second, bad[i]) << i;
    EXPECT_EQ(Tried[2].first - t0, 50);
    EXPECT_EQ(Tried[3].first - t0, 100);
    EXPECT_EQ(Tried[4].first - Tried[3].first, 1000) << "the fourth waits a second after the third";
    EXPECT_EQ(Tried[5].first - Tried[4].first, 50);
    EXPECT_EQ(Tried[6].first - Tried[5].first, 50);
    ASSERT_EQ(Starts.size(), 2u);
    EXPECT_EQ(Starts[1].second, b);
    ASSERT_EQ(Reports.size(), 5) << Joined(Reports).toStdString();
    for (const QString &r : Reports)
        EXPECT_TRUE(r.startsWith(QStringLiteral("Unable to play! Error code "))) << r.toStdString();
}

// A hand-over posted as the start of a new run (WParam 2) is not held back by the
// transitions before it.
TEST_F(EventsPlayout, AHandOverThatStartsANewRunIsNotHeldBack)
{
    const QString a = Track(QStringLiteral("a.wav"), 3, 440), b = Track(QStringLiteral("b.wav"), 3, 550);
    Add(a);
    for (int i = 1; i <= 4; ++i)
        Add(Dir.filePath(QStringLiteral("missing%1.wav").arg(i)));
    Add(b);
    Start();
    for (int64_t f = 0; f < 3 * Rate && MixPoints == 0; f += Chunk)
        Pull(Chunk);
    ASSERT_EQ(Tried.size(), 2u);
    const int64_t t0 = Tried[1].first;
    for (int step = 1; step <= 2; ++step) {
        Pull(5 * Chunk);
        Pb->ProcessNextTrackTimer();
    }
    ASSERT_EQ(Tried.size(), 4u);
    // The next step would wait; posted as a new run it goes through at once.
    ASSERT_TRUE(PostMessage(Pb->Wnd(), WM_PLAYBACK_NEXTTRACK, 2, 0));
    Deliver();
    Pull(5 * Chunk);
    Pb->ProcessNextTrackTimer();
    ASSERT_EQ(Tried.size(), 5u);
    EXPECT_EQ(Tried[4].first - t0, 150);
    EXPECT_EQ(Tried[4].second, Dir.filePath(QStringLiteral("missing4.wav")));
    Pull(5 * Chunk);
    Pb->ProcessNextTrackTimer();
    ASSERT_EQ(Starts.size(), 2u);
    EXPECT_EQ(Starts[1].second, b);
}

namespace {
struct BreakCase
{
    const char *Name;
    bool Break1, UseProfileBreak1, QueueMode;
    bool BreakAfter;
};
} // namespace

// Break on at the mix point: nothing starts there; at the end the stop is reported as a
// break, the current item is cleared, and the item after it is the next one to play.
TEST_F(EventsPlayout, BreakStopsAtTheEndOfTheItem)
{
    const BreakCase cases[] = {
        {"break stays on", false, true, false, true},
        {"break once from the profile", true, true, false, false},
        {"profile's break once not used by this playback", true, false, false, true},
        {"queue mode removes the played item", false, true, true, true},
    };
    const QString a = Track(QStringLiteral("a.wav"), 3, 440), b = Track(QStringLiteral("b.wav"), 3, 550);
    for (const BreakCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Pb->Stop(0);
        Run(Chunk);
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        Add(a);
        Add(b);
        Pl.SetQueueMode(c.QueueMode);
        TPlaylistItem *bi = Pl.GetPlaylistItem(1);
        Profile.Break1 = c.Break1;
        Pb->UseProfileBreak1 = c.UseProfileBreak1;
        Pb->Options().SetBreak(false);
        Starts.clear();
        Stops.clear();
        Ended.clear();
        AllowDelete.clear();
        MixPoints = 0;

        Start();
        Run(Rate);
        Pb->Options().SetBreak(true);
        Run(Rate + Rate / 2); // past the mix point
        EXPECT_EQ(Starts.size(), 1u) << "nothing starts at the mix point";
        EXPECT_EQ(MixPoints, 0);
        EXPECT_FALSE(Pb->ExpectedPlaying());
        EXPECT_TRUE(Stops.isEmpty());
        ASSERT_TRUE(RunUntil([&] { return !Ended.empty(); }, Rate));
        EXPECT_EQ(Stops, QList<bool>{true});
        EXPECT_EQ(Pb->CurrentTrack(), nullptr);
        EXPECT_EQ(Pb->Options().Break(), c.BreakAfter);
        EXPECT_EQ(AllowDelete, QStringList{a});
        if (c.QueueMode) {
            ASSERT_EQ(Pl.Count(), 1);
            EXPECT_EQ(Pl.GetPlaylistItem(0), bi);
            EXPECT_EQ(Pb->LastStarted().Index, -1);
        } else {
            EXPECT_EQ(Pl.Count(), 2);
            EXPECT_EQ(Pb->LastStarted().Index, 0);
        }
        // Nothing is handed on after the break, also when the profile switched Break off.
        Run(Rate / 2);
        EXPECT_FALSE(vctest::waitUntil([&] { return Starts.size() > 1; }, 300));
        // In Break mode the operator's Next plays the item after the one that played
        // (in queue mode that item is now the first).
        Pb->Options().SetBreak(true);
        Pb->Next(0);
        ASSERT_EQ(Starts.size(), 2u);
        EXPECT_EQ(Pb->CurrentTrack(), bi);
    }
}

namespace {
struct SwitchCase
{
    const char *Name;
    bool WithNext;                 // a second item follows
    bool BreakAtMix, RepeatAtMix;  // options at the mix point
    bool BreakAfter, RepeatAfter;  // switched to between the mix point and the end
    int SecondStart;               // 0 none, 1 at the mix point, 2 at the end
    bool SecondIsNext;             // the second start is the next item (else the same)
};
} // namespace

// Options switched between the mix point and the end take effect at the end.
TEST_F(EventsPlayout, OptionsSwitchedAfterTheMixPointTakeEffectAtTheEnd)
{
    const SwitchCase cases[] = {
        {"Break switched off: the next item at the end", true, true, false, false, false, 2, true},
        {"Repeat Track switched on after a mix point that started nothing", false, false, false, false, true, 2, false},
        {"Repeat Track on at the mix point repeats there only", false, false, true, false, true, 1, false},
        {"Repeat Track switched on while the next item already plays", true, false, false, false, true, 1, true},
        {"nothing switched at the last item", false, false, false, false, false, 0, false},
    };
    const QString a = Track(QStringLiteral("a.wav"), 3, 440), b = Track(QStringLiteral("b.wav"), 3, 550);
    for (const SwitchCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Pb->Stop(0);
        Run(Chunk);
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        Add(a);
        if (c.WithNext)
            Add(b);
        Pb->Options().SetOptions(false, false, false, false);
        Starts.clear();
        Ended.clear();
        AllowDelete.clear();

        Start();
        Run(Rate);
        Pb->Options().SetBreak(c.BreakAtMix);
        Pb->Options().SetRepeatTrack(c.RepeatAtMix);
        Run(Rate + Rate / 2);
        Pb->Options().SetBreak(c.BreakAfter);
        Pb->Options().SetRepeatTrack(c.RepeatAfter);
        ASSERT_TRUE(RunUntil([&] { return !Ended.empty(); }, Rate));
        EXPECT_EQ(Ended[0].second, a);
        EXPECT_EQ(AllowDelete.value(0), a) << "the ended engine's file is released";
        const size_t want = c.SecondStart ? 2 : 1;
        if (c.SecondStart == 2) { // handed over through the playback's timer
            ASSERT_TRUE(vctest::waitUntil([&] { return Starts.size() >= 2; }, 5000));
        }
        EXPECT_FALSE(vctest::waitUntil([&] { return Starts.size() > want; }, 300)) << "started twice";
        ASSERT_EQ(Starts.size(), want);
        if (c.SecondStart == 1) {
            EXPECT_NEAR(double(Starts[1].first - Starts[0].first), 2.0 * Rate, Chunk);
        } else if (c.SecondStart == 2) {
            EXPECT_EQ(Starts[1].first, Ended[0].first) << "starts at the end, not at the mix point";
        }
        if (c.SecondStart) {
            EXPECT_EQ(Starts[1].second, c.SecondIsNext ? b : a);
        }
    }
}

namespace {
struct PreloadCase
{
    const char *Name;
    const char *Next; // nullptr: the playing item again (Repeat Track)
    bool Preload, NetworkOnly;
    bool Prepared;
};
} // namespace

// What is prepared at the preload point, and that the start takes a prepared engine
// instead of opening the file again.
TEST_F(EventsPlayout, OnlyALocalAudioFileOtherThanThePlayingOneIsPreparedInAdvance)
{
    const PreloadCase cases[] = {
        {"local file", "b.wav", true, false, true},
        {"local file with preloading off", "b.wav", false, false, false},
        {"local file when only network streams are prepared", "b.wav", true, true, false},
        {"video file", "clip.mp4", true, false, false},
        {"line input", "line.in", true, false, false},
        {"the playing item again", nullptr, true, false, false},
    };
    const QString a = Track(QStringLiteral("a.wav"), 3, 440);
    for (const PreloadCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Pb->Stop(0);
        Run(Chunk);
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        Player.Preload = c.Preload;
        Player.PreloadNetworkOnly = c.NetworkOnly;
        QString next = a;
        Add(a);
        if (c.Next) {
            next = QString::fromLatin1(c.Next) == QStringLiteral("line.in") ? QStringLiteral("line.in")
                                                                           : Track(QString::fromLatin1(c.Next), 3, 550);
            Add(next);
        }
        Pb->Options().SetRepeatTrack(!c.Next);
        Tried.clear();
        Created.clear();
        Reports.clear();

        Start();
        Run(Rate / 2); // the preload point of a short item is its start
        if (next != QStringLiteral("line.in") && next != a) {
            EXPECT_EQ(OpenCount(next), c.Prepared ? 1 : 0) << "open before its start";
        }
        ASSERT_TRUE(RunUntil([&] { return Tried.size() >= 2; }, 2 * Rate));
        EXPECT_EQ(Tried[1].second, next);
        EXPECT_EQ(Created.count(next), (next == a ? 1 : 0) + (c.Prepared ? 0 : 1)) << Joined(Created).toStdString();
        if (c.Prepared) {
            EXPECT_EQ(OpenCount(next), 1) << "the prepared engine is the one that plays";
            EXPECT_TRUE(Reports.isEmpty()) << Joined(Reports).toStdString();
        }
    }
    Pb->Options().SetRepeatTrack(false);
}

// Items expanded or run at play time are not audio: a playlist file, a folder or a command
// item after the playing track is not opened as a stream at the preload point (a ".m3u8"
// opened as a stream would be taken for a network playlist and its addresses fetched).
TEST_F(EventsPlayout, ListAndCommandItemsAreNotPreparedInAdvance)
{
    const QString a = Track(QStringLiteral("a.wav"), 3, 440);
    const QString b = Track(QStringLiteral("b.wav"), 3, 550);
    const QString list = Dir.filePath(QStringLiteral("more.m3u8"));
    ASSERT_TRUE(vctest::writeFile(list, "#EXTM3U\n" + b.toUtf8() + "\n"));
    const QString folder = Dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(b, folder + QStringLiteral("/c.wav")));
    QStringList asked;
    Pb->SetOnGetStreamType([&](const QString &f, TPlaybackEngineClass &) { asked << f; });
    const auto unhook = qScopeGuard([&] { Pb->SetOnGetStreamType({}); });
    Player.Preload = true;
    Player.PreloadNetworkOnly = false;
    for (const QString &next : {list, folder, QStringLiteral("fadeout 3000.command")}) {
        SCOPED_TRACE(next.toStdString());
        Pb->Stop(0);
        Run(Chunk);
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        Add(a);
        Add(next);
        asked.clear();
        Start();
        Run(Rate / 2); // the preload point of a short item is its start
        EXPECT_EQ(asked, QStringList{a});
    }
}

// A prepared engine that the next start does not take is freed at the next preload point.
TEST_F(EventsPlayout, APreparedEngineNotTakenIsFreed)
{
    const QString a = Track(QStringLiteral("a.wav"), 3, 440), b = Track(QStringLiteral("b.wav"), 3, 550),
                  c = Track(QStringLiteral("c.wav"), 3, 660);
    Add(a);
    Add(b);
    Start();
    Run(Rate / 2);
    ASSERT_EQ(OpenCount(b), 1) << "b is prepared";
    Pl.DelTrack(1);
    Add(c);
    ASSERT_TRUE(RunUntil([&] { return Starts.size() >= 2; }, 2 * Rate));
    EXPECT_EQ(Starts[1].second, c);
    EXPECT_EQ(Created, (QStringList{a, c}));
    Run(Rate / 2); // c's preload point
    EXPECT_EQ(OpenCount(b), 0);
    EXPECT_TRUE(Reports.isEmpty()) << Joined(Reports).toStdString();
}

// Two files whose names differ only in case are two files here: the next item plays its
// own file, never the engine prepared for the other one.
TEST_F(EventsPlayout, AFileWhoseNameDiffersOnlyInCaseIsNotPlayedFromTheOthersEngine)
{
    const QString a = Track(QStringLiteral("a.wav"), 3, 440), upper = Track(QStringLiteral("Song.wav"), 3, 550),
                  lower = Track(QStringLiteral("song.wav"), 3, 880);
    Add(a);
    Add(upper);
    Start();
    Run(Rate / 2);
    ASSERT_EQ(OpenCount(upper), 1) << "Song.wav is prepared";
    Pl.DelTrack(1);
    Add(lower);
    ASSERT_TRUE(RunUntil([&] { return Starts.size() >= 2; }, 2 * Rate));
    EXPECT_EQ(Starts[1].second, lower);
    Run(3 * Rate / 2);
    const int64_t at = 3 * Rate + Rate / 5; // a has ended
    ASSERT_GT(int64_t(Out.size()), at + Rate / 10);
    EXPECT_GT(ToneAmplitude(880, at), 0.2) << "song.wav is heard";
    EXPECT_LT(ToneAmplitude(550, at), 0.04) << "Song.wav is not";
}

// The end of a duration limit retires the block of the event's items that follows the
// playing one; an item of the event further down, after another event's item, stays.
TEST_F(EventsPlayout, DurationLimitRetiresOnlyTheEventsBlock)
{
    const auto add = [&](const QString &f, int32_t event, int32_t limit) {
        TPlaylistAddParams p;
        p.EventId = event;
        p.DurationLimit = limit;
        return Pl.AddTrack(f, p);
    };
    const QString p0 = Track(QStringLiteral("p.wav"), 3, 330), a = Track(QStringLiteral("a.wav"), 3, 440),
                  b = Track(QStringLiteral("b.wav"), 3, 550), x = Track(QStringLiteral("x.wav"), 3, 660),
                  c = Track(QStringLiteral("c.wav"), 3, 770);
    add(p0, 9201, 0);
    add(a, 9202, 1);
    TPlaylistItem *bi = add(b, 9202, 1);
    add(x, 9203, 0);
    TPlaylistItem *ci = add(c, 9202, 1);
    Start();
    Run(3 * Rate + Rate / 2);
    ASSERT_EQ(Starts.size(), 3u) << Joined(Reports).toStdString();
    EXPECT_EQ(Starts[2].second, x);
    EXPECT_EQ(bi->Kind, TPlaylistItemKind::ikSkipTrack);
    EXPECT_TRUE(bi->Played);
    EXPECT_EQ(ci->Kind, TPlaylistItemKind::ikTrack);
    EXPECT_FALSE(ci->Played);
    ASSERT_TRUE(RunUntil([&] { return Starts.size() >= 4; }, 3 * Rate));
    EXPECT_EQ(Starts[3].second, c) << "the event's later item plays in its turn";
}

namespace {
struct NetErrorCase
{
    const char *Name;
    bool Preload;
};
} // namespace

// A network stream that cannot connect: the error is reported with its code and text,
// the engine ends, its item's title is formatted again, and playout goes on.
TEST_F(EventsPlayout, ANetworkStreamThatFailsIsReportedAndPlayoutGoesOn)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString dead = QStringLiteral("http://127.0.0.1:%1/gone").arg(probe.serverPort());
    probe.close();
    const NetErrorCase cases[] = {{"started without preparing", false}, {"prepared in advance", true}};
    const QString a = Track(QStringLiteral("a.wav"), 3, 440), b = Track(QStringLiteral("b.wav"), 3, 550);
    Player.StreamRestartAttempts = 1;
    Player.StreamRestartTimeoutMS = 100;
    TPlaylistItem *ni = nullptr;
    int updates = 0, updatesAtStart = 0;
    Pl.OnPlaylistUpdated.connect([&] { ++updates; });
    Pb->OnAfterPlay.disconnectAll(); // replaces the earlier listener
    Pb->OnAfterPlay.connect([&](TPlayback *, bool) {
        Starts.push_back({Frames, Pb->CurrentTrack()->FN});
        if (Pb->CurrentTrack() == ni) { // as the stream's status would show it
            ni->TrackTitle = QStringLiteral("[Connecting] ") + dead;
            updatesAtStart = updates;
        }
    });
    const auto unhook = qScopeGuard([&] {
        Pl.OnPlaylistUpdated.disconnectAll();
        Pb->OnAfterPlay.disconnectAll();
    });
    for (const NetErrorCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Pb->Stop(0);
        Run(Chunk);
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        Player.Preload = c.Preload;
        Add(a);
        Add(dead);
        Add(b);
        ni = Pl.GetPlaylistItem(1);
        Starts.clear();
        Reports.clear();
        Created.clear();
        AllowDelete.clear();

        Start();
        if (c.Preload) { // the prepared stream fails while a plays
            ASSERT_TRUE(vctest::waitUntil([&] { return !Reports.isEmpty(); }, 10000));
        }
        ASSERT_TRUE(RunUntil([&] { return Starts.size() >= 2; }, 3 * Rate));
        ASSERT_EQ(Starts[1].second, dead);
        ASSERT_TRUE(vctest::waitUntil([&] { return Starts.size() >= 3; }, 10000))
            << "playout stalls on the failed stream; " << Joined(Reports).toStdString();
        EXPECT_EQ(Starts[2].second, b);
        EXPECT_LT(Starts[2].first - Starts[1].first, Rate / 2) << "b does not wait for a's end";
        // Prepared, the stream fails twice: while a plays, and again when it starts
        // (a dead prepared engine is not taken; the start connects afresh).
        ASSERT_EQ(Reports.size(), c.Preload ? 2 : 1);
        for (const QString &r : Reports) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^Unable to play! Error code (-?\\d+) \\((.+)\\)\\.$")).match(r);
            ASSERT_TRUE(m.hasMatch()) << r.toStdString();
            EXPECT_NE(m.captured(1).toInt(), 0);
            EXPECT_EQ(m.captured(2), GetAudioErrorText(m.captured(1).toInt(), false));
        }
        EXPECT_EQ(Created.count(dead), 1);
        EXPECT_EQ(ni->TrackTitle, FormatTrackTitle(ni->T, QString(), false)) << "the status title is gone";
        EXPECT_GT(updates, updatesAtStart);
        EXPECT_TRUE(AllowDelete.contains(dead)) << Joined(AllowDelete).toStdString();
    }
}

namespace {

class EventsIcecast : public EventsPlayout
{
protected:
    void ConfigurePlayback() override
    {
        EventsPlayout::ConfigurePlayback();
        if (!vctest::IcecastServer::available())
            GTEST_SKIP() << "icecast2 or ffmpeg not installed";
        std::string why;
        if (!Icecast.start(vctest::IcecastFeed{}, &why))
            FAIL() << why;
        Profile.HideStreamURL = false;
        Profile.IncludeStreamNameInTitle = true;
        Pb->OnNetStreamReady.connect([this](TPlayback *) { ++Ready; });
        Pb->OnAfterPlay.disconnectAll(); // replaces the earlier listener
        Pb->OnAfterPlay.connect([this](TPlayback *, bool) {
            Starts.push_back({Frames, Pb->CurrentTrack()->FN});
            Sequence << QStringLiteral("start ") + Pb->CurrentTrack()->FN;
            // Runs once the start has returned: marks what the start itself did.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [this] { Sequence << QStringLiteral("after start"); }, Qt::QueuedConnection);
        });
        Pb->OnPlayingTitleUpdate.connect([this](TPlayback *) {
            ++TitleUpdates;
            Sequence << QStringLiteral("title ") + Pb->CurrentTrack()->TrackTitle;
        });
    }
    void TearDown() override
    {
        EventsPlayout::TearDown();
        Icecast.stop();
    }

    vctest::IcecastServer Icecast;
    int Ready = 0;
    QStringList Sequence;
};

} // namespace

// With only network streams prepared in advance, a stream that follows a local file is
// prepared; its title arrives before it starts, is kept with the prepared engine, and
// becomes the playing item's title when the stream starts.
TEST_F(EventsIcecast, APreparedStreamsTitleArrivingBeforeItsStartIsShownWhenItStarts)
{
    ASSERT_TRUE(Icecast.setTitle(QStringLiteral("First Song")));
    Player.PreloadNetworkOnly = true;
    const QString a = Track(QStringLiteral("a.wav"), 6, 440);
    const QString stream = QString::fromUtf8(Icecast.url("/test"));
    Add(a);
    Add(stream);
    TPlaylistItem *si = Pl.GetPlaylistItem(1);
    const QString title = QStringLiteral("First Song (Vellacast Test)");
    Start();
    Run(4 * Rate); // the stream is prepared at a's start (a is shorter than the preload time)
    ASSERT_TRUE(vctest::waitUntil([&] { return si->TrackTitle == title; }, 30000))
        << si->TrackTitle.toStdString() << "; " << Joined(Reports).toStdString();
    EXPECT_GT(Ready, 0);
    EXPECT_EQ(TitleUpdates, 0) << "the playing item's title is a's";
    EXPECT_EQ(Starts.size(), 1u);

    ASSERT_TRUE(RunUntil([&] { return Starts.size() >= 2; }, 2 * Rate));
    EXPECT_EQ(Starts[1].second, stream);
    EXPECT_EQ(Created, QStringList{a}) << "the stream's prepared engine was taken";
    ASSERT_TRUE(vctest::waitUntil([&] { return Sequence.contains(QStringLiteral("after start")); }, 5000));
    const qsizetype s = Sequence.indexOf(QStringLiteral("start ") + stream);
    ASSERT_GE(s, 0);
    EXPECT_EQ(Sequence.value(s + 1), QStringLiteral("title ") + title) << Joined(Sequence).toStdString();
    EXPECT_EQ(si->TrackTitle, title);
    auto *engine = dynamic_cast<TPlaybackEngineURL *>(Pb->MainStream());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->ItemId(), si->ItemId);
    EXPECT_TRUE(Reports.isEmpty()) << Joined(Reports).toStdString();
}
