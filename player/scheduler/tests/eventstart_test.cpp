/*
 * Starts events against the fixture's playlist and checks where their items land, whether playback
 * starts and with which fade, which commands run and what is logged. A parameterized table covers
 * the insert position; the single tests cover the queue, playlist files, multi-line actions,
 * overlays, refusals and events that come from other programs. In these tests StartEvent returns 1
 * when items went into the playlist and 0 when none did, so 1 is no item count.
 */
#include "player/scheduler/tests/eventstart_fixture.h"
#include "core/formatting.h"
#include "player/scheduler/vc_scheduletiming.h"

using namespace vc;
using namespace vc::schedtest;

namespace {

// One row: a playlist in the letters of Fill, the state of playback, the event's options, and the
// index and start expected from them.
struct TInsertCase
{
    const char *Name;
    const char *Shape;
    int Current;  // -1: none
    bool Playing; // played from Current
    // Applied to the event once it is in the list and just before it starts; an empty function
    // leaves the defaults of TSchedule.
    std::function<void(TSchedule &)> Options;
    int ExpectedIndex;
    int ExpectedStart; // -1: no start of playback
};

// Indexes count from 0 and are those after the insertion. In "TTSST" with item 1 playing, items 2
// and 3 are waiting scheduled ones: by default the event goes behind them to 4, without Enqueue it
// goes to 2, and with DelPrev they make way and it also lands at 2. In "VTT" with the voice track
// playing, index 1 would part it from its track, so the event goes to 2.
const TInsertCase InsertCases[] = {
    {"after the playing song", "TTTT", 1, true, [](TSchedule &) {}, 2, -1},
    {"at once with Imm", "TTTT", 1, true, [](TSchedule &e) { e.Imm = true; }, 2, 2},
    {"behind waiting scheduled items with Enqueue", "TTSST", 1, true, [](TSchedule &) {}, 4, -1},
    {"right after the song without Enqueue", "TTSST", 1, true, [](TSchedule &e) { e.Enqueue = false; }, 2, -1},
    {"replacing waiting scheduled items with DelPrev", "TTSST", 1, true, [](TSchedule &e) { e.DelPrev = true; }, 2, -1},
    {"into a cleared playlist", "TTT", 0, false, [](TSchedule &e) { e.ClearMainPlaylist = true; }, 0, 0},
    {"at the end", "TTTT", 1, true, [](TSchedule &e) { e.AddToPlaylistEnd = true; }, 4, -1},
    {"not between a voice track and its item", "VTT", 0, true, [](TSchedule &e) { e.Enqueue = false; }, 2, -1},
    {"stopped without a current track", "TTT", -1, false, [](TSchedule &) {}, 0, 0},
    {"stopped after the current track", "TTT", 1, false, [](TSchedule &e) { e.Enqueue = false; }, 2, 2},
    {"behind unplayable items with Enqueue", "TTCT", 1, true, [](TSchedule &) {}, 3, -1},
};

// A suite of its own, so that the table runs only with the position test and the other tests keep
// the plain fixture.
class InsertPositionTest : public EventStartTest, public ::testing::WithParamInterface<TInsertCase>
{
};

} // namespace

