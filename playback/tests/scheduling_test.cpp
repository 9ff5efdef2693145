// The rules a playlist applies while a playback plays from it: the file-type skip rules
// of the next-item search, the clean-up of scheduled items, expiry resets, the cached
// check for unplayed scheduled items, hour markers, and the removal of played items when
// the playlist works as a queue.
#include "core/settingbases.h"
#include "core/settingscollections.h"
#include "core/utils.h"
#include "playback/playback.h"
#include "playback/scheduling.h"
#include "playback/tests/playout_fixture.h"
#include "playback/tests/testsettings.h"
#include "testsupport/testutil.h"

#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A non-zero AEvent makes the item a scheduled one of that event, and items with the same number
// belong together. The playlist keeps the item; callers use the pointer but do not delete it.
TPlaylistItem *AddItem(TPlaylist &APl, const QString &AFN, int32_t AEvent = 0)
{
    TPlaylistAddParams p;
    p.EventId = AEvent;
    p.Scheduled = AEvent != 0;
    return APl.AddTrack(AFN, p);
}

// Folders are dropped, so expected lists stay short; a comment item, which has no folder, comes
// back whole.
QStringList Names(const TPlaylist &APl)
{
    QStringList r;
    for (int i = 0; i < APl.Count(); ++i)
        r << QFileInfo(APl.GetPlaylistItem(i)->FN).fileName();
    return r;
}

// The playback's debug log, switched on for one test and read back as lines.
class TDebugLogCapture
{
public:
    // The switch is static and covers all playbacks, so lines must be told apart by the playback's
    // name.
    TDebugLogCapture() { TPlayback::EnableDebugLog(FDir.path()); }
    // Runs before FDir is destroyed, so the log file is closed by the time its folder is removed.
    ~TDebugLogCapture() { TPlayback::DisableDebugLog(); }
    // Closes the log (writing what is queued) and returns its lines so far.
    QStringList Lines()
    {
        TPlayback::DisableDebugLog();
        const QStringList r = QString::fromUtf8(vctest::readFile(FDir.filePath(QStringLiteral("playbackdebug.log"))))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Opening the log again has to add to the file: tests call Count several times and expect
        // earlier lines to be counted still.
        TPlayback::EnableDebugLog(FDir.path());
        return r;
    }
    // How many lines end with "{AName} AText".
    int Count(const QString &AName, const QString &AText)
    {
        // Matching the end of the line ignores whatever stands before the name. It also keeps
        // "Hour marker update" apart from "Hour marker update called too many times".
        const QString tail = QStringLiteral("{%1} %2").arg(AName, AText);
        int n = 0;
        for (const QString &l : Lines())
            n += l.endsWith(tail) ? 1 : 0;
        return n;
    }

private:
    QTemporaryDir FDir;
};

// A playlist played (not sounding: no mixer) by a playback.
class SchedulingTest : public ::testing::Test
{
protected:
    SchedulingTest()
    {
        Pb.SetCurrentPlaylist(&Pl);
        // The play queue asks for the existing playlists through this callback; here it learns of
        // Pl alone.
        Pb.PlaybackQueue().OnGetPlaylistList = [this](TPlaylistList &L) { L << &Pl; };
        // Counts change notices. Adding items raises them too, so tests set Changes back to 0
        // before the step they measure.
        Pl.OnPlaylistChange.connect([this] { ++Changes; });
    }

    TPlaylist Pl; // outlives the playback, which detaches from it
    TPlayback Pb{0, nullptr, [] { return QDateTime::currentDateTime(); }};
    int Changes = 0;
};

} // namespace

// ---- clean-up of scheduled items ------------------------------------------------------------

namespace {
struct TClearAllCase
{
    const char *Name;
    int Current; // index of the playing item
    // Counted only when the playing item itself is removed. With item 3 playing, two scheduled
    // items above it go, yet 0 is expected.
    int32_t DeletedBeforePlaying;
    bool PlayingDeleted;
    // Each removed item at or above the started index lowers it by one: 5 loses items 0, 2 and 5
    // and becomes 2, 3 becomes 1, 7 becomes 4, and 0 becomes -1.
    int32_t LastStartedAfter;
};
} // namespace

TEST(SchedulingClear, AllRemovesEveryScheduledItemAndReportsThePlayingOne)
{
    // Items 0, 2 and 5 of eight are scheduled.
    const TClearAllCase cases[] = {
        {"playing item scheduled: two removed above it", 5, 2, true, 2},
        {"playing item scheduled at the top", 0, 0, true, -1},
        {"playing item unscheduled: nothing reported", 3, 0, false, 1},
        {"playing item below all scheduled ones", 7, 0, false, 4},
    };
    for (const TClearAllCase &c : cases) {
        TPlaylist pl;
        TPlayback pb(0, nullptr, [] { return QDateTime::currentDateTime(); });
        for (int i = 0; i < 8; ++i)
            AddItem(pl, QStringLiteral("/music/t%1.mp3").arg(i), i == 0 || i == 2 || i == 5 ? 40 + i : 0);
        pb.SetCurrentPlaylist(&pl);
        pl.SetCurrentTrack(pl.GetPlaylistItem(c.Current));
        // Nothing is really started here, so the started index is set by hand to match the current
        // item.
        pb.SetLastStartedIndex(c.Current);
        int changes = 0;
        pl.OnPlaylistChange.connect([&] { ++changes; });

        const TScheduleDelRes r = vc::ClearScheduledTracks(&pl, &pb, TPlaylistScheduledTrackType::stAll);

        EXPECT_EQ(r.DeletedBeforePlaying, c.DeletedBeforePlaying) << c.Name;
        EXPECT_EQ(r.PlayingDeleted, c.PlayingDeleted) << c.Name;
        EXPECT_EQ(Names(pl), QStringList({"t1.mp3", "t3.mp3", "t4.mp3", "t6.mp3", "t7.mp3"})) << c.Name;
        // Removing the playing item leaves the playlist without a current track; otherwise the
        // current track stays set.
        EXPECT_EQ(pl.CurrentTrack() == nullptr, c.PlayingDeleted) << c.Name;
        // The started index follows its item up the list.
        EXPECT_EQ(pb.LastStartedIndex(), c.LastStartedAfter) << c.Name;
        // Three removals are announced by a single notice.
        EXPECT_EQ(changes, 1) << c.Name;
    }
}

