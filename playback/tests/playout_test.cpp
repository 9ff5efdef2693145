// A playlist of generated tracks played through a decoding mixer on the manual clock:
// transitions at the expected samples, no gaps, faults skipped, hours of playout.
#include "audio/autogain_autoamp.h"
#include "audio/engine_bass.h"
#include "core/datafolder.h"
#include "core/settingscollections.h"
#include "core/signal.h"
#include "playback/playback.h"
#include "platform/audiolib/audiolib_testing.h"
#include "playback/tests/playout_fixture.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using vctest::Chunk;
using vctest::Rate;
using vctest::WriteWav;

using Playout = vctest::PlayoutFixture;

} // namespace

TEST_F(Playout, TracksCrossfadeAtTheMixPointWithoutGaps)
{
    const QString a = Track(QStringLiteral("a.wav"), 3, 440), b = Track(QStringLiteral("b.wav"), 3, 550),
                  c = Track(QStringLiteral("c.wav"), 3, 660);
    Add(a);
    Add(b);
    Add(c);
    Start();
    Run(6 * Rate + Rate / 2);
    ASSERT_EQ(Starts.size(), 3u) << Errors.join(QLatin1Char('|')).toStdString();
    // Each starts 1 s before the end of the one before (2 s and 4 s), within the chunk that follows.
    EXPECT_NEAR(double(Starts[1].first), 2.0 * Rate, Chunk);
    EXPECT_NEAR(double(Starts[2].first - Starts[1].first), 2.0 * Rate, Chunk);
    EXPECT_EQ(SilentWindows(0, 6 * Rate), 0);
    // Golden: in the overlap the output is the sum of both tones. The start is seen on the
    // main thread, which on a loaded machine may be a chunk after the one it began in; the
    // start inside the chunk is the engine's business.
    const int64_t at = Starts[1].first + 2 * Chunk;
    const auto sumFrom = [&](int64_t AStart) {
        for (int64_t i = at; i < at + 200; ++i) {
            const double want = 0.3 * std::sin(2 * M_PI * 440 * double(i) / Rate) +
                                0.3 * std::sin(2 * M_PI * 550 * double(i - AStart) / Rate);
            if (std::abs(Out[size_t(i)] - want) > 0.35)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(sumFrom(Starts[1].first) || sumFrom(Starts[1].first - Chunk)) << Starts[1].first;
    EXPECT_TRUE(Errors.isEmpty());
}

// The window, the remote server and the reports each listen for "item started": every one
// hears it, in the order they connected, until it goes.
TEST_F(Playout, EveryListenerHearsEachStartUntilItGoes)
{
    for (const char *n : {"a.wav", "b.wav", "c.wav"})
        Add(Track(QString::fromLatin1(n), 3, 440));
    QStringList order;
    std::vector<QString> remote;
    int report = 0;
    Pb->OnAfterPlay.connect([&](TPlayback *, bool) { // connected after the fixture's
        order << QStringLiteral("remote");
        remote.push_back(Pb->CurrentTrack()->FN);
    });
    auto window = std::make_unique<QObject>();
    Pb->OnAfterPlay.connect(window.get(), [&](TPlayback *, bool) {
        order << QStringLiteral("window");
        window.reset(); // the window closes on the first start
    });
    vc::ScopedConnection reports;
    reports = Pb->OnAfterPlay.connect([&](TPlayback *, bool) {
        order << QStringLiteral("report");
        if (++report == 2)
            reports.disconnect();
    });
    Start();
    Run(6 * Rate + Rate / 2);
    ASSERT_EQ(Starts.size(), 3u) << Errors.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(remote.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(remote[i], Starts[i].second);
    EXPECT_EQ(order.join(QLatin1Char(' ')), QStringLiteral("remote window report remote report remote"));
    EXPECT_FALSE(reports.connected());
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(Playout, MissingAndZeroByteFilesAreReportedAndSkipped)
{
    const QString a = Track(QStringLiteral("a.wav"), 3, 440), d = Track(QStringLiteral("d.wav"), 3, 550);
    const QString empty = Dir.filePath(QStringLiteral("empty.wav"));
    ASSERT_TRUE(vctest::writeFile(empty, QByteArray()));
    Add(a);
    Add(Dir.filePath(QStringLiteral("missing.wav")));
    Add(empty);
    Add(d);
    Start();
    Run(4 * Rate);
    ASSERT_EQ(Starts.size(), 2u);
    EXPECT_EQ(Starts[1].second, d);
    EXPECT_EQ(Errors.size(), 2) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Errors.value(0).startsWith(QStringLiteral("Unable to play! Error code")));
    EXPECT_EQ(SilentWindows(0, 4 * Rate), 0);
}

TEST_F(Playout, EditsWhilePlayingNeverDisturbThePlayingItem)
{
    const QString a = Track(QStringLiteral("a.wav"), 3, 440), b = Track(QStringLiteral("b.wav"), 3, 550),
                  c = Track(QStringLiteral("c.wav"), 3, 660);
    Add(a);
    Add(b);
    Start();
    Run(Rate / 2);
    TPlaybackEngine *playing = Pb->MainStream();
    // Edit after the playing item: replace b by c; the next evaluation sees the change.
    Pl.DelTrack(1);
    Add(c);
    Run(Rate / 2);
    EXPECT_EQ(Pb->MainStream(), playing);
    // Remove the playing item itself: its engine plays on, playout continues with c.
    Pl.Remove(Pl.GetPlaylistItem(0));
    Run(3 * Rate);
    ASSERT_EQ(Starts.size(), 2u);
    EXPECT_EQ(Starts[1].second, c);
    EXPECT_NEAR(double(Starts[1].first), 2.0 * Rate, Chunk);
    EXPECT_EQ(SilentWindows(0, 4 * Rate), 0);
}

// A whole day on the manual clock (most of a minute on a loaded machine: every engine
// message is a thread round trip). Minute-long tracks pulled in one-second
// blocks keep the run short: a start comes up to one block after its mix point, as the
// mix event is handed over after the block that reached it, and the 3 s mix leaves room
// for that.
// Sine tones cross zero on single samples, so "silence" means a 10 ms window without
// sound, never a lone zero sample.
TEST_F(Playout, HoursOfShortTracksRunWithBoundedEnginesAndMemoryAndNoMissedTransition)
{
    Types[1]->Mix = 3.0f; // three blocks of overlap
    QStringList files;
    for (int i = 0; i < 3; ++i)
        files << Track(QStringLiteral("t%1.wav").arg(i), 63, 300 + 100 * i); // 60 s each after the mix
    for (const QString &f : files)
        Add(f);
    Pb->Options().SetRepeatList(true);
    Start();
    const int64_t span = int64_t(24) * 3600 * Rate, spacing = int64_t(60) * Rate;
    constexpr int Block = Rate;
    const auto rss = []() -> int64_t {
        QFile f(QStringLiteral("/proc/self/statm"));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return f.readAll().split(' ').value(1).toLongLong() * 4096;
    };
    size_t maxEngines = 0;
    int64_t silentWindows = 0, rssAfterAnHour = 0, run = 0, longestRun = 0;
    std::vector<float> buf(static_cast<size_t>(Block));
    for (int64_t done = 0; done < span; done += Block) {
        ASSERT_EQ(BASS_ChannelGetData(Mixer, buf.data(), Block * 4), DWORD(Block * 4));
        Frames += Block;
        for (int w = 0; w < Block; w += Chunk) {
            float peak = 0;
            for (int k = w; k < w + Chunk; ++k)
                peak = std::max(peak, std::fabs(buf[size_t(k)]));
            silentWindows += peak < 0.01f;
        }
        for (float v : buf) {
            run = std::fabs(v) < 1e-6f ? run + 1 : 0;
            longestRun = std::max(longestRun, run);
        }
        vc::audiolib::DeliverSyncs();
        // Hand every engine event to the main thread without sleeping.
        do
            QCoreApplication::processEvents();
        while (TPlaybackEngineBass::CheckQueuedEvents());
        maxEngines = std::max(maxEngines, size_t(Pb->StreamManager()->Count()));
        if (Frames == int64_t(3600) * Rate)
            rssAfterAnHour = rss();
    }
    EXPECT_EQ(silentWindows, 0) << "dead air";
    EXPECT_LE(longestRun, 1) << "zero samples beyond a zero crossing";
    // Every transition: the next file in turn, one mix interval on, give or take a block
    // (each start is seen up to a block after its mix point, so the one before may have
    // been seen late).
    ASSERT_GT(Starts.size(), 1u);
    for (size_t i = 1; i < Starts.size(); ++i) {
        ASSERT_EQ(Starts[i].second, files[int(i % 3)]) << i;
        const int64_t d = Starts[i].first - Starts[i - 1].first;
        ASSERT_GE(d, spacing - Block) << i;
        ASSERT_LE(d, spacing + Block) << i;
    }
    EXPECT_LT(span - Starts.back().first, spacing + Block) << "transitions stopped";
    EXPECT_LE(maxEngines, 4u);
    EXPECT_LT(rss() - rssAfterAnHour, int64_t(16) << 20) << "memory grows with playout time";
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

TEST_F(Playout, DurationLimitRetiresTheEventsUnplayedItemsFromTheCurrentOne)
{
    // An item of another event comes first: the walk must start at the playing item, not
    // at the top of the playlist (where it would stop at once and retire nothing).
    const auto add = [&](const QString &f, int32_t event, int32_t limit) {
        TPlaylistAddParams p;
        p.EventId = event;
        p.DurationLimit = limit;
        return Pl.AddTrack(f, p);
    };
    const QString p0 = Track(QStringLiteral("p.wav"), 3, 330), a = Track(QStringLiteral("a.wav"), 3, 440),
                  b = Track(QStringLiteral("b.wav"), 3, 550), c = Track(QStringLiteral("c.wav"), 3, 660),
                  e = Track(QStringLiteral("e.wav"), 3, 770);
    add(p0, 9101, 0);
    add(a, 9102, 1);
    TPlaylistItem *bi = add(b, 9102, 1), *ci = add(c, 9102, 1);
    TPlaylistItem *ei = add(e, 9103, 0);
    Start();
    Run(4 * Rate);
    ASSERT_EQ(Starts.size(), 3u) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Starts[1].second, a);
    EXPECT_EQ(Starts[2].second, e);
    // a starts at 2 s; its event's second of audio is used up 1 s later.
    EXPECT_NEAR(double(Starts[2].first - Starts[1].first), 1.0 * Rate, 2 * Chunk);
    for (TPlaylistItem *it : {bi, ci}) {
        EXPECT_TRUE(it->Played) << it->FN.toStdString();
        EXPECT_EQ(it->Kind, TPlaylistItemKind::ikSkipTrack) << it->FN.toStdString();
    }
    EXPECT_EQ(ei->Kind, TPlaylistItemKind::ikTrack);
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(Playout, StreamCleanupFreesEndedEnginesFirstAndNeverCutsAPlayingOne)
{
    const QString shortT = Track(QStringLiteral("s.wav"), 0.2, 440), longT = Track(QStringLiteral("l.wav"), 5, 550);
    TStreamManager *sm = Pb->StreamManager();
    const auto start = [&](const QString &f) {
        TPlaybackEngine *e = sm->NewStream(f, false, 0);
        e->Play();
        return e;
    };
    // The two oldest play on; three younger ones end; six more play.
    TPlaybackEngine *old1 = start(longT), *old2 = start(longT);
    std::vector<TPlaybackEngine *> ended;
    for (int i = 0; i < 3; ++i)
        ended.push_back(start(shortT));
    Run(Rate / 2);
    for (TPlaybackEngine *e : ended)
        ASSERT_EQ(e->PlaybackState(), TPlaybackState::psEnd);
    for (int i = 0; i < 6; ++i)
        start(longT);
    start(longT); // twelve: over the limit
    sm->DoCleanupStreams();
    // The ended ones go; nothing that plays is touched.
    EXPECT_EQ(sm->Count(), 9);
    for (TPlaybackEngine *e : ended)
        EXPECT_FALSE(sm->Contains(e));
    for (TPlaybackEngine *e : {old1, old2}) {
        ASSERT_TRUE(sm->Contains(e));
        EXPECT_EQ(e->PlaybackState(), TPlaybackState::psPlay);
        EXPECT_FALSE(e->FadeOutSyncCalled());
    }
    // Twelve playing: the two oldest fade out and stay until they have ended.
    for (int i = 0; i < 3; ++i)
        start(longT);
    sm->DoCleanupStreams();
    EXPECT_EQ(sm->Count(), 12);
    for (TPlaybackEngine *e : {old1, old2}) {
        ASSERT_TRUE(sm->Contains(e));
        EXPECT_EQ(e->PlaybackState(), TPlaybackState::psPlay);
    }
    Run(Rate);
    sm->DoCleanupStreams();
    EXPECT_EQ(sm->Count(), 10);
    EXPECT_FALSE(sm->Contains(old1));
    EXPECT_FALSE(sm->Contains(old2));
    for (const auto &e : sm->List())
        EXPECT_EQ(e->PlaybackState(), TPlaybackState::psPlay);
}

// The last-played time is stored for other programs and later sessions to read back:
// fixed separators and ASCII digits whatever the user's locale.
// The engine reads the item's id and voice-over fields through the playback; without
// them a voice-over never plays and the engine keeps a stale item id.
TEST_F(Playout, TheEngineSeesThePlayingItemsIdAndVoiceOver)
{
    Add(Track("a.wav", 4, 300));
    TPlaylistItem *item = Pl.GetPlaylistItem(0);
    item->T.VoiceIns = 1500;
    item->T.VoiceInsParams = QStringLiteral("/voice/x.wav");
    TEngineItemInfo info;
    ASSERT_TRUE(Pb->GetItemInfo(*item, info));
    EXPECT_EQ(info.ItemId, item->ItemId);
    EXPECT_EQ(info.VoiceIns, 1500);
    EXPECT_EQ(info.VoiceInsParams, QStringLiteral("/voice/x.wav"));

    item->T.VoiceIns = -1;
    Start();
    Run(Rate / 2);
    TPlaybackEngine *engine = Pb->MainStream();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->ItemId(), item->ItemId);
}

// Preloading looks at the next item's file; a malformed container entry there must resolve
// to nothing instead of throwing out of the engine's message handler.
TEST_F(Playout, ContainerEntriesResolveToTheirFirstFileAndBrokenOnesToNothing)
{
    EXPECT_EQ(Pb->ResolveEntryFile(QStringLiteral("container=%2Fa.wav|%2Fb.wav"), false), QStringLiteral("/a.wav"));
    EXPECT_EQ(Pb->ResolveEntryFile(QStringLiteral("container=%ZZbroken|%2Fx.wav"), true), QString());
    EXPECT_EQ(Pb->ResolveEntryFile(QStringLiteral("container="), true), QString());
}

// A track opening with 1 s of silence: with silence cutting on, the scan gives the cue-in
// and playout starts on the first sound; with it off the silence plays.
TEST_F(Playout, ScannedLeadingSilenceBecomesTheCueIn)
{
    TProfileSettings prof;
    Pb->SetProfileSettings(&prof);
    const QString f = Track(QStringLiteral("lead.wav"), 3, 440);
    ASSERT_TRUE(WriteWav(f, 3 * Rate, 440, Rate));
    Add(f);
    Start();
    Run(Rate / 2);
    ASSERT_NE(Pb->MainStream(), nullptr) << Errors.join(QLatin1Char('|')).toStdString();
    ASSERT_NE(Pb->TrackData(), nullptr);
    EXPECT_TRUE(Pb->TrackData()->Scanned);
    EXPECT_NEAR(Pb->TrackData()->ScanData.start_sec, 1.0, 0.05);
    EXPECT_NEAR(Pb->MainStream()->GetTimeMark(TTimeMarkType::tmCueIn), 1000, 50);
    EXPECT_EQ(SilentWindows(2 * Chunk, Rate / 2), 0); // the second of silence was skipped
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();

    // Silence cutting off, or both points given: the start is not measured.
    TPlaylistItem *item = Pl.GetPlaylistItem(0);
    TTrackData td;
    prof.CutSilence = false;
    Pb->ScanTrackData(f, item, -1, &td);
    EXPECT_TRUE(td.Scanned);
    EXPECT_LE(td.ScanData.start_sec, 0);
    prof.CutSilence = true;
    item->T.CueIn = 200;
    item->T.CueOut = 2500;
    TTrackData given;
    Pb->ScanTrackData(f, item, -1, &given);
    EXPECT_DOUBLE_EQ(given.ScanData.start_sec, 0.2);
    EXPECT_NEAR(given.ScanData.end_sec, 0.5, 0.01);
}

// Which items get mix-point detection, and with which type's threshold.
TEST_F(Playout, MixDetectThresholdFollowsTheItemAndItsFileType)
{
    TPlFileType *music = Types.Items(1);
    music->MixPointDetect = true;
    music->MixPointThreshold = 0.2;
    TPlFileType *jingle = Types.Add(); // 2: mixes at its set point, never detects
    jingle->IsMix = true;
    TPlFileType *detect = Types.Add(); // 3: its own threshold
    detect->IsMix = true;
    detect->MixPointDetect = true;
    detect->MixPointThreshold = 0.1;
    Types.Add(); // 4: no mix, falls back to the default type
    struct Case
    {
        const char *fn;
        int type; // 0: none
        int mixPoint;
        double want;
    } cases[] = {
        {"/m/a.mp3", 1, -1, 0.2},
        {"/m/a.mp3", 0, -1, 0.2},
        {"/m/a.mp3", 2, -1, -1},
        {"/m/a.mp3", 3, -1, 0.1},
        {"/m/a.mp3", 4, -1, 0.2},
        {"/m/a.mp3", 3, 5000, -1},
        {"http://radio.example/a.mp3", 1, -1, -1},
        {"teaser=/m/a.mp3", 1, -1, -1},
        {"pause 5", 1, -1, -1},
        {"/m/clip.mp4", 1, -1, -1},
        {"/m/list.m3u", 1, -1, -1},
        {"tts=hello", 1, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fn) + " type " + std::to_string(c.type));
        TPlaylistItem item;
        item.FN = QString::fromLatin1(c.fn);
        item.T.Filename = item.FN;
        item.T.MixPoint = c.mixPoint;
        EXPECT_DOUBLE_EQ(Pb->GetMixDetectThreshold(&item, item.FN, c.type ? Types.Items(c.type) : nullptr), c.want);
    }
    // Without detection on the default type nothing falls back to it.
    music->MixPointDetect = false;
    TPlaylistItem item;
    item.FN = QStringLiteral("/m/a.mp3");
    EXPECT_EQ(Pb->GetMixDetectThreshold(&item, item.FN, Types.Items(1)), -1);
    EXPECT_EQ(Pb->GetMixDetectThreshold(&item, item.FN, Types.Items(4)), -1);
    EXPECT_EQ(Pb->GetMixDetectThreshold(&item, item.FN, Types.Items(3)), 0.1);
}

TEST_F(Playout, ReplayGainComesFromTheTagsWithThePlayersPreamps)
{
    TPlayerSettings ps;
    ps.ReplayGainPreampRG = 6;
    ps.ReplayGainPreampNoRG = 4;
    Pb->SetPlayerSettings(&ps);
    struct Case
    {
        int kind;
        const char *fn, *track, *album;
        bool found;
        double gain; // 99: left alone
    } cases[] = {
        {0, "/m/a.mp3", "-3 dB", "", false, 99},
        {1, "/m/a.mp3", "-3 dB", "-5 dB", true, 3},
        {1, "/m/a.mp3", "", "-5 dB", true, 1},
        {2, "/m/a.mp3", "-3 dB", "-5 dB", true, 1},
        {2, "/m/a.mp3", "-3 dB", "", true, 3},
        {1, "/m/a.mp3", "", "", false, 0},
        {1, "/m/clip.mp4", "-3 dB", "", false, 99},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fn) + " kind " + std::to_string(c.kind) + " " + c.track + "/" + c.album);
        ps.ReplayGainType = c.kind;
        TPlaylistEntry e;
        e.Filename = QString::fromLatin1(c.fn);
        e.ReplayGain_T = QString::fromLatin1(c.track);
        e.ReplayGain_A = QString::fromLatin1(c.album);
        TTrackData td;
        td.ReplayGain = 99;
        EXPECT_EQ(Pb->GetReplayGain(e, &td), c.found);
        EXPECT_DOUBLE_EQ(td.ReplayGain, c.gain);
    }
}