TEST_P(InsertPositionTest, PositionAndStart)
{
    const TInsertCase &c = GetParam();
    Fill(c.Shape);
    // PlayAt sets the current track and plays it; a stopped case only marks the track as current,
    // and -1 leaves the playlist without one.
    if (c.Playing)
        PlayAt(c.Current);
    else if (c.Current >= 0)
        Pl.SetCurrentTrack(Pl.GetPlaylistItem(c.Current));
    const QString ev = Track("event.wav", 3, 900);
    TSchedule *e = AddEvent(ev);
    e->TaskName = "News";
    c.Options(*e);
    EXPECT_EQ(StartEvent(0, false), 1);
    EXPECT_EQ(IndexOf(ev), c.ExpectedIndex);
    const TPlaylistItem *it = Pl.GetPlaylistItem(IndexOf(ev));
    EXPECT_TRUE(it->Scheduled);
    EXPECT_EQ(it->EventName, "News");
    if (c.ExpectedStart < 0) {
        EXPECT_TRUE(Started.empty());
    } else {
        ASSERT_EQ(Started.size(), 1u);
        EXPECT_EQ(Started[0].first, c.ExpectedStart);
        // The fade is the profile's NextTrackFadeOut, which the fixture sets to 700.
        EXPECT_EQ(Started[0].second, 700);
    }
    EXPECT_TRUE(Log.Lines.contains("5 Starting event \"News\""));
    EXPECT_TRUE(Log.Lines.contains("5 Schedule: [News] event.wav (" + ev + ")"));
    EXPECT_EQ(LastEventName(), "News");
    EXPECT_TRUE(e->StartFlag);
    // A started event no longer counts down; its remaining time goes to the value for never.
    EXPECT_EQ(e->IntTimeToStart, NeverTimeToStart);
}

// Test names in gtest may hold only letters, digits and underscores, so the row names, which
// contain spaces, pass through CaseName first.
INSTANTIATE_TEST_SUITE_P(Cases, InsertPositionTest, ::testing::ValuesIn(InsertCases),
                         [](const auto &info) { return playouttest::CaseName(info); });

// Item 1 is both scheduled and on air, so DelPrev meets the very item being played. The new item
// must then be reachable in two ways: through the queue, and as the last started index.
TEST_F(EventStartTest, DelPrevOfThePlayingItemQueuesTheNewItems)
{
    Fill("TST");
    PlayAt(1);
    const QString ev = Track("event.wav", 3, 900);
    TSchedule *e = AddEvent(ev);
    e->DelPrev = true;
    EXPECT_EQ(StartEvent(0, false), 1);
    ASSERT_GE(IndexOf(ev), 0);
    EXPECT_TRUE(Queued(ev));
    EXPECT_EQ(Pb->LastStartedIndex(), IndexOf(ev));
}

TEST_F(EventStartTest, ActivePlayQueueGetsTheItems)
{
    Fill("TTTT");
    PlayAt(1);
    // An entry in the queue before the event starts is what makes it active. The event still takes
    // index 2, behind the playing item 1, and is queued as well, so the count goes from 1 to 2.
    Pb->PlaybackQueue().Add(&Pl, Pl.GetPlaylistItem(3));
    const QString ev = Track("event.wav", 3, 900);
    AddEvent(ev);
    EXPECT_EQ(StartEvent(0, false), 1);
    EXPECT_EQ(IndexOf(ev), 2);
    EXPECT_TRUE(Queued(ev));
    EXPECT_EQ(Pb->PlaybackQueue().Count(), 2);
}

TEST_F(EventStartTest, PlaylistFileIsInsertedAndLogged)
{
    Fill("TT");
    PlayAt(0);
    const QString a = Track("a.wav", 2, 500), b = Track("b.wav", 2, 600);
    const QString m3u = Dir.filePath("block.m3u8");
    QFile f(m3u);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#EXTM3U\r\n" + a + "\r\n" + b + "\r\n").toUtf8());
    // Closing flushes the text to disk, so the event reads the complete playlist.
    f.close();
    TSchedule *e = AddEvent(m3u);
    e->DoNotMarkAsScheduled = true;
    EXPECT_EQ(StartEvent(0, false), 1);
    EXPECT_EQ(IndexOf(a), 1);
    EXPECT_EQ(IndexOf(b), 2);
    EXPECT_FALSE(Pl.GetPlaylistItem(1)->Scheduled);
    // Items from one start share an event id, which ties both tracks to the same event even though
    // neither is marked as scheduled.
    EXPECT_EQ(Pl.GetPlaylistItem(1)->EventId, Pl.GetPlaylistItem(2)->EventId);
    EXPECT_TRUE(Log.Lines.contains("5 Inserted 2 tracks from block.m3u8")) << Log.Lines.join("\n").toStdString();
    // Without a task name the event goes by its file name less the extension.
    EXPECT_EQ(LastEventName(), "block");
}