// An event goes as a whole or not at all. Event 1 stays because a3 is playing, event 3 because c2
// is unplayed. Event 2 goes, since its comment cannot be played and does not hold it back, and so
// does event 4. The unscheduled u stays although it was played.
TEST_F(SchedulingTest, ClearPlayedRemovesOnlyEventsWhoseItemsAreAllDone)
{
    TPlaylistItem *a1 = AddItem(Pl, QStringLiteral("/music/a1.mp3"), 1);
    TPlaylistItem *a2 = AddItem(Pl, QStringLiteral("/music/a2.mp3"), 1);
    TPlaylistItem *a3 = AddItem(Pl, QStringLiteral("/music/a3.mp3"), 1); // playing
    TPlaylistItem *b1 = AddItem(Pl, QStringLiteral("/music/b1.mp3"), 2);
    AddItem(Pl, QStringLiteral("Read the weather.comment"), 2);
    TPlaylistItem *c1 = AddItem(Pl, QStringLiteral("/music/c1.mp3"), 3);
    AddItem(Pl, QStringLiteral("/music/c2.mp3"), 3); // not played yet
    TPlaylistItem *d1 = AddItem(Pl, QStringLiteral("/music/d1.mp3"), 4);
    TPlaylistItem *d2 = AddItem(Pl, QStringLiteral("/music/d2.mp3"), 4);
    TPlaylistItem *u = AddItem(Pl, QStringLiteral("/music/u.mp3")); // not scheduled
    for (TPlaylistItem *it : {a1, a2, a3, b1, c1, d1, u})
        it->Played = true;
    // An item passed over by the next-item search counts as done, so d2 does not keep event 4 in
    // the list.
    d2->ItemFlags |= ifSkippedOnNext;
    Pl.SetCurrentTrack(a3);
    Changes = 0;

    const TScheduleDelRes r = vc::ClearScheduledTracks(&Pl, &Pb, TPlaylistScheduledTrackType::stPlayed);

    EXPECT_EQ(Names(Pl), QStringList({"a1.mp3", "a2.mp3", "a3.mp3", "c1.mp3", "c2.mp3", "u.mp3"}));
    EXPECT_EQ(Pl.CurrentTrack(), a3);
    // Event 2 lay below the playing item and event 4 too, and a3 itself stays, so there is nothing
    // to report.
    EXPECT_EQ(r.DeletedBeforePlaying, 0);
    EXPECT_FALSE(r.PlayingDeleted);
    EXPECT_EQ(Changes, 1);

    // Nothing left to remove: no change notice.
    vc::ClearScheduledTracks(&Pl, &Pb, TPlaylistScheduledTrackType::stPlayed);
    EXPECT_EQ(Pl.Count(), 6);
    EXPECT_EQ(Changes, 1);
}

// ---- the cached check for scheduled items ---------------------------------------------------

TEST_F(SchedulingTest, CheckFillsTheFlagsAndSeesEveryChange)
{
    EXPECT_FALSE(vc::CheckHasUnplayedScheduledTracks(&Pl));
    TPlaylistItem *e = AddItem(Pl, QStringLiteral("/music/e.mp3"));
    // Setting Expires or Played directly raises no change notice. The addition of x below is what
    // makes the check read these fields.
    e->Expires = 45000.5;
    TPlaylistItem *played = AddItem(Pl, QStringLiteral("/music/p.mp3"), 7);
    played->Played = true;
    AddItem(Pl, QStringLiteral("/music/x.mp3")); // a change after the field edits
    EXPECT_FALSE(vc::CheckHasUnplayedScheduledTracks(&Pl));
    // HasScheduledTracks covers only items still to be played; HasAnyScheduledTracks also counts
    // the played one.
    EXPECT_FALSE(Pl.ScheduleCheckData().HasScheduledTracks);
    EXPECT_TRUE(Pl.ScheduleCheckData().HasAnyScheduledTracks);
    EXPECT_TRUE(Pl.ScheduleCheckData().HasExpirationTracks);

    // Changes follow each other faster than the millisecond stamp of a change moves on;
    // every one of them must be seen.
    for (int round = 0; round < 200; ++round) {
        // Each round changes the list twice and the answer must flip both times. A cache that
        // compared only millisecond stamps would miss changes made within one millisecond.
        AddItem(Pl, QStringLiteral("/music/s.mp3"), 8);
        ASSERT_TRUE(vc::CheckHasUnplayedScheduledTracks(&Pl)) << "round " << round;
        Pl.DelTrack(Pl.Count() - 1);
        ASSERT_FALSE(vc::CheckHasUnplayedScheduledTracks(&Pl)) << "round " << round;
    }

    // Between changes the answer comes from the cache: an item marked played without a
    // change notice is seen only with the next change.
    TPlaylistItem *s = AddItem(Pl, QStringLiteral("/music/s.mp3"), 8);
    // The next check must run in a later millisecond than the last change, so that its answer can
    // be kept and used for the check after it.
    ASSERT_TRUE(vctest::waitUntil([&] { return GetTickCountMS() > Pl.LastChanged(); }, 1000));
    EXPECT_TRUE(vc::CheckHasUnplayedScheduledTracks(&Pl));
    s->Played = true;
    // Still true, though s was the only unplayed scheduled item and is now marked played: the kept
    // answer is used until the list changes.
    EXPECT_TRUE(vc::CheckHasUnplayedScheduledTracks(&Pl));
    AddItem(Pl, QStringLiteral("/music/y.mp3"));
    EXPECT_FALSE(vc::CheckHasUnplayedScheduledTracks(&Pl));
}