TEST_F(Playout, AutoAmpParametersReachThePlayingEngine)
{
    Add(Track(QStringLiteral("a.wav"), 3, 440));
    Start();
    Run(Rate / 4);
    TPlaybackEngine *e = Pb->MainStream();
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->AutoAmp(), nullptr);
    TFXParams fx;
    fx.AutoAmpOn = true;
    fx.AutoAmpPreset = {0.8f, 0.01f, 0.2f, 0.5f};
    Pb->UpdateAutoAmp(fx);
    EXPECT_TRUE(e->AutoAmp()->IsAutoAmp());
    EXPECT_FLOAT_EQ(e->AutoAmp()->StateData().target_lev, 0.8f);
    EXPECT_FLOAT_EQ(e->AutoAmp()->StateData().delay, 0.5f);
    fx.AutoAmpOn = false;
    Pb->UpdateAutoAmp(fx);
    EXPECT_FALSE(e->AutoAmp()->IsAutoAmp());
    Run(Rate / 4); // still plays after the stage is gone
    EXPECT_EQ(SilentWindows(int64_t(Out.size()) - Rate / 4, int64_t(Out.size())), 0);
}

TEST(StoredTime, IsFixedWhateverTheLocale)
{
    const QDateTime t(QDate(2024, 3, 7), QTime(9, 5, 3));
    const QLocale saved;
    for (const QLocale &l : {QLocale(QLocale::Finnish, QLocale::Finland), QLocale(QLocale::Arabic, QLocale::Egypt),
                             QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(l);
        SCOPED_TRACE(l.name().toStdString());
        EXPECT_EQ(TPlayback::FormatStoredTime(t).toStdString(), "2024-03-07 09:05:03");
    }
    // The table is only worth something if some locale writes the time differently.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    EXPECT_NE(QLocale().toString(t.time(), QLocale::LongFormat).left(5), QStringLiteral("09:05"));
    QLocale::setDefault(saved);
    TPlaylistEntry e;
    e.LastPlayedHistory = QStringLiteral("2024-03-06 10:00:00\n");
    e.DateLastPlayed = TPlayback::FormatStoredTime(t);
    TPlayback::PushPlayedHistory(e);
    EXPECT_EQ(e.LastPlayedHistory.toStdString(), "2024-03-07 09:05:03\n2024-03-06 10:00:00");
}


// A voice track shorter than the next song's intro waits out the difference, so that it
// ends where the intro ends, and the song starts together with it.
TEST_F(Playout, ShortVoiceTrackIsDelayedOverTheNextSongsIntro)
{
    TPlayerSettings ps;
    ps.DefaultIntro = 10000;
    ps.VTMargin = 0;
    Pb->SetPlayerSettings(&ps);
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("vt")));
    QObject player;
    player.setProperty("VoiceTracksFolder", Dir.filePath(QStringLiteral("vt")));
    vc::SetPlayerSettingsObject(&player);
    Add(Track(QStringLiteral("a.wav"), 4, 440));
    Add(Track(QStringLiteral("vt/link.wav"), 4, 880));
    Add(Track(QStringLiteral("b.wav"), 20, 550));
    TPlaylistItem *vt = Pl.GetPlaylistItem(1);
    vt->T.Duration = 4000;
    vt->InfoLoaded = true;
    std::vector<int32_t> delays;
    Pb->OnPlayerCreated.connect([&](TPlayback *, TPlaybackEngine *e) { delays.push_back(e->StartDelay()); });

    Start();
    Run(Rate / 2);
    if (Pb->EvaluationPending())
        Pb->OnEvalNextTrackTimer();
    EXPECT_EQ(Pb->DelayTrackStart(), 6000) << "worked out while the song before the voice track plays";
    Run(13 * Rate);
    vc::SetPlayerSettingsObject(nullptr);
    ASSERT_EQ(Starts.size(), 3u) << Errors.join(QLatin1Char('|')).toStdString();
    // The song before mixes as usual; the voice track's engine waits 6 s and the song
    // after it starts at once.
    EXPECT_NEAR(double(Starts[1].first), 3.0 * Rate, Chunk);
    ASSERT_EQ(delays.size(), 3u);
    EXPECT_EQ(delays[1], 6000);
    EXPECT_EQ(Pb->DelayTrackStart(), 0);
    EXPECT_LE(Starts[2].first - Starts[1].first, 2 * Chunk);
    // The voice track is heard from 6 s after its start: 880 Hz appears in the mix then, not before.
    EXPECT_LT(ToneAmplitude(880, Starts[1].first + 3 * Rate), 0.04);
    EXPECT_GT(ToneAmplitude(880, Starts[1].first + 6 * Rate + Rate / 5), 0.2);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

