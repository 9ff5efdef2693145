// Expected start times of the coming items and the scheduled durations they are built
// from: overlaps with the next item, voice tracks, time stretch, items that do not play.
#include "audio/engine_select.h"
#include "core/settingscollections.h"
#include "playback/container_engine.h"
#include "playback/containers.h"
#include "playback/filetypes.h"
#include "playback/playback.h"
#include "playback/tests/playout_fixture.h"
#include "playback/tests/testsettings.h"
#include "testsupport/testutil.h"

#include <QTime>

#include <gtest/gtest.h>

namespace {

using vctest::Chunk;
using vctest::Rate;

class StartTimes : public vctest::PlayoutFixture
{
protected:
    float MixSeconds() const override { return 2.0f; }
    void ConfigurePlayback() override
    {
        Pb->SetPlayerSettings(&Player);
        Pb->SetProfileSettings(&Profile);
        At(QTime(10, 0));
    }
    // The station clock (the fixture's clock runs from midnight with the pulled audio).
    void At(QTime t) { Frames = int64_t(QTime(0, 0).secsTo(t)) * Rate; }
    // A track whose information is loaded, without a file behind it.
    TPlaylistItem *Song(int ms, const QString &name, TPlaylist *pl = nullptr)
    {
        TPlaylistItem *it = (pl ? pl : &Pl)->AddTrack(QStringLiteral("/m/%1.mp3").arg(name), TPlaylistAddParams());
        it->T.Duration = ms;
        it->InfoLoaded = true;
        return it;
    }
    static double Sec(const TPlaylistItem *it) { return it->StartTime < 0 ? -1 : it->StartTime * 86400; }
    double Sec(int i) const { return Sec(Pl.GetPlaylistItem(i)); }
    // Seconds between the start times of items i and i + 1.
    double Gap(int i) const { return Sec(i + 1) - Sec(i); }

    TPlayerSettings Player;
    TProfileSettings Profile;
};

constexpr double Eps = 1e-4;

} // namespace

TEST_F(StartTimes, CountStartTimeForLimitsTheItemsAfterTheFirst)
{
    Player.CountStartTimeFor = 3;
    for (int i = 0; i < 20; ++i)
        Song(100000, QStringLiteral("s%1").arg(i));
    Pl.GetPlaylistItem(12)->StartTime = 0.7;
    Pl.GetPlaylistItem(12)->KeepStartTime = true;
    Pl.GetPlaylistItem(15)->StartTime = 0.9;
    Pb->SetCurrentPlaylist(&Pl);
    Pl.SetCurrentTrack(Pl.GetPlaylistItem(5));
    Pb->UpdateStartTime(nullptr, -1, true);
    EXPECT_NEAR(Sec(5), 36000, Eps);
    EXPECT_TRUE(Pl.GetPlaylistItem(5)->KeepStartTime);
    for (int i = 6; i <= 8; ++i) {
        EXPECT_NEAR(Sec(i), 36000 + (i - 5) * 98.02, Eps) << i;
        EXPECT_FALSE(Pl.GetPlaylistItem(i)->KeepStartTime) << i;
    }
    for (int i : {0, 4, 9, 15, 19})
        EXPECT_EQ(Pl.GetPlaylistItem(i)->StartTime, -1.0) << i;
    EXPECT_EQ(Pl.GetPlaylistItem(12)->StartTime, 0.7); // a kept time survives

    // Near the end the window stops at the last item.
    Pl.SetCurrentTrack(Pl.GetPlaylistItem(18));
    Pb->UpdateStartTime(nullptr, -1, true);
    EXPECT_NEAR(Sec(19), Sec(18) + 98.02, Eps);
    EXPECT_EQ(Pl.GetPlaylistItem(6)->StartTime, -1.0);
}