// ---- expiry reset ----------------------------------------------------------------------------

namespace {
struct TExpiresCase
{
    const char *Name;
    int Current;       // -1 none
    // Where the reset begins; -1 takes the playing item instead.
    int Start;
    QList<double> After;
};
} // namespace

// The reset clears neighbouring items as long as they carry the expiry of the first one. From
// index 1 it clears 1 and 2, stops at Y in index 3, and so leaves index 4, although that has the
// same X again.
TEST(SchedulingExpires, ResetClearsTheRunOfOneExpiryFromTheStart)
{
    constexpr double X = 45000.75, Y = 45000.8;
    const QList<double> before = {0, X, X, Y, X};
    const TExpiresCase cases[] = {
        {"run from the given item", -1, 1, {0, 0, 0, Y, X}},
        {"-1 is the playing item", 1, -1, {0, 0, 0, Y, X}},
        {"run of one", -1, 3, {0, X, X, 0, X}},
        {"item without expiry: nothing", -1, 0, before},
        {"-1 without a playing item: nothing", -1, -1, before},
        {"outside the list: nothing", -1, 9, before},
    };
    for (const TExpiresCase &c : cases) {
        TPlaylist pl;
        for (double e : before)
            AddItem(pl, QStringLiteral("/music/t.mp3"))->Expires = e;
        if (c.Current >= 0)
            pl.SetCurrentTrack(pl.GetPlaylistItem(c.Current));
        int changes = 0;
        pl.OnPlaylistChange.connect([&] { ++changes; });
        vc::ResetSchedulerExpires(&pl, c.Start);
        QList<double> after;
        for (int i = 0; i < pl.Count(); ++i)
            after << pl.GetPlaylistItem(i)->Expires;
        EXPECT_EQ(after, c.After) << c.Name;
        // The reset changes items without raising a change notice, so listeners do not learn of it
        // from this call.
        EXPECT_EQ(changes, 0) << c.Name;
    }
}

// ---- skip rules ------------------------------------------------------------------------------

namespace {

// File types by folder: 2 Music, 3 Jingle (not after Music or the default type),
// 4 Promo (not after a scheduled item), 5 Liner (not before News or the default type),
// 6 News. Index 1 is the default type of everything else.
class SchedulingSkip : public SchedulingTest
{
protected:
    void SetUp() override
    {
        // An unnamed entry fills index 0, so that "Default" lands on index 1, the place of the
        // default type.
        Types.Add();
        Types.Add()->Name = QStringLiteral("Default");
        AddType(QStringLiteral("Music"), QStringLiteral("/music"));
        TPlFileType *jingle = AddType(QStringLiteral("Jingle"), QStringLiteral("/jingles"));
        jingle->SkipAfterFileTypes = true;
        // The list is matched without regard to case, so "MUSIC" finds the type Music. "Default"
        // is listed too, but has no effect: a jingle after an item of the default type is not
        // skipped.
        jingle->SkipFTList = QStringList{QStringLiteral("MUSIC"), QStringLiteral("Default")};
        AddType(QStringLiteral("Promo"), QStringLiteral("/promos"))->SkipAfterScheduled = true;
        TPlFileType *liner = AddType(QStringLiteral("Liner"), QStringLiteral("/liners"));
        liner->SkipBeforeFileTypes = true;
        // Here as well the default type does not match: a liner before /other/x.mp3 is played.
        liner->SkipBeforeFTList = QStringList{QStringLiteral("News"), QStringLiteral("Default")};
        AddType(QStringLiteral("News"), QStringLiteral("/news"));
        // The types are given both to the settings and to the playback, so the two agree on every
        // index.
        Settings.Types = &Types;
        Pb.SetFileTypes(&Types);
    }
    TPlFileType *AddType(const QString &AName, const QString &AFolder)
    {
        TPlFileType *t = Types.Add();
        t->Name = AName;
        t->FileTypeFolders = AFolder;
        return t;
    }

    TFileTypesArray Types;
    TTestSettings Settings;
};

struct TSkipCase
{
    const char *Name;
    const char *Playing;
    bool PlayingScheduled;
    const char *Candidate;
    bool CandidateScheduled;
    const char *Following; // nullptr: the candidate is the last item
    bool RepeatTrack;
    // Also gives the expected result: a case with a log text must be skipped, one without must
    // not.
    const char *Log;       // the rule's log line, nullptr: not skipped
};

} // namespace