namespace {

// The track lists of the player are not part of the playback; this one hands out the
// picks it was given, in order.
class PickList : public TTrackListBase
{
public:
    QMap<QString, QStringList> Picks;
    QStringList Taken;
    QString GetNextTrack(const QString &FN, bool Del, bool) override
    {
        QStringList &l = Picks[FN];
        if (l.isEmpty())
            return {};
        if (Del) {
            Taken << l.first();
            return l.takeFirst();
        }
        return l.first();
    }
    QString PeekNextTrack(const QString &FN) override { return Picks.value(FN).value(0); }
    bool TrackSelected(const QString &FN) override { return !Picks.value(FN).isEmpty(); }
    void InvalidateTL(const QString &) override {}
    QString GetAnyTrack(const QString &FN) override { return PeekNextTrack(FN); }
    void GetNextTrackThrd(uint64_t, const QString &, bool, bool) override {}
    int32_t GetSerialNumber() override { return 0; }
    int32_t GetTLSerialNumber(const QString &) override { return 0; }
};

class TrackListPlayout : public vctest::PlayoutFixture
{
protected:
    TTrackListBase *TrackList() override { return &List; }
    void ConfigurePlayback() override
    {
        Pb->OnAfterPlay.disconnectAll(); // replaces the earlier listener
        Pb->OnAfterPlay.connect([this](TPlayback *, bool) { Starts.push_back({Frames, Pb->CurrentTrack()->T.Filename}); });
    }
    PickList List;
};

} // namespace