// Tracks and commands in one action keep their order by going through a playlist file, where a
// command line becomes an item ending in ".command". With item 0 playing, the three lines take
// indexes 1 to 3, so the track is at 2. No command runs at the start itself.
TEST_F(EventStartTest, MultiLineActionsMakeTheTemporaryPlaylist)
{
    Fill("TT");
    PlayAt(0);
    const QString a = Track("a.wav", 2, 500);
    AddEvent("next 0\r\n" + a + "\r\ngenerate Morning");
    EXPECT_EQ(StartEvent(0, false), 1);
    QFile f(GetTempEventPlaylistFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "next 0.command\r\n" + a + "\r\ngenerate Morning.command\r\n");
    EXPECT_EQ(IndexOf(a), 2);
    EXPECT_EQ(Pl.GetPlaylistItem(1)->FN, "next 0.command");
    EXPECT_TRUE(Commands.isEmpty());
}

TEST_F(EventStartTest, CommandsOnlyRunWithTheEventIndex)
{
    Fill("TT");
    AddEvent("x.wav");
    AddEvent("setvol 50\r\nclearplaylist\r\nplaylist 1");
    EXPECT_EQ(StartEvent(1, false), 0);
    // The playlist command runs first although it is the last line, and with index -1; the other
    // two follow in their order with the event's own index 1. The callback only records
    // clearplaylist, so the two tracks remain.
    EXPECT_EQ(Commands, QStringList({"playlist 1@-1", "setvol 50@1", "clearplaylist@1"}));
    EXPECT_EQ(Pl.Count(), 2);
    EXPECT_TRUE(Log.Lines.contains("5 Command \"setvol 50\""));
    // Lines that all ran at once leave nothing to insert.
    AddEvent("playlist 1\r\nplaylist 2");
    EXPECT_EQ(StartEvent(2, false), 0);
    EXPECT_EQ(Pl.Count(), 2);
}

// A lone stop becomes a playlist item, unlike setvol, which runs directly. No track is current, so
// it lands at 0, and its start carries StopFadeDuration, 300, in place of the 700 for a next
// track.
TEST_F(EventStartTest, StopItemUsesTheStopFade)
{
    Fill("TT");
    AddEvent("stop");
    EXPECT_EQ(StartEvent(0, false), 1);
    EXPECT_EQ(IndexOf("stop.command"), 0);
    ASSERT_EQ(Started.size(), 1u);
    EXPECT_EQ(Started[0].second, 300);
}

TEST_F(EventStartTest, HeldBackStartsAndSkippedOverlays)
{
    Prof.DoNotStartEventsWhenMicOn = true;
    Mic = true;
    Fill("TT");
    const QString ev = Track("event.wav", 3, 900);
    AddEvent(ev);
    EXPECT_EQ(StartEvent(0, false), 1);
    EXPECT_GE(IndexOf(ev), 0);
    // The open microphone holds back only the start of playback; the item is in the playlist all
    // the same.
    EXPECT_TRUE(Started.empty());
    TSchedule *o = AddEvent(ev);
    o->Above = true;
    // An overlay has no playlist place to wait in, so the hold drops it and leaves just the log
    // line.
    EXPECT_EQ(StartEvent(1, false), 0);
    EXPECT_TRUE(Log.Lines.contains("5 Event skipped: event.wav"));
    // Without the hold an overlay opens with the event's settings.
    Mic = false;
    QList<TOverlayRequest> overlays;
    SchedulerHost().OpenOverlay = [&](const TOverlayRequest &r) { overlays << r; };
    o->DTMFExitOn = true;
    o->DTMFExitString = "#9";
    o->MuteLev = 30;
    EXPECT_EQ(StartEvent(1, false), 0);
    ASSERT_EQ(overlays.size(), 1);
    EXPECT_EQ(overlays[0].Caption, "Schedule: event.wav");
    EXPECT_EQ(overlays[0].DtmfOut, "#9");
    EXPECT_EQ(overlays[0].MuteLev, 30);
    // The request names the event by its place in the list: the overlay was added second, so 1.
    EXPECT_EQ(overlays[0].EventIndex, 1);
}