// The jingle rule looks at the type of the playing item, the liner rule at the item after the
// candidate, and the promo rule at whether the playing item is scheduled. Repeat track switches
// off both type rules. A promo that is scheduled itself is exempt from its rule, and a liner at
// the end has no following item to match.
TEST_F(SchedulingSkip, RulesByFileTypeOfThePlayingAndTheFollowingItem)
{
    const TSkipCase cases[] = {
        {"jingle after music", "/music/a.mp3", false, "/jingles/j.mp3", false, nullptr, false, "(after FT)"},
        {"jingle after music, repeat track", "/music/a.mp3", false, "/jingles/j.mp3", false, nullptr, true, nullptr},
        {"jingle after the default type", "/other/a.mp3", false, "/jingles/j.mp3", false, nullptr, false, nullptr},
        {"jingle after news", "/news/n.mp3", false, "/jingles/j.mp3", false, nullptr, false, nullptr},
        {"promo after a scheduled item", "/music/a.mp3", true, "/promos/p.mp3", false, nullptr, false, "(scheduled)"},
        {"scheduled promo after a scheduled item", "/music/a.mp3", true, "/promos/p.mp3", true, nullptr, false,
         nullptr},
        {"promo after an unscheduled item", "/music/a.mp3", false, "/promos/p.mp3", false, nullptr, false, nullptr},
        {"liner before news", "/music/a.mp3", false, "/liners/l.mp3", false, "/news/n.mp3", false, "(before FT)"},
        {"liner before news, repeat track", "/music/a.mp3", false, "/liners/l.mp3", false, "/news/n.mp3", true,
         nullptr},
        {"liner before the default type", "/music/a.mp3", false, "/liners/l.mp3", false, "/other/x.mp3", false,
         nullptr},
        {"liner as the last item", "/music/a.mp3", false, "/liners/l.mp3", false, nullptr, false, nullptr},
        {"music after music", "/music/a.mp3", false, "/music/b.mp3", false, "/news/n.mp3", false, nullptr},
    };
    TDebugLogCapture log;
    for (const TSkipCase &c : cases) {
        TPlaylist pl;
        // The playing item is index 0, the candidate 1 and the following one, if any, 2; the
        // candidate's index is what ItemIsSkipped gets below.
        TPlaylistItem *playing = AddItem(pl, QString::fromUtf8(c.Playing), c.PlayingScheduled ? 5 : 0);
        AddItem(pl, QString::fromUtf8(c.Candidate), c.CandidateScheduled ? 5 : 0);
        if (c.Following)
            AddItem(pl, QString::fromUtf8(c.Following));
        Pb.SetCurrentPlaylist(&pl);
        pl.SetCurrentTrack(playing);
        Pb.Options().SetRepeatTrack(c.RepeatTrack);
        // The name is written into each log line. A different name for each case lets one log
        // serve all of them without mixing their counts.
        Pb.Name = QString::fromUtf8(c.Name);

        EXPECT_EQ(vc::ItemIsSkipped(&pl, &Pb, 1), c.Log != nullptr) << c.Name;
        // The playback goes back to the fixture's list before pl is destroyed at the end of this
        // round.
        Pb.SetCurrentPlaylist(&Pl);
        Pb.Options().SetRepeatTrack(false);
        // The rule that applied must have logged exactly one line and the other two none, so a
        // skip for the wrong reason fails as well.
        for (const char *rule : {"(after FT)", "(scheduled)", "(before FT)"}) {
            const bool expected = c.Log && QByteArray(c.Log) == rule;
            EXPECT_EQ(log.Count(Pb.Name, QStringLiteral("ItemIsSkipped = 1 ") + QString::fromUtf8(rule)), expected ? 1 : 0)
                << c.Name << " " << rule;
        }
    }

    // Without a playing item nothing is skipped.
    TPlaylist idle;
    AddItem(idle, QStringLiteral("/music/a.mp3"));
    AddItem(idle, QStringLiteral("/jingles/j.mp3"));
    Pb.SetCurrentPlaylist(&idle);
    EXPECT_FALSE(vc::ItemIsSkipped(&idle, &Pb, 1));
    // A null playback is accepted and also means that nothing is skipped.
    EXPECT_FALSE(vc::ItemIsSkipped(&idle, nullptr, 1));
    Pb.SetCurrentPlaylist(&Pl);
}