// A track-list entry plays the list's pick in its place; one whose list has nothing to
// pick is passed over quietly.
TEST_F(TrackListPlayout, EntriesPlayTheListsPickOrArePassedOver)
{
    const QString a = Track(QStringLiteral("a.wav"), 3, 440), b = Track(QStringLiteral("b.wav"), 3, 550),
                  c = Track(QStringLiteral("c.wav"), 3, 660);
    const QString pool = Dir.filePath(QStringLiteral("pool*01")), empty = Dir.filePath(QStringLiteral("empty*02"));
    List.Picks[pool] = QStringList{b};
    EXPECT_EQ(Pb->ResolveEntryFile(pool, true), b) << "a waiting pick is what gets prepared";
    EXPECT_EQ(Pb->ResolveEntryFile(empty, true), QString()) << "nothing is prepared without a pick";
    EXPECT_TRUE(List.Taken.isEmpty()) << "looking ahead never takes the pick";
    Add(a);
    Add(pool);
    Add(empty);
    Add(c);
    Start();
    // The empty entry comes up at b's mix point (4 s) and hands over through the playback's
    // timer, which runs on wall time.
    Run(4 * Rate + 2 * Chunk);
    vctest::waitUntil([&] { return Starts.size() >= 3; }, 2000);
    Run(Rate);
    ASSERT_EQ(Starts.size(), 3u) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Starts[1].second, b) << "the item names the file really played";
    EXPECT_EQ(Starts[2].second, c);
    EXPECT_EQ(List.Taken, QStringList{b});
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