// A 180 s song before a 60 s song, the first's overlap with the second in every form.
TEST_F(StartTimes, OverlapWithTheNextItem)
{
    const struct
    {
        const char *name;
        bool typeMixes;
        int mixOverride, mixPoint, cueOutOverride;
        bool noCrossfadeShort;
        int shortSec;
        int nextMixStart, nextCueInOverride, nextEntryCueIn;
        double gap;
    } cases[] = {
        {"file type mix", true, -1, -1, -1, false, 45, -1, -1, -1, 178.02},
        {"type without mix", false, -1, -1, -1, false, 45, -1, -1, -1, 180.02},
        {"item mix", true, 5000, -1, -1, false, 45, -1, -1, -1, 175.02},
        {"item mix beats mix point", true, 5000, 3000, -1, false, 45, -1, -1, -1, 175.02},
        {"entry mix point", true, -1, 3000, -1, false, 45, -1, -1, -1, 177.02},
        {"mix point before the cue-out", true, -1, 12000, 170000, false, 45, -1, -1, -1, 168.02},
        // A mix point behind the cue-out is never reached: the song ends, nothing overlaps.
        {"mix point behind the cue-out", true, -1, 3000, 170000, false, 45, -1, -1, -1, 170.02},
        {"item mix behind the cue-out", true, 3000, -1, 170000, false, 45, -1, -1, -1, 170.02},
        {"short track is not crossfaded", true, -1, -1, -1, true, 200, -1, -1, -1, 180.02},
        {"long enough to crossfade", true, -1, -1, -1, true, 120, -1, -1, -1, 178.02},
        {"next mix start", true, -1, -1, -1, false, 45, 4000, -1, -1, 174.02},
        {"next mix start after its cue-in", true, -1, -1, -1, false, 45, 4000, -1, 1000, 175.02},
        {"next cue-in override hides the mix start", true, -1, -1, -1, false, 45, 4000, 1000, -1, 178.02},
        {"next cue-in override with an entry cue-in", true, -1, -1, -1, false, 45, 4000, 1000, 500, 175.02},
        {"next mix start before its cue-in", true, -1, -1, -1, false, 45, 1000, -1, 2000, 178.02},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        Types[1]->IsMix = c.typeMixes;
        Profile.DoNotCrossfadeShortTracks = c.noCrossfadeShort;
        Profile.ShortTrackDuration = c.shortSec;
        TPlaylistItem *a = Song(180000, QStringLiteral("a"));
        a->Mix = c.mixOverride;
        a->T.MixPoint = c.mixPoint;
        a->CueOut = c.cueOutOverride;
        TPlaylistItem *b = Song(60000, QStringLiteral("b"));
        b->T.MixStart = c.nextMixStart;
        b->CueIn = c.nextCueInOverride;
        b->T.CueIn = c.nextEntryCueIn;
        Pb->UpdateStartTime(&Pl, 0, true);
        EXPECT_NEAR(Sec(0), 36000, Eps);
        EXPECT_NEAR(Gap(0), c.gap, Eps);
        EXPECT_EQ(Pb->GetItemDuration(&Pl, 0), qRound((c.gap - 0.02) * 1000));
    }
}

// A song before a voice track: the voice track overlaps the song's end by what it runs
// beyond the intro of the song after it, limited by the song's outro.
TEST_F(StartTimes, VoiceTrackOverlapIsLimitedByTheOutro)
{
    TTestSettings settings;
    settings.Types = &Types;
    TPlFileType *vt = Types.Add();
    vt->Id = QStringLiteral("vtrack");
    vt->VoiceTrack = true;
    const struct
    {
        const char *name;
        int outro;
        bool ignoreOutro;
        int defaultOutro;
        int nextIntro;
        double gap;
    } cases[] = {
        {"overlap within the outro", 8000, false, 0, 4000, 174.02},
        {"overlap cut to the outro", 5000, false, 0, 4000, 175.02},
        {"no outro: the mix", -1, false, 0, 4000, 178.02},
        {"a default outro is not the entry's", -1, false, 5000, 4000, 178.02},
        {"outro ignored", 5000, true, 0, 4000, 174.02},
        {"intro longer than the voice track: the mix", 8000, false, 0, 12000, 178.02},
        {"no intro after it", 12000, false, 0, -1, 170.02},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        Player.VTIgnoreOutro = c.ignoreOutro;
        Player.DefaultOutro = c.defaultOutro;
        TPlaylistItem *a = Song(180000, QStringLiteral("a"));
        a->T.Outro = c.outro;
        TPlaylistItem *v = Song(10000, QStringLiteral("v"));
        v->T.Identifier = QStringLiteral("VTRACK-1");
        Pl.AddTrack(QStringLiteral("note.comment"), TPlaylistAddParams()); // not playable: looked past
        TPlaylistItem *b = Song(60000, QStringLiteral("b"));
        b->T.Intro = c.nextIntro;
        ASSERT_TRUE(IsVoiceTrackItem(v->FN, v));
        ASSERT_FALSE(IsVoiceTrackItem(a->FN, a));
        Pb->UpdateStartTime(&Pl, 0, true);
        EXPECT_NEAR(Gap(0), c.gap, Eps);
        EXPECT_NEAR(Gap(1), 10.02, Eps); // the voice track's type does not mix
    }
}