// The list is music 0, comment 1, jingle 2, music 3. From the playing item 0 the search passes the
// comment, which is not playable, then the jingle, which its rule skips, and stops at 3. The
// skipped jingle is marked on the way.
TEST_F(SchedulingSkip, OnlyTheSearchOnwardFromThePlayingItemPassesOverASkippedJingle)
{
    TPlaylistItem *a = AddItem(Pl, QStringLiteral("/music/a.mp3"));
    AddItem(Pl, QStringLiteral("Station ID next.comment"));
    TPlaylistItem *jingle = AddItem(Pl, QStringLiteral("/jingles/j.mp3"));
    AddItem(Pl, QStringLiteral("/music/b.mp3"));
    Pl.SetCurrentTrack(a);

    // A value the search does not return, so a result that was never written would show.
    int last = -7;
    EXPECT_EQ(vc::FindNextPlayable(&Pl, &Pb, 0, 1, last), 3);
    EXPECT_EQ(last, 3);
    EXPECT_TRUE(jingle->ItemFlags.testFlag(ifSkippedOnNext));
    // The search does not wrap round: after the last item it gives -1.
    EXPECT_EQ(vc::GetNextPlayableIndex(&Pl, &Pb, 3, 1), -1);

    // From any other place, or backwards, the jingle is the next playable item, and it
    // loses its mark when found.
    EXPECT_EQ(vc::FindNextPlayable(&Pl, &Pb, 1, 1, last), 2);
    EXPECT_EQ(last, 2);
    EXPECT_FALSE(jingle->ItemFlags.testFlag(ifSkippedOnNext));
    EXPECT_EQ(vc::GetNextPlayableIndex(&Pl, &Pb, 3, -1), 2);
    // The search starts beside the given index, so -1 going forward reaches item 0.
    EXPECT_EQ(vc::GetNextPlayableIndex(&Pl, &Pb, -1, 1), 0);
    // Without a playback no skip rule applies, and the jingle is found even from the playing item.
    EXPECT_EQ(vc::GetNextPlayableIndex(&Pl, nullptr, 0, 1), 2);

    // Another list with the same items, whose own current item is not the one playing:
    // its search never applies the rules.
    TPlaylist other;
    TPlaylistItem *oa = AddItem(other, QStringLiteral("/music/a.mp3"));
    AddItem(other, QStringLiteral("/jingles/j.mp3"));
    other.SetCurrentTrack(oa);
    EXPECT_EQ(vc::GetNextPlayableIndex(&other, &Pb, 0, 1), 1);
}

// ---- hour markers ----------------------------------------------------------------------------

namespace {

// A start time as a fraction of a day with no date part: 11:02 is 39720 of 86400 seconds, about
// 0.4597.
TDateTime At(int AHour, int AMinute)
{
    return QTime(AHour, AMinute).msecsSinceStartOfDay() / 86400000.0;
}

// The list as text: "hh:mm" for a timed item, "-" for an untimed one, "[H]" for a marker.
QString Layout(const TPlaylist &APl)
{
    QStringList parts;
    for (int i = 0; i < APl.Count(); ++i) {
        const TPlaylistItem *it = APl.GetPlaylistItem(i);
        // Markers are told by their kind before the start time is looked at; their User field
        // holds the hour, 0 to 23.
        if (it->Kind == TPlaylistItemKind::ikHourMarker)
            parts << QStringLiteral("[%1]").arg(it->User);
        else if (it->StartTime == -1.0)
            parts << QStringLiteral("-");
        else
            parts << vc::FromTDateTime(it->StartTime).time().toString(QStringLiteral("HH:mm"));
    }
    return parts.join(u' ');
}

// Markers named in a fixed locale (British short times, "10:00") from the playback's
// player settings, with the rate limit on a clock of the test's own.
class HourMarker : public SchedulingTest
{
protected:
    void SetUp() override
    {
        // The default locale belongs to the whole process, so it is kept here and put back in
        // TearDown.
        FOldLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Player.StrHourMarker = QStringLiteral("Stunde");
        Pb.SetPlayerSettings(&Player);
        Pb.Name = QStringLiteral("HM");
        // The rate limit reads this clock instead of the real one, so the speed of the test run
        // has no influence on which updates are refused.
        Pl.HourMarkerTickCount = [this] { return Tick; };
    }
    void TearDown() override
    {
        // Player is destroyed before the base class's playback, which therefore must let go of it
        // first.
        Pb.SetPlayerSettings(nullptr);
        QLocale::setDefault(FOldLocale);
    }
    void AddTimed(TPlaylist &APl, const QList<QTime> &ATimes)
    {
        for (const QTime &t : ATimes)
            AddItem(APl, QStringLiteral("/music/t.mp3"))->StartTime =
                t.isValid() ? t.msecsSinceStartOfDay() / 86400000.0 : -1.0;
    }

    TPlayerSettings Player;
    int64_t Tick = 1000000;

private:
    QLocale FOldLocale;
};

struct TMarkerCase
{
    const char *Name;
    QList<QTime> Times; // an invalid time: an item without a start time
    const char *Expected;
};

} // namespace