// The artwork of a starting item: the file type's picture, the event's picture over it,
// and a picture that cannot be read changes nothing.
TEST_F(Playout, ArtworkComesFromTheFileTypeAndTheEventsPictureWins)
{
    const QString typePic = Dir.filePath(QStringLiteral("type.png")), eventPic = Dir.filePath(QStringLiteral("event.png"));
    ASSERT_TRUE(vctest::writeFile(typePic, QByteArray("type picture")));
    ASSERT_TRUE(vctest::writeFile(eventPic, QByteArray("event picture")));
    TPlFileType *music = Types.Items(1);
    music->SetArtwork = true;
    music->SetArtworkFN = typePic;
    Add(Track(QStringLiteral("a.wav"), 2, 440));
    Add(Track(QStringLiteral("b.wav"), 2, 550));
    Add(Track(QStringLiteral("c.wav"), 2, 660));
    Pl.GetPlaylistItem(1)->EventArtworkOverride = true;
    Pl.GetPlaylistItem(1)->EventArtworkOverrideFN = eventPic;
    Pl.GetPlaylistItem(2)->EventArtworkOverride = true;
    Pl.GetPlaylistItem(2)->EventArtworkOverrideFN = Dir.filePath(QStringLiteral("missing.png"));
    QList<QByteArray> shown;
    Pb->OnAfterPlay.disconnectAll(); // replaces the earlier listener
    Pb->OnAfterPlay.connect([&](TPlayback *, bool) {
        Starts.push_back({Frames, Pb->CurrentTrack()->FN});
        shown << (Pb->CurrentArtwork() ? *Pb->CurrentArtwork() : QByteArray("none"));
    });
    Start();
    Run(4 * Rate);
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], QByteArray("type picture"));
    EXPECT_EQ(shown[1], QByteArray("event picture"));
    EXPECT_EQ(shown[2], QByteArray("type picture"));
}