TEST_F(StartTimes, TimeStretchShortensTheItemsOwnDurationOnly)
{
    for (int i = 0; i < 4; ++i)
        Song(100000, QStringLiteral("s%1").arg(i));
    Pl.GetPlaylistItem(1)->TimeStretchPercent = 10;
    Pl.GetPlaylistItem(2)->TimeStretchPercent = -5;
    Pb->UpdateStartTime(&Pl, 0, true);
    EXPECT_NEAR(Gap(0), 98.02, Eps);
    EXPECT_NEAR(Gap(1), 98 * 0.9 + 0.02, Eps);
    EXPECT_NEAR(Gap(2), 98 * 1.05 + 0.02, Eps);
    // The first item's own stretch counts too.
    Pl.GetPlaylistItem(0)->TimeStretchPercent = 10;
    Pb->UpdateStartTime(&Pl, 0, true);
    EXPECT_NEAR(Gap(0), 98 * 0.9 + 0.02, Eps);
    // The scheduled duration is the unstretched one.
    EXPECT_EQ(Pb->GetItemDuration(&Pl, 1), 98000);
}

// Comments, retired items and items without information add the gap alone and still
// get a start time.
TEST_F(StartTimes, ItemsThatDoNotPlayAddOnlyTheGap)
{
    Song(100000, QStringLiteral("a"));
    Pl.AddTrack(QStringLiteral("Talk about the weather.comment"), TPlaylistAddParams());
    Song(100000, QStringLiteral("retired"))->Kind = TPlaylistItemKind::ikSkipTrack;
    Pl.AddTrack(QStringLiteral("/m/unknown.mp3"), TPlaylistAddParams()); // not loaded yet
    Song(100000, QStringLiteral("b"));
    ASSERT_FALSE(Pl.GetPlaylistItem(1)->Playable());
    ASSERT_FALSE(Pl.GetPlaylistItem(2)->Playable());
    Pb->UpdateStartTime(&Pl, 0, true);
    EXPECT_NEAR(Gap(0), 98.02, Eps);
    for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(Gap(i), 0.02, Eps) << i;
}

TEST_F(StartTimes, ShuffleLeavesTheCurrentPlaylistsStartTimesAlone)
{
    for (int i = 0; i < 3; ++i)
        Song(100000, QStringLiteral("s%1").arg(i));
    Pl.GetPlaylistItem(1)->StartTime = 0.5;
    Pb->SetCurrentPlaylist(&Pl);
    Pl.SetCurrentTrack(Pl.GetPlaylistItem(0));
    Pb->Options().SetShuffle(true);
    int updates = 0;
    Pl.OnPlaylistUpdated.connect([&] { ++updates; });
    Pb->UpdateStartTime(nullptr, -1, true);
    Pb->UpdateStartTime(&Pl, 0, true);
    EXPECT_EQ(Pl.GetPlaylistItem(0)->StartTime, -1.0);
    EXPECT_EQ(Pl.GetPlaylistItem(1)->StartTime, 0.5);
    EXPECT_EQ(updates, 0);

    // Another playlist is in order whatever the playing one does.
    TPlaylist other;
    Song(100000, QStringLiteral("o1"), &other);
    Song(100000, QStringLiteral("o2"), &other);
    Pb->UpdateStartTime(&other, 0, true);
    EXPECT_NEAR(Sec(other.GetPlaylistItem(1)) - Sec(other.GetPlaylistItem(0)), 98.02, Eps);

    // Without a current item the order is known again.
    Pl.SetCurrentTrack(nullptr);
    Pb->UpdateStartTime(&Pl, 0, true);
    EXPECT_NEAR(Gap(0), 98.02, Eps);
}

TEST_F(StartTimes, UserStartTimeIsTheBaseOfAnItemThatIsNotPlaying)
{
    for (int i = 0; i < 3; ++i)
        Song(100000, QStringLiteral("s%1").arg(i));
    const double t1430 = 14.5 / 24;
    for (double temp : {t1430, 45413 + t1430}) { // a time of day, or a whole date and time
        Pl.GetPlaylistItem(0)->TempStartTime = temp;
        Pb->UpdateStartTime(&Pl, 0, true);
        EXPECT_NEAR(Sec(0), 52200, Eps);
        EXPECT_NEAR(Sec(1), 52200 + 98.02, Eps);
    }
    // The current item starts now whatever was entered for it.
    Pb->SetCurrentPlaylist(&Pl);
    Pl.SetCurrentTrack(Pl.GetPlaylistItem(0));
    Pb->UpdateStartTime(nullptr, -1, true);
    EXPECT_NEAR(Sec(0), 36000, Eps);
    EXPECT_NEAR(Sec(1), 36000 + 98.02, Eps);
}