// A marker stands before the first item of an hour that differs from the hour of the timed item
// before it: 10:03 follows 09:58 and gets [10], while 10:10 follows 10:03 and gets none. An update
// rebuilds only when the markers present do not fit the times.
TEST_F(HourMarker, OneBeforeTheFirstItemOfEachNewHourKeptWhileInPlace)
{
    AddTimed(Pl, {QTime(9, 50), QTime(9, 58), QTime(10, 3), QTime(10, 10), QTime(11, 0)});
    TDebugLogCapture log;
    Changes = 0;
    Pl.SetHourMarkers(true);

    ASSERT_EQ(Layout(Pl), QStringLiteral("09:50 09:58 [10] 10:03 10:10 [11] 11:00"));
    EXPECT_EQ(Changes, 1);
    // The pointers are kept to show below that the same marker items survive an update that finds
    // them in place.
    const TPlaylistItem *m10 = Pl.GetPlaylistItem(2), *m11 = Pl.GetPlaylistItem(5);
    EXPECT_EQ(m10->FN, QStringLiteral("Stunde 10:00.hourmarker"));
    EXPECT_EQ(m10->T.Filename, m10->FN);
    EXPECT_EQ(m10->TrackTitle, QStringLiteral("Stunde 10:00"));
    EXPECT_FALSE(m10->Playable());
    EXPECT_EQ(m11->FN, QStringLiteral("Stunde 11:00.hourmarker"));
    EXPECT_EQ(m11->User, 11);

    // In place: a second update changes nothing.
    Tick += 1000;
    Pl.UpdateHourMarkers();
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Pl.GetPlaylistItem(2), m10);
    EXPECT_EQ(Pl.GetPlaylistItem(5), m11);
    // Only the rebuild is logged; the update that found the markers in place wrote nothing.
    EXPECT_EQ(log.Count(Pb.Name, QStringLiteral("Hour marker update")), 1);

    // Moved start times: the markers follow.
    Pl.GetPlaylistItem(4)->StartTime = At(11, 2);
    Tick += 1000;
    Pl.UpdateHourMarkers();
    EXPECT_EQ(Layout(Pl), QStringLiteral("09:50 09:58 [10] 10:03 [11] 11:02 11:00"));
    EXPECT_EQ(Changes, 2);

    // Off removes them all.
    Pl.SetHourMarkers(false);
    EXPECT_EQ(Layout(Pl), QStringLiteral("09:50 09:58 10:03 11:02 11:00"));
    EXPECT_EQ(Changes, 3);
    // With markers off an update leaves the list alone and raises no notice.
    Pl.UpdateHourMarkers();
    EXPECT_EQ(Changes, 3);
}

// A marker needs an earlier timed item to compare with, so the first timed item gets none. Untimed
// items between two timed ones do not break the comparison. A lower hour gets a marker only after
// an item in hour 23, as in 23:55 to 00:05, not from 10:10 to 09:50. Skipped hours get no markers
// of their own: 08:59 to 12:00 gives [12] alone.
TEST_F(HourMarker, LayoutsAndTheTurnOfTheDay)
{
    // A default QTime is invalid, which AddTimed turns into an item without a start time.
    const QTime none;
    const TMarkerCase cases[] = {
        {"midnight", {QTime(23, 55), QTime(0, 5)}, "23:55 [0] 00:05"},
        {"through the night", {QTime(22, 50), QTime(23, 10), QTime(0, 10), QTime(1, 10)},
         "22:50 [23] 23:10 [0] 00:10 [1] 01:10"},
        {"the first timed item gets none", {none, QTime(10, 10), QTime(10, 40)}, "- 10:10 10:40"},
        {"untimed items are passed", {none, QTime(9, 59), none, QTime(10, 1)}, "- 09:59 - [10] 10:01"},
        {"an earlier hour before 23 gets none", {QTime(10, 10), QTime(9, 50), QTime(11, 5)},
         "10:10 09:50 [11] 11:05"},
        {"several hours skipped", {QTime(8, 59), QTime(12, 0)}, "08:59 [12] 12:00"},
        {"no timed item", {none, none}, "- -"},
    };
    for (const TMarkerCase &c : cases) {
        TPlaylist pl;
        pl.HourMarkerTickCount = [this] { return Tick; };
        AddTimed(pl, c.Times);
        int changes = 0;
        pl.OnPlaylistChange.connect([&] { ++changes; });
        pl.SetHourMarkers(true);
        EXPECT_EQ(Layout(pl), QString::fromUtf8(c.Expected)) << c.Name;
        const int afterFirst = changes;
        // A notice is raised only if a marker was really put in; a list that needs none stays
        // unannounced.
        EXPECT_EQ(afterFirst, Layout(pl).contains(u'[') ? 1 : 0) << c.Name;
        // What a rebuild makes counts as in place.
        pl.UpdateHourMarkers();
        EXPECT_EQ(changes, afterFirst) << c.Name;
    }
    AddTimed(Pl, {QTime(23, 55), QTime(0, 5)});
    Pl.SetHourMarkers(true);
    ASSERT_EQ(Pl.Count(), 3);
    // The text is the full time in the set locale, so hour 0 reads "00:00" although the marker's
    // User value is 0.
    EXPECT_EQ(Pl.GetPlaylistItem(1)->FN, QStringLiteral("Stunde 00:00.hourmarker"));
}

TEST_F(HourMarker, MarkersWhoseItemsLostTheirStartTimesAreRebuilt)
{
    AddTimed(Pl, {QTime(9, 50), QTime(10, 3), QTime(10, 10)});
    Pl.SetHourMarkers(true);
    ASSERT_EQ(Layout(Pl), QStringLiteral("09:50 [10] 10:03 10:10"));
    // A marker with nothing timed around it is left over: the next update drops it.
    for (int i = 0; i < Pl.Count(); ++i)
        Pl.GetPlaylistItem(i)->StartTime = -1.0;
    Tick += 1000;
    Pl.UpdateHourMarkers();
    EXPECT_EQ(Layout(Pl), QStringLiteral("- - -"));
    // A marker in the wrong place is replaced.
    Pl.GetPlaylistItem(0)->StartTime = At(10, 50);
    Pl.GetPlaylistItem(1)->StartTime = At(11, 5);
    Tick += 1000;
    Pl.UpdateHourMarkers();
    EXPECT_EQ(Layout(Pl), QStringLiteral("10:50 [11] 11:05 -"));
}