TEST_F(EventStartTest, ASpokenOverlaySaysItsEventsTimeAndTheTrackOnAir)
{
    Fill("TT");
    PlayAt(0);
    Pl.GetPlaylistItem(0)->T.Artist = "Band";
    QList<TOverlayRequest> overlays;
    SchedulerHost().OpenOverlay = [&](const TOverlayRequest &r) { overlays << r; };
    TSchedule *o = AddEvent("tts=After %artist it is %h o'clock");
    o->Above = true;
    // The hour is read before and after the start, and either is accepted, so the test also passes
    // when the hour changes in between.
    const int before = FromTDateTime(GetSchedulerTime()).time().hour();
    EXPECT_EQ(StartEvent(0, false), 0);
    const int after = FromTDateTime(GetSchedulerTime()).time().hour();
    // The callback refers to the local list, so it is removed before that list goes out of scope.
    SchedulerHost().OpenOverlay = nullptr;
    ASSERT_EQ(overlays.size(), 1);
    EXPECT_TRUE(overlays[0].FileName == QStringLiteral("tts=After Band it is %1 o'clock").arg(before) ||
                overlays[0].FileName == QStringLiteral("tts=After Band it is %1 o'clock").arg(after))
        << overlays[0].FileName.toStdString();
}

TEST_F(EventStartTest, RefusedStartsKeepTheirMarks)
{
    Fill("TS");
    TSchedule *e = AddEvent(Track("event.wav", 3, 900));
    e->DoNotRunIfStopped = true;
    EXPECT_EQ(StartEvent(0, false), 0);
    // A refused start still sets the flag, though nothing is inserted.
    EXPECT_TRUE(e->StartFlag);
    EXPECT_EQ(Pl.Count(), 2);
    e->DoNotRunIfStopped = false;
    // Item 1 of "TS" is scheduled, which is enough for this second check to refuse.
    e->DoNotRunIfHasScheduled = true;
    EXPECT_EQ(StartEvent(0, false), 0);
    EXPECT_TRUE(Log.Lines.last().startsWith("5 Event was not started because the \"Do not action when there are scheduled"));
    // By hand the checks do not apply.
    EXPECT_EQ(StartEvent(0, true), 1);
}

TEST_F(EventStartTest, RunByNameAndRemovedEvents)
{
    Fill("T");
    TSchedule *e = AddEvent("setvol 3");
    e->TaskName = "Jingle";
    RunEventByName("jINGLE");
    EXPECT_EQ(Commands, QStringList({"setvol 3@0"}));
    // The id works in place of the name, and both match without regard to case.
    RunEventByName(e->Id.toLower());
    EXPECT_EQ(Commands.size(), 2);
    // This event is never put in the list, so it looks like one deleted before its items arrive. A
    // plain file is then refused with a log line, while the "*api_temp*" prefix lets the file in
    // without a listed event.
    TSchedule gone;
    EXPECT_EQ(InsertEventItems(&gone, "x.wav", -1, false), 0);
    EXPECT_TRUE(Log.Lines.contains("0 Unable to load generated playlist: Event does not exist"));
    EXPECT_EQ(InsertEventItems(&gone, "*api_temp*" + Track("g.wav", 1, 300), -1, false), 1);
}