// While the current item plays, the times count from the moment it started; a start time
// the user fixes further down is taken as it is.
TEST_F(StartTimes, PlayingItemCountsFromItsStartAndFixedTimesStayPut)
{
    Types[1]->Mix = 1;
    const QStringList files{Track(QStringLiteral("a.wav"), 4, 440), Track(QStringLiteral("b.wav"), 4, 550),
                            Track(QStringLiteral("c.wav"), 4, 660)};
    for (const QString &f : files) {
        Add(f);
        Pl.GetPlaylistItem(Pl.Count() - 1)->T.Duration = 100000; // as scheduled, not as generated
        Pl.GetPlaylistItem(Pl.Count() - 1)->InfoLoaded = true;
    }
    Pl.GetPlaylistItem(0)->T.Duration = 4000;
    Start();
    Run(Rate);
    ASSERT_EQ(Pb->PlaybackState(), TPlaybackState::psPlay) << Errors.join(u'|').toStdString();
    const double pos = Pb->PlaybackPos() / 1000.0;
    EXPECT_NEAR(pos, 1.0, 0.05);
    Pb->UpdateStartTime(nullptr, -1, false);
    EXPECT_NEAR(Sec(1), 36000 + 1 - pos + 3.02, 1e-3);

    Pl.GetPlaylistItem(1)->TempStartTime = 14.5 / 24;
    Pb->UpdateStartTime(&Pl, 1, true);
    EXPECT_NEAR(Sec(1), 52200, Eps);
    EXPECT_NEAR(Sec(2), 52200 + 99.02, Eps);
}

TEST_F(StartTimes, ContainerHasNoScheduledDurationButPlaysForItsStreamsLength)
{
    RegisterContainerEngine();
    Pb->SetOnGetStreamType([](const QString &f, TPlaybackEngineClass &c) { SelectPlaybackEngine(f, c); });
    Types[1]->Mix = 0.1f;
    const QString a = Track(QStringLiteral("a.wav"), 2, 400), b = Track(QStringLiteral("b.wav"), 2, 800),
                  c = Track(QStringLiteral("c.wav"), 1, 600);
    Add(MakeContainerText({a, b}));
    Add(c);
    EXPECT_EQ(Pb->GetItemDuration(&Pl, 0), -1);
    Start();
    auto *engine = dynamic_cast<TPlaybackEngineContainer *>(Pb->MainStream());
    ASSERT_NE(engine, nullptr) << Errors.join(u'|').toStdString();
    EXPECT_EQ(Pb->GetItemDuration(&Pl, 0), -1);
    for (int i = 0; i < engine->InnerPlaylist()->Count(); ++i) {
        TPlaylistItem *it = engine->InnerPlaylist()->GetPlaylistItem(i);
        it->T.Duration = 2000;
        it->InfoLoaded = true;
    }
    engine->TracksInfoLoaded();
    ASSERT_GT(engine->GetPlaybackLen(), 0);
    Pb->UpdateStartTime(nullptr, -1, false);
    EXPECT_NEAR(Sec(1), 36000 + (engine->GetPlaybackLen() - Pb->PlaybackPos()) / 1000.0 + 0.02, 1e-3);
}

TEST_F(StartTimes, ScheduledDurationOfOneItem)
{
    TPlaylistItem *a = Song(180000, QStringLiteral("a"));
    TPlaylistItem *n = Pl.AddTrack(QStringLiteral("/m/new.mp3"), TPlaylistAddParams());
    Pl.AddTrack(QStringLiteral("x.comment"), TPlaylistAddParams());
    Pl.AddTrack(QStringLiteral("container=%2Fm%2Fa.mp3|%2Fm%2Fb.mp3"), TPlaylistAddParams());
    Song(60000, QStringLiteral("last"));
    EXPECT_EQ(Pb->GetItemDuration(&Pl, 0), 178000);
    EXPECT_EQ(Pb->GetItemDuration(&Pl, 1), 0); // not loaded: nothing known, never negative
    EXPECT_EQ(Pb->GetItemDuration(&Pl, 2), 0);
    EXPECT_EQ(Pb->GetItemDuration(&Pl, 3), -1);
    EXPECT_EQ(Pb->GetItemDuration(&Pl, 4), 60000); // nothing after it to overlap
    a->TimeStretchPercent = 10;
    EXPECT_EQ(Pb->GetItemDuration(&Pl, 0), 178000);
    n->InfoLoaded = true;
    n->T.Duration = 1000; // shorter than the mix
    EXPECT_EQ(Pb->GetItemDuration(&Pl, 1), 0);
    EXPECT_THROW(Pb->GetItemDuration(&Pl, 5), EArgumentOutOfRangeException);
    EXPECT_THROW(Pb->GetItemDuration(&Pl, -1), EArgumentOutOfRangeException);
}