// While the skip is set, switching markers on is remembered but builds nothing, and a direct
// update does nothing either. Ending the skip runs the update by itself, without another call.
TEST_F(HourMarker, SkippedWhileTheUserDragsAndRebuiltAfter)
{
    AddTimed(Pl, {QTime(9, 50), QTime(10, 3)});
    Pl.SetSkipUpdateHourMarkers(true);
    Pl.SetHourMarkers(true);
    EXPECT_EQ(Layout(Pl), QStringLiteral("09:50 10:03"));
    Pl.UpdateHourMarkers();
    EXPECT_EQ(Layout(Pl), QStringLiteral("09:50 10:03"));
    Pl.SetSkipUpdateHourMarkers(false);
    EXPECT_EQ(Layout(Pl), QStringLiteral("09:50 [10] 10:03"));
}

// All updates count towards the limit, also those that find the markers in place. Four are allowed
// in one window: the first and fourth rebuild, the second and third change nothing, and the fifth
// is refused, so the item at 12:01 stays without its marker.
TEST_F(HourMarker, FifthRebuildWithinAWindowIsRefusedAndLogged)
{
    TDebugLogCapture log;
    AddTimed(Pl, {QTime(9, 50), QTime(10, 3)});
    Pl.SetHourMarkers(true);   // 1: rebuilt
    Pl.UpdateHourMarkers();    // 2 and 3: in place
    Pl.UpdateHourMarkers();
    AddTimed(Pl, {QTime(11, 1)});
    Pl.UpdateHourMarkers();    // 4: still allowed
    ASSERT_EQ(Layout(Pl), QStringLiteral("09:50 [10] 10:03 [11] 11:01"));
    AddTimed(Pl, {QTime(12, 1)});
    Changes = 0;
    Pl.UpdateHourMarkers();    // 5: refused
    EXPECT_EQ(Layout(Pl), QStringLiteral("09:50 [10] 10:03 [11] 11:01 12:01"));
    EXPECT_EQ(Changes, 0);
    // The window began at tick 1000000 and lasts 250 ms: at 1000249 the update is still refused,
    // one tick later it is allowed. Refused calls do not make the window longer.
    Tick += 249;
    Pl.UpdateHourMarkers();    // still the same window
    EXPECT_EQ(Layout(Pl), QStringLiteral("09:50 [10] 10:03 [11] 11:01 12:01"));
    // Both refusals are logged, while the two rebuilds are the only lines with the plain text.
    EXPECT_EQ(log.Count(Pb.Name, QStringLiteral("Hour marker update called too many times")), 2);
    EXPECT_EQ(log.Count(Pb.Name, QStringLiteral("Hour marker update")), 2);

    Tick += 1; // a new window
    Pl.UpdateHourMarkers();
    EXPECT_EQ(Layout(Pl), QStringLiteral("09:50 [10] 10:03 [11] 11:01 [12] 12:01"));
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(log.Count(Pb.Name, QStringLiteral("Hour marker update")), 3);
}

// No playback is attached to this list, so the marker word comes from a default TPlayerSettings.
TEST(HourMarkerWord, DefaultTextWithoutPlayerSettings)
{
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    TPlaylist pl;
    // Minutes counted from 09:00: 50 gives 09:50 and 70 gives 10:10, so one marker for 10:00 comes
    // between them.
    for (int m : {50, 70})
        AddItem(pl, QStringLiteral("/music/t.mp3"))->StartTime = (9 * 60 + m) / 1440.0;
    pl.SetHourMarkers(true);
    // The locale is put back before the first ASSERT, which could leave the test early.
    QLocale::setDefault(old);
    ASSERT_EQ(pl.Count(), 3);
    EXPECT_EQ(pl.GetPlaylistItem(1)->FN, TPlayerSettings().StrHourMarker + QStringLiteral(" 10:00.hourmarker"));
}

// ---- played items in queue mode ----------------------------------------------------------------

namespace {

using SchedulingQueue = vctest::PlayoutFixture;

// One list of a, Second, c and d. Item a is played, then c is started, and Expected is what the
// list holds after that.
struct TQueueCase
{
    const char *Name;
    const char *Second;  // the item between the played one and the one starting
    bool SecondSkipped;  // marked ifSkippedOnNext
    bool Shuffle;
    bool QueuePlayed;    // the played item waits in the play queue (behind another)
    bool QueueMode;
    QStringList Expected;
};

} // namespace