// The hand-over replaces the events that carry the bracketed task name and leaves the user's own.
// Of two old events one stays, and two come from the file, which makes three with the kept one
// first. The second new event has no task name and is added all the same.
TEST_F(EventStartTest, SpotwrightHandOver)
{
    TSchedule *old = AddEvent("x.wav");
    old->TaskName = "[Spotwright]";
    AddEvent("y.wav")->TaskName = "Mine";
    const QString file = Dir.filePath("ads.sdl");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF[a]\r\nTaskName=[Spotwright]\r\nFileName=ad.wav\r\n[b]\r\nFileName= AdsUpdate \r\n");
    f.close();
    UpdateSpotwrightEvents(file, true);
    ASSERT_EQ(ScheduleList().Count(), 3);
    EXPECT_EQ(ScheduleList()[0]->TaskName, "Mine");
    EXPECT_FALSE(ScheduleList()[1]->StartFlag);
    // AdsUpdate is recognised despite the spaces around it in the file, and is the one new event
    // that arrives with its start flag set.
    EXPECT_TRUE(ScheduleList()[2]->StartFlag);
    EXPECT_TRUE(Log.Lines.contains("2 Spotwright: events successfully updated"));
}

// The old events may go only once the new file has been read. Both ways to fail are tried: a file
// that does not exist, and one with the bytes FF FE, which never occur in UTF-8.
TEST_F(EventStartTest, SpotwrightHandOverOfAFileThatCannotBeReadKeepsTheEvents)
{
    AddEvent("x.wav")->TaskName = "[Spotwright]";
    const QString damaged = Dir.filePath("damaged.sdl");
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF[a]\r\nFileName=\xFF\xFE\r\n"); // not UTF-8
    f.close();
    for (const QString &file : {Dir.filePath("missing.sdl"), damaged}) {
        // Cleared for each file, so the single line expected below belongs to this round.
        Log.Lines.clear();
        UpdateSpotwrightEvents(file, true);
        ASSERT_EQ(ScheduleList().Count(), 1) << file.toStdString();
        EXPECT_EQ(ScheduleList()[0]->TaskName, "[Spotwright]");
        ASSERT_EQ(Log.Lines.size(), 1);
        EXPECT_TRUE(Log.Lines[0].startsWith("0 Spotwright: unable to load events file \"" + file + "\": "))
            << Log.Lines[0].toStdString();
    }
}

TEST_F(EventStartTest, LibraryUpdateEventFromTheLibraryProgram)
{
    // Seven day flags are used and the eighth character is ignored. The time is a fraction of a
    // day, so 0.75 is 18:00. The action is trimmed, and the task name takes the text between the
    // quotes.
    TSchedule *e = AddLibraryUpdateEvent("1010101x", 0.75, "  makelibrary <bpm>'Rock'|/music  ");
    ASSERT_TRUE(e);
    ASSERT_EQ(ScheduleList().Count(), 1);
    EXPECT_EQ(ScheduleList()[0], e);
    EXPECT_EQ(e->TaskName, "LibraryUpdate-Rock");
    EXPECT_EQ(e->FileName, "makelibrary <bpm>'Rock'|/music");
    EXPECT_DOUBLE_EQ(e->Time, 0.75);
    EXPECT_TRUE(e->UseDaysOfWeek);
    EXPECT_EQ(QByteArray(e->Days.data(), 7), "1010101");
    // Flags other than "1" are off; a time that is no time of day is refused.
    EXPECT_EQ(QByteArray(AddLibraryUpdateEvent("1?", 0, "makelibrary A")->Days.data(), 7), "1000000");
    // The valid range is from 0 up to but not including 1: the call above passed 0, while 1.0
    // would be the next midnight. NaN is refused too, and no refused call adds an event, so the
    // count stays at 2.
    for (double t : {-0.1, 1.0, std::nan("")}) {
        EXPECT_EQ(AddLibraryUpdateEvent("1111111", t, "makelibrary A"), nullptr) << t;
    }
    EXPECT_EQ(ScheduleList().Count(), 2);
    EXPECT_TRUE(Log.Lines.last().startsWith("0 Library update event not added: ")) << Log.Lines.last().toStdString();
}