TEST_F(StartTimes, ResetSparesKeptTimesUnlessAllAreReset)
{
    for (int i = 0; i < 3; ++i)
        Song(100000, QStringLiteral("s%1").arg(i));
    Pb->SetCurrentPlaylist(&Pl);
    Pl.GetPlaylistItem(0)->StartTime = 0.4;
    Pl.GetPlaylistItem(0)->KeepStartTime = true;
    Pl.GetPlaylistItem(1)->StartTime = 0.5;
    int updates = 0;
    Pl.OnPlaylistUpdated.connect([&] { ++updates; });
    Pb->ResetStartTime(nullptr, false); // the current playlist
    EXPECT_EQ(Pl.GetPlaylistItem(0)->StartTime, 0.4);
    EXPECT_EQ(Pl.GetPlaylistItem(1)->StartTime, -1.0);
    EXPECT_EQ(updates, 1);
    Pb->ResetStartTime(&Pl, true);
    EXPECT_EQ(Pl.GetPlaylistItem(0)->StartTime, -1.0);
    EXPECT_EQ(updates, 2);
}

// The view is told once the times are in; calls that cannot compute change nothing.
TEST_F(StartTimes, ViewIsRefreshedAfterTheTimesAreSetAndBadCallsChangeNothing)
{
    for (int i = 0; i < 3; ++i)
        Song(100000, QStringLiteral("s%1").arg(i));
    double seen = -1;
    Pl.OnPlaylistUpdated.connect([&] { seen = Sec(2); });
    Pb->UpdateStartTime(&Pl, 0, true);
    EXPECT_NEAR(seen, 36000 + 2 * 98.02, Eps);

    Pl.GetPlaylistItem(1)->StartTime = 0.5;
    int updates = 0;
    Pl.OnPlaylistUpdated.disconnectAll(); // replaces the earlier listener
    Pl.OnPlaylistUpdated.connect([&] { ++updates; });
    Pb->UpdateStartTime(&Pl, 3, true);
    Pb->UpdateStartTime(&Pl, -2, true);
    Pb->UpdateStartTime(&Pl, -1, true); // no current item
    Pb->UpdateStartTime(nullptr, -1, true); // no current playlist
    TPlaylist empty;
    Pb->UpdateStartTime(&empty, 0, true);
    EXPECT_EQ(Pl.GetPlaylistItem(1)->StartTime, 0.5);
    EXPECT_EQ(updates, 0);
}

// Times past midnight go on above one day.
TEST_F(StartTimes, TimesPastMidnightContinueAboveOneDay)
{
    At(QTime(23, 59));
    Song(180000, QStringLiteral("a"));
    Song(60000, QStringLiteral("b"));
    Pb->UpdateStartTime(&Pl, 0, true);
    EXPECT_NEAR(Sec(1), 86340 + 178.02, Eps);
    EXPECT_GT(Pl.GetPlaylistItem(1)->StartTime, 1.0);
}

// The hour markers follow the new times: the first item of a new hour gets one before it.
TEST_F(StartTimes, HourMarkersFollowTheNewTimes)
{
    At(QTime(10, 58));
    Pl.SetHourMarkers(true);
    for (int i = 0; i < 3; ++i)
        Song(100000, QStringLiteral("s%1").arg(i));
    Pb->UpdateStartTime(&Pl, 0, true);
    ASSERT_EQ(Pl.Count(), 4);
    EXPECT_EQ(Pl.GetPlaylistItem(2)->Kind, TPlaylistItemKind::ikHourMarker);
    EXPECT_EQ(Pl.GetPlaylistItem(2)->User, 11);
    EXPECT_EQ(Pl.GetPlaylistItem(3)->FN, QStringLiteral("/m/s2.mp3"));
}