// In queue mode the start of c removes the played a and, between the two, what was passed over: a
// comment or an item marked as skipped. An unplayed track there stays. With shuffle the items
// between were not passed in order, so only a goes. A played item still waiting in the play queue
// stays, but the comment after it is removed all the same.
TEST_F(SchedulingQueue, StartingAnItemRemovesThePlayedOneAndWhatWasPassedOver)
{
    const TQueueCase cases[] = {
        {"comment passed over goes too", "note.comment", false, false, false, true, {"c.wav", "d.wav"}},
        {"skipped item goes too", "b.wav", true, false, false, true, {"c.wav", "d.wav"}},
        {"an unplayed track stays", "b.wav", false, false, false, true, {"b.wav", "c.wav", "d.wav"}},
        {"shuffle: only the played item", "note.comment", false, true, false, true,
         {"note.comment", "c.wav", "d.wav"}},
        {"a queued played item stays", "note.comment", false, false, true, true, {"a.wav", "c.wav", "d.wav"}},
        {"not in queue mode: nothing", "note.comment", false, false, false, false,
         {"a.wav", "note.comment", "c.wav", "d.wav"}},
    };
    for (const TQueueCase &c : cases) {
        // The playback and list are shared by the cases, so each round stops play, empties the
        // list and queue and switches both modes off before it adds items.
        Pb->Stop(0);
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        Pb->PlaybackQueue().Clear();
        Pb->Options().SetShuffle(false);
        Pl.SetQueueMode(false);
        const QString second = QString::fromUtf8(c.Second);
        Add(Track(QStringLiteral("a.wav"), 1, 440));
        Add(second.endsWith(QStringLiteral(".comment")) ? second : Track(second, 1, 550));
        Add(Track(QStringLiteral("c.wav"), 1, 660));
        Add(Track(QStringLiteral("d.wav"), 1, 770));
        Start();
        // The timer's handler is called by hand, so the test need not wait for it; the next line
        // makes sure that a is marked played, as its removal depends on that.
        Pb->OnEvalNextTrackTimer();
        ASSERT_TRUE(Pl.GetPlaylistItem(0)->Played) << c.Name;
        // Queue mode and shuffle are set only now, so they act on the start of c and not on the
        // first start above.
        Pl.SetQueueMode(c.QueueMode);
        Pb->Options().SetShuffle(c.Shuffle);
        if (c.SecondSkipped)
            Pl.GetPlaylistItem(1)->ItemFlags |= ifSkippedOnNext;
        if (c.QueuePlayed) {
            Pb->PlaybackQueue().Add(&Pl, Pl.GetPlaylistItem(3));
            Pb->PlaybackQueue().Add(&Pl, Pl.GetPlaylistItem(0));
        }

        // Taken before the start, because the removal moves the indexes; the item itself must
        // remain the same one.
        TPlaylistItem *third = Pl.GetPlaylistItem(2);
        Pl.SetCurrentTrack(third);
        Pb->Play(-1, true);

        EXPECT_EQ(Names(Pl), c.Expected) << c.Name;
        EXPECT_EQ(Pl.CurrentTrack(), third) << c.Name;
        EXPECT_EQ(Pb->LastStarted().OriginalItem, third) << c.Name;
        EXPECT_TRUE(Errors.isEmpty()) << c.Name << ": " << Errors.join(QLatin1Char('|')).toStdString();
    }
}

// Each step leaves one condition of RemovePlayedTrack unmet and expects false: no playback, repeat
// list on, the played item being the current one, and the item not marked played. With all of them
// met the last call removes a and returns true; b is an unplayed track and stays.
TEST_F(SchedulingQueue, NothingIsRemovedWithoutAPlayedItemOrWithRepeatList)
{
    Add(Track(QStringLiteral("a.wav"), 1, 440));
    Add(Track(QStringLiteral("b.wav"), 1, 550));
    Add(Track(QStringLiteral("c.wav"), 1, 660));
    Pl.SetQueueMode(true);
    Start();
    Pb->OnEvalNextTrackTimer();
    EXPECT_FALSE(vc::RemovePlayedTrack(&Pl, nullptr));
    Pb->Options().SetRepeatList(true);
    // Makes c the current item, so that repeat list is the only thing left to prevent the removal.
    Pl.SetCurrentTrack(Pl.GetPlaylistItem(2));
    EXPECT_FALSE(vc::RemovePlayedTrack(&Pl, Pb.get()));
    Pb->Options().SetRepeatList(false);
    // The played item is the one starting again: it stays.
    Pl.SetCurrentTrack(Pl.GetPlaylistItem(0));
    EXPECT_FALSE(vc::RemovePlayedTrack(&Pl, Pb.get()));
    // An item not marked played stays.
    Pl.GetPlaylistItem(0)->Played = false;
    Pl.SetCurrentTrack(Pl.GetPlaylistItem(2));
    EXPECT_FALSE(vc::RemovePlayedTrack(&Pl, Pb.get()));
    Pl.GetPlaylistItem(0)->Played = true;
    EXPECT_TRUE(vc::RemovePlayedTrack(&Pl, Pb.get()));
    EXPECT_EQ(Names(Pl), QStringList({"b.wav", "c.wav"}));
}

// When the last record names no item, the removal falls back to the one before it. The start of c
// therefore still removes a, while b between them is an unplayed track and stays.
TEST_F(SchedulingQueue, AfterAStartWithoutAnItemThePreviousRecordNamesThePlayedOne)
{
    Add(Track(QStringLiteral("a.wav"), 1, 440));
    Add(Track(QStringLiteral("b.wav"), 1, 550));
    Add(Track(QStringLiteral("c.wav"), 1, 660));
    Add(Track(QStringLiteral("d.wav"), 1, 770));
    Start();
    Pb->OnEvalNextTrackTimer();
    // A start with no item leaves the last record empty; the one before it names a.
    Pl.SetCurrentTrack(nullptr);
    Pb->Play(-1, true);
    ASSERT_EQ(Pb->LastStarted().Item, nullptr);
    ASSERT_EQ(Pb->PrevTrack2().OriginalItem, Pl.GetPlaylistItem(0));
    // Queue mode comes on only after the start without an item, so a is still in the list when c
    // starts.
    Pl.SetQueueMode(true);
    Pl.SetCurrentTrack(Pl.GetPlaylistItem(2));
    Pb->Play(-1, true);
    EXPECT_EQ(Names(Pl), QStringList({"b.wav", "c.wav", "d.wav"}));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}