// Engines ask the playback for the ReplayGain of their own files (auto intros).
TEST_F(Playout, EnginesGetTheReplayGainOfTheirOwnFiles)
{
    TPlayerSettings ps;
    ps.ReplayGainType = 1;
    ps.ReplayGainPreampRG = 0;
    ps.ReplayGainPreampNoRG = -4;
    Pb->SetPlayerSettings(&ps);
    TPlaylistEntry e;
    e.Filename = QStringLiteral("/m/no-tags.mp3");
    double v = 99;
    const TPlaybackEngineHost *host = Pb.get();
    EXPECT_FALSE(host->GetReplayGain(e, v));
    EXPECT_EQ(v, 0);
    ps.ReplayGainType = 0;
    EXPECT_FALSE(host->GetReplayGain(e, v));
}

// Five tracks aired, an unplayed row deleted and the delete undone: the aired rows stay
// marked played, the track on air stays current, and playout goes on below it.
TEST_F(Playout, UndoOfADeleteKeepsTheAiredRowsPlayedAndPlayoutBelowThem)
{
    for (int i = 0; i < 8; ++i)
        Add(Track(QStringLiteral("u%1.wav").arg(i), 2, 440 + 20 * i));
    Start();
    while (Starts.size() < 5 && Frames < 20 * Rate)
        Run(Chunk, false);
    ASSERT_EQ(Starts.size(), 5u) << Errors.join(QLatin1Char('|')).toStdString();
    Run(Rate / 5, false);
    const QString onAir = Pl.CurrentTrack()->FN;
    const TDateTime started = Pl.CurrentTrack()->StartTime;
    ASSERT_GT(started, 0);
    Pl.AddUndo();
    Pl.DelTrack(6);
    Pl.Undo();
    ASSERT_EQ(Pl.Count(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Pl.GetPlaylistItem(i)->Played, i < 5) << i;
    ASSERT_NE(Pl.CurrentTrack(), nullptr);
    EXPECT_EQ(Pl.CurrentTrack()->FN, onAir);
    EXPECT_EQ(Pl.GetCurrentTrackIndex(), 4);
    EXPECT_EQ(Pl.CurrentTrack()->StartTime, started);
    Pb->EvaluateNextTrack(0);
    ASSERT_NE(Pb->NextTrack(), nullptr);
    EXPECT_EQ(Pb->NextTrack(), Pl.GetPlaylistItem(5));
    Run(2 * Rate, false);
    ASSERT_GE(Starts.size(), 6u);
    EXPECT_EQ(Starts[5].second, Pl.GetPlaylistItem(5)->FN);
}