TEST_F(EventStartTest, ExpiryAutoSavesTheProfileEventFile)
{
    const QString oldProfile = ProfileFileName();
    SetProfileFileName(Dir.filePath("Morning.prf"));
    Prof.AutoSavePrf = true;
    AddEvent("keep.wav");
    TSchedule *gone = AddEvent("gone.wav");
    gone->DelTaskAction = 1;
    // The date 1899-12-30 is day zero of TDateTime, so the value is a bare time of day. The clock
    // below stands one second past it, and a single tick removes the event and saves the rest.
    gone->DelTaskTime = ToTDateTime(QDateTime(QDate(1899, 12, 30), QTime(18, 0)));
    SchedulerClock().Station = [] { return QDateTime(QDate(2027, 3, 1), QTime(18, 0, 1)); };
    SchedulerTick();
    SchedulerClock().Station = nullptr;
    const QString file = UsrDir() + "Presets/Schedule/Morning.sdl";
    EXPECT_EQ(ProfileScheduleFileName(), file);
    // Emptying the list first proves that the event found afterwards came from the file.
    ClearAllEvents(false);
    ASSERT_TRUE(LoadScheduleFile(file, false));
    ASSERT_EQ(ScheduleList().Count(), 1);
    EXPECT_EQ(ScheduleList()[0]->FileName, "keep.wav");
    // The file lies in the user folder and not in the test's temporary one, so it has to be
    // removed by hand.
    QFile::remove(file);
    SetProfileFileName(oldProfile);
}

TEST_F(EventStartTest, CueNextOnEndRunsAtOnceAndHoldsTheStart)
{
    Fill("TT");
    PlayAt(0);
    const QString a = Track("a.wav", 2, 500);
    TSchedule *e = AddEvent("next 500 CueNextOnEnd\r\n" + a);
    e->Imm = true;
    EXPECT_EQ(StartEvent(0, false), 1);
    // This form of next runs while the action is being prepared, hence index -1, and is left out
    // of the temporary playlist, which holds only the track. Imm would otherwise start the item at
    // once; the command keeps Started empty.
    EXPECT_EQ(Commands, QStringList({"next 500 CueNextOnEnd@-1"}));
    QFile f(GetTempEventPlaylistFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), a + "\r\n");
    EXPECT_EQ(IndexOf(a), 1);
    EXPECT_TRUE(Started.empty());
}

TEST_F(EventStartTest, TrackCommandsInsertTheirTrack)
{
    Fill("TT");
    PlayAt(0);
    const QString picked = Track("picked.wav", 2, 500);
    SchedulerHost().ExecCmd = [&](const QString &c, int32_t) {
        Commands << c;
        TScheduleCmdRes r;
        r.Code = GetCommandKind(c);
        // Only the getfile command hands back a path. That file, and not the command, becomes the
        // playlist item, right behind the playing track.
        if (r.Code == ckGetFile)
            r.StrRes = picked;
        return r;
    };
    AddEvent("getfile " + Dir.path() + " newest");
    EXPECT_EQ(StartEvent(0, false), 1);
    EXPECT_EQ(IndexOf(picked), 1);
    EXPECT_TRUE(Log.Lines.contains("5 Command \"getfile " + Dir.path() + " newest\""));
}

namespace {

// After a speech event the window's caption read "Vellacast [TTS=+0;Good afternoon…]".
TEST(EventCaptionName, NamesTheEventNotItsRawCommand)
{
    // A task name wins over everything. Without one, a path loses its folder and only its last
    // extension, so the dots in "top.of.hour" stay. Speech loses everything up to the first
    // semicolon and gains the "(TTS)" mark.
    struct
    {
        const char *Task, *Path, *Name;
    } cases[] = {
        {"News", "/music/news.mp3", "News"},
        {"", "/music/top.of.hour.mp3", "top.of.hour"},
        {"", "TTS=+0;Good afternoon, it is 12:00", "(TTS) Good afternoon, it is 12:00"},
        {"Greeting", "TTS=+0;Good afternoon", "Greeting"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vc::EventCaptionName(QString::fromUtf8(c.Task), QString::fromUtf8(c.Path)), QString::fromUtf8(c.Name))
            << c.Path;
}

} // namespace
