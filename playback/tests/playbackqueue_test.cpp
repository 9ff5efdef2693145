// The play queue and the next-track choice of a playback (no audio needed: the choice
// is made on the playlist alone).
#include "playback/playback.h"
#include "playback/playbackqueue.h"
#include "platform/winapi/ipc_window.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Playlist of n entries named t0.mp3, t1.mp3 and so on, none of them backed by a real file. The
// names record the original position, so a test can still tell items apart after deletions have
// shifted the indices.
struct TList
{
    TPlaylist Pl;
    explicit TList(int n, QList<int> AEvents = {})
    {
        for (int i = 0; i < n; ++i) {
            TPlaylistAddParams p;
            // value() returns 0 past the end of AEvents, so a shorter or empty list leaves the
            // remaining entries without an event, and the next line then leaves them unscheduled.
            p.EventId = AEvents.value(i, 0);
            p.Scheduled = p.EventId != 0;
            Pl.AddTrack(QStringLiteral("/nowhere/t%1.mp3").arg(i), p);
        }
    }
    TPlaylistItem *At(int i) { return Pl.GetPlaylistItem(i); }
};

} // namespace

// Follows one queue through its whole order. By item index it holds 0 and 1 in front, then 8
// behind them, and the run of event 17 (4, 5, 6) goes between the two groups, giving six entries.
// Item 7 belongs to event 18 and stays out of the run.
TEST(PlaybackQueue, ScheduledEntriesGoBeforeManualOnesAndEventRunsStayTogether)
{
    TList l(9, {0, 0, 0, 0, 17, 17, 17, 18, 0});
    TPlaybackQueue q;
    int changes = 0;
    q.OnChange.connect([&] { ++changes; });
    q.AddScheduled(&l.Pl, 0, false, true);
    q.AddScheduled(&l.Pl, 1, false, true);
    q.Add(&l.Pl, l.At(8));
    q.AddScheduled(&l.Pl, 4, true, false); // after the two scheduled, before the manual
    ASSERT_EQ(q.Count(), 6);
    // Places 2 to 4 hold the run and place 5 the manual entry, so the first and last item of the
    // run and the manual one behind it are enough to fix the order.
    EXPECT_EQ(q.GetItem(2).Item, l.At(4));
    EXPECT_EQ(q.GetItem(4).Item, l.At(6));
    EXPECT_EQ(q.GetItem(5).Item, l.At(8));
    q.AddScheduled(&l.Pl, 4, false, true); // only the first, to the front
    // Item 4 is now in the queue twice, at the front and inside its run: adding does not filter
    // duplicates, and the count rises to 7.
    EXPECT_EQ(q.GetItem(0).Item, l.At(4));
    // Five add calls give five changes. The run of three entries counts as one change, so a
    // listener is told once per call and not once per entry.
    EXPECT_EQ(changes, 5);
    q.SetPause(true);
    // With the queue paused both calls leave it as it is and announce nothing. Index 99 lies
    // outside the nine-item playlist and must not throw here either.
    q.AddScheduled(&l.Pl, 4, false, false);
    q.AddScheduled(&l.Pl, 99, false, false);
    EXPECT_EQ(changes, 6); // the pause only
    // A paused queue hands out an empty entry and keeps its contents, so the seven entries are
    // still there when the pause ends.
    EXPECT_EQ(q.Get(true, 0).Item, nullptr);
    EXPECT_EQ(q.Count(), 7);
    EXPECT_EQ(q.GetItem(0).Item, l.At(4));
    // With seven entries the last valid index is 6. Going past the end throws instead of returning
    // an empty entry as Get does.
    EXPECT_THROW(q.GetItem(7), EListError);
}

TEST(PlaybackQueue, CleanupDropsEntriesWhoseItemIsGone)
{
    TList l(3);
    TPlaybackQueue q;
    // Through this callback the owner names the playlists that exist.
    q.OnGetPlaylistList = [&](TPlaylistList &L) { L << &l.Pl; };
    q.Add(&l.Pl, l.At(1));
    q.Add(&l.Pl, l.At(2));
    l.Pl.DelTrack(1);
    q.Cleanup();
    ASSERT_EQ(q.Count(), 1);
    // Deleting index 1 moves the former third item down to index 1, so At(1) here is the second
    // entry that was queued, not the deleted one.
    EXPECT_TRUE(q.Queued(&l.Pl, l.At(1)));
    EXPECT_FALSE(q.Queued(&l.Pl, nullptr));
}

// The started track holds its own copy of the item, which is why b still has the file name after
// the playlist has deleted the original.
TEST(PlaybackStartedTrack, UpdateClonesAndSurvivesTheOriginal)
{
    TList l(2);
    TPlaybackStartedTrack a, b;
    a.Init();
    a.Update(&l.Pl, l.At(1), 1);
    b.Assign(a);
    l.Pl.DelTrack(1);
    ASSERT_TRUE(b.Item);
    EXPECT_EQ(b.Item->FN, QStringLiteral("/nowhere/t1.mp3"));
    // Updating with a null item drops the stored copy but keeps the playlist, so a caller must
    // test Item and Playlist separately.
    a.Update(&l.Pl, nullptr, 5);
    EXPECT_EQ(a.Item, nullptr);
    EXPECT_EQ(a.Playlist, &l.Pl);
    TPreloadedTrack p;
    // A track that was never preloaded must not match an empty file name, though both are empty.
    EXPECT_FALSE(p.Check(QString()));
}

// ---- next-track evaluation ----------------------------------------------------------------

namespace {
// One row of the table below. All numbers are playlist indices from 0, and -1 stands for none.
struct TNextCase
{
    const char *Name;
    int Count;
    int Current;            // -1 none
    int LastStarted;        // used when Current is -1
    bool Repeat, Shuffle, RepeatList, Break, ManualNext;
    int Queued;             // index queued, -1 none
    QList<int> Comments;    // not playable
    QList<int> Scheduled;
    int Expected;           // -1 nothing
};
} // namespace

TEST(NextTrack, ChoiceByPlaylistShapeAndOptions)
{
    // Two rows traced: in "end with repeat list" the current item is 2 of 3, the search wraps to
    // 0, finds a comment there and settles on 1. In "after stop in break mode with next" nothing
    // is current and 3 was started last, so the manual request moves on to 4, where without it the
    // row above starts 3 again.
    const TNextCase cases[] = {
        {"plain order", 5, 1, -1, false, false, false, false, false, -1, {}, {}, 2},
        {"comment passed over", 5, 1, -1, false, false, false, false, false, -1, {2}, {}, 3},
        {"end without repeat list", 3, 2, -1, false, false, false, false, false, -1, {}, {}, -1},
        {"end with repeat list", 3, 2, -1, false, false, true, false, false, -1, {0}, {}, 1},
        {"queue wins over repeat and shuffle", 5, 1, -1, true, true, false, false, false, 4, {}, {}, 4},
        {"repeat track", 5, 1, -1, true, false, false, false, false, -1, {}, {}, 1},
        {"repeat track after manual next", 5, 1, -1, true, false, false, false, true, -1, {}, {}, 2},
        {"after stop: the last started again", 5, -1, 3, false, false, false, false, false, -1, {}, {}, 3},
        {"after stop in break mode with next", 5, -1, 3, false, false, false, true, true, -1, {}, {}, 4},
        {"shuffle and repeat list: sequential", 4, 3, -1, false, true, true, false, false, -1, {}, {}, 0},
        {"shuffle, current scheduled: in order", 5, 1, -1, false, true, false, false, false, -1, {}, {1}, 2},
        {"shuffle, current scheduled at the end: index 0", 3, 2, -1, false, true, false, false, false, -1, {0}, {2}, 0},
        {"empty list", 0, -1, -1, false, false, false, false, false, -1, {}, {}, -1},
    };
    for (const TNextCase &c : cases) {
        // Playlist and playback are built anew for each row, so no queue entry, option or shuffle
        // pick carries over to the next one.
        TList l(c.Count);
        for (int i : c.Comments)
            l.At(i)->Kind = TPlaylistItemKind::ikComment;
        for (int i : c.Scheduled)
            l.At(i)->Scheduled = true;
        // The choice needs no track lists, hence the null pointer. The lambda supplies the
        // playback's clock.
        TPlayback pb(0, nullptr, [] { return QDateTime::currentDateTime(); });
        pb.PlaybackQueue().OnGetPlaylistList = [&](TPlaylistList &L) { L << &l.Pl; };
        pb.SetCurrentPlaylist(&l.Pl);
        // A row with Current -1 sets no current track, which is the state after a stop, and only
        // then does LastStarted decide.
        if (c.Current >= 0)
            l.Pl.SetCurrentTrack(l.At(c.Current));
        pb.SetLastStartedIndex(c.LastStarted);
        pb.Options().SetOptions(c.Repeat, c.Shuffle, c.RepeatList, c.Break);
        pb.Options().FManualNext = c.ManualNext;
        if (c.Queued >= 0)
            pb.PlaybackQueue().Add(&l.Pl, l.At(c.Queued));
        TPlaylistItem *item = nullptr;
        TPlaylist *pl = nullptr;
        // The peek fills both variables by reference. They start as null so that a row with no
        // result reads as -1 below.
        pb.PeekNextTrack(item, pl);
        EXPECT_EQ(item ? l.Pl.IndexOf(item) : -1, c.Expected) << c.Name;
        // A manual request is good for one choice only: the flag must be down afterwards, or every
        // later choice would also skip a repeated track.
        EXPECT_FALSE(pb.Options().FManualNext) << c.Name;
    }
}

// A shuffle pick has to survive repeated evaluation, otherwise the item shown as next would not be
// the one that plays. With 30 items, two independent draws would agree only about once in thirty
// times, so a fresh draw would rarely go unnoticed.
TEST(NextTrack, ShufflePickIsStableAndBreakEvaluatesNothing)
{
    TList l(30);
    TPlayback pb(0, nullptr, [] { return QDateTime::currentDateTime(); });
    pb.SetCurrentPlaylist(&l.Pl);
    l.Pl.SetCurrentTrack(l.At(0));
    pb.Options().SetShuffle(true);
    pb.EvaluateNextTrack(0);
    TPlaylistItem *first = pb.NextTrack();
    ASSERT_NE(first, nullptr);
    pb.EvaluateNextTrack(0);
    EXPECT_EQ(pb.NextTrack(), first);
    // The arguments are repeat, shuffle, repeat list and break, so this turns break on and shuffle
    // off. The option change discards the earlier pick, and with break on the evaluation puts
    // nothing in its place.
    pb.Options().SetOptions(false, false, false, true);
    pb.EvaluateNextTrack(0);
    EXPECT_EQ(pb.NextTrack(), nullptr);
}

TEST(NextTrack, SelfReferencingPlaylistIsReportedAndDoesNotHang)
{
    QTemporaryDir dir;
    const QString self = dir.filePath(QStringLiteral("self.m3u8"));
    QFile f(self);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The list names itself twice, so replacing the entry by its content yields two more entries
    // of the same kind, a net growth of one each time, and would go on for ever without a limit.
    f.write(("#EXTM3U\n" + self + "\n" + self + "\n").toUtf8());
    // Closing flushes the buffered text to disk. Otherwise the evaluation could read an empty file
    // and never meet the cycle.
    f.close();
    TPlaylist pl;
    TPlaylistAddParams p;
    pl.AddTrack(QStringLiteral("/nowhere/a.mp3"), p);
    pl.AddTrack(self, p);
    TPlayback pb(0, nullptr, [] { return QDateTime::currentDateTime(); });
    QStringList reports;
    pb.OnReportEvent.connect([&](const QString &m, int k) {
        if (k == 0)
            reports << m;
    });
    pb.SetCurrentPlaylist(&pl);
    pl.SetCurrentTrack(pl.GetPlaylistItem(0));
    pb.EvaluateNextTrack(0);
    EXPECT_TRUE(reports.contains(QStringLiteral("Possible circular playlist reference detected. Moving to next track.")))
        << reports.join(QLatin1Char('|')).toStdString();
    // Starting from two entries, this bound lets the list grow only a limited amount before the
    // detection stops the expansion.
    EXPECT_LT(pl.Count(), 200);
}

// The item after the next one, as the next-item display shows it.
TEST(NextTrack, ItemAfterTheNextOne)
{
    // The queue rows show where the second item comes from. With {4, 0} both come from the queue,
    // even with repeat and shuffle on. With {3} alone the second is 4, the neighbour of the queued
    // item and not of the current item 0.
    const struct
    {
        const char *Name;
        int Current;
        bool Repeat, Shuffle, RepeatList, CurrentIsCommand;
        QList<int> Queue;
        int Next, Next2; // -1 none; Next -2: not checked
    } cases[] = {
        {"plain order", 1, false, false, false, false, {}, 2, 3},
        {"end of the list", 3, false, false, false, false, {}, 4, -1},
        {"repeat list wraps", 3, false, false, true, false, {}, 4, 0},
        {"repeat track: the same again", 1, true, false, false, false, {}, 1, 1},
        {"repeat track never repeats a command", 1, true, false, false, true, {}, 2, 3},
        {"shuffle: not known", 1, false, true, false, false, {}, -2, -1},
        {"queue of two: its second entry", 1, true, true, false, false, {4, 0}, 4, 0},
        {"queue of one: what follows it in its playlist", 0, false, false, false, false, {3}, 3, 4},
        {"nothing next", 4, false, false, false, false, {}, -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TList l(5);
        // Only the file name changes and Kind stays as it was, so the name's ending alone is what
        // keeps the item from being repeated.
        if (c.CurrentIsCommand)
            l.At(c.Current)->FN = QStringLiteral("/nowhere/pause.command");
        TPlayback pb(0, nullptr, [] { return QDateTime::currentDateTime(); });
        pb.PlaybackQueue().OnGetPlaylistList = [&](TPlaylistList &L) { L << &l.Pl; };
        pb.SetCurrentPlaylist(&l.Pl);
        l.Pl.SetCurrentTrack(l.At(c.Current));
        pb.Options().SetOptions(c.Repeat, c.Shuffle, c.RepeatList, false);
        for (int i : c.Queue)
            pb.PlaybackQueue().Add(&l.Pl, l.At(i));
        pb.EvaluateNextTrack(0);
        // Under shuffle the next item is a random pick, so its index cannot be listed in the
        // table; only the unknown second item is checked.
        if (c.Next != -2) {
            EXPECT_EQ(pb.NextTrack() ? l.Pl.IndexOf(pb.NextTrack()) : -1, c.Next);
        }
        TPlaylistItem *n2 = pb.NextTrack2();
        EXPECT_EQ(n2 ? l.Pl.IndexOf(n2) : -1, c.Next2);
    }
}

// Every option change invalidates the next item, and the 100 ms timer evaluates once for
// a burst of them; left alone, the timer evaluates ahead of time by itself.
TEST(NextTrack, OptionTogglesWithinOnePeriodCostOneEvaluation)
{
    TList l(5);
    TPlayback pb(0, nullptr, [] { return QDateTime::currentDateTime(); });
    int updates = 0;
    pb.OnNextTrackUpdate.connect([&](TPlayback *) { ++updates; });
    pb.SetCurrentPlaylist(&l.Pl);
    l.Pl.SetCurrentTrack(l.At(1));
    pb.EvaluateNextTrack(0);
    ASSERT_EQ(updates, 1);
    // The value alternates, starting and ending with true, so each of the five calls is a real
    // change and not a repeat of the same setting.
    for (int i = 0; i < 5; ++i)
        pb.Options().SetRepeatList(i % 2 == 0);
    // Invalidation is immediate but silent: the next item is gone at once, while listeners hear
    // nothing until the new evaluation is done.
    EXPECT_EQ(pb.NextTrack(), nullptr);
    EXPECT_TRUE(pb.EvaluationPending());
    EXPECT_EQ(updates, 1);
    // Calling the timer's handler directly keeps this part independent of wall time. The second
    // call below finds nothing pending and must not announce again.
    pb.OnEvalNextTrackTimer();
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(pb.NextTrack(), l.At(2));
    EXPECT_FALSE(pb.EvaluationPending());
    pb.OnEvalNextTrackTimer();
    EXPECT_EQ(updates, 2);

    // The real timer (wall time).
    pb.Options().SetRepeatTrack(true);
    ASSERT_TRUE(vctest::waitUntil([&] { return pb.NextTrack() != nullptr; }, 10000));
    // Repeat track is on now, so the timer's own evaluation gives the current item 1 instead of 2.
    EXPECT_EQ(pb.NextTrack(), l.At(1));
    EXPECT_EQ(updates, 3);
}

// Changes of the current or the next playlist invalidate the next item; those of other
// playlists only reach the owner. A queue change also redraws the playlists it names.
TEST(NextTrack, ChangesOfTheCurrentOrNextPlaylistInvalidateIt)
{
    TList cur(3), next(3), other(2);
    TPlayback pb(0, nullptr, [] { return QDateTime::currentDateTime(); });
    pb.PlaybackQueue().OnGetPlaylistList = [&](TPlaylistList &L) { L << &cur.Pl << &next.Pl << &other.Pl; };
    QList<TPlaylist *> changed;
    pb.OnPlaylistChange.connect([&](TPlayback *, TPlaylist *p) { changed << p; });
    int queueChanges = 0;
    pb.OnPlaybackQueueChange.connect([&] { ++queueChanges; });
    int nextRedraws = 0, curRedraws = 0;
    next.Pl.OnPlaylistUpdated.connect([&] { ++nextRedraws; });
    cur.Pl.OnPlaylistUpdated.connect([&] { ++curRedraws; });
    pb.SetCurrentPlaylist(&cur.Pl);
    // A playlist reports its changes to the playback it is attached to. The current one needs no
    // such call here, as SetCurrentPlaylist is enough for its changes to arrive.
    next.Pl.SetPlayback(&pb);
    other.Pl.SetPlayback(&pb);
    cur.Pl.SetCurrentTrack(cur.At(0));

    pb.PlaybackQueue().Add(&next.Pl, next.At(1));
    EXPECT_EQ(queueChanges, 1);
    // The queued item belongs to next, so only that playlist is redrawn, once, and the current one
    // not at all.
    EXPECT_EQ(nextRedraws, 1);
    EXPECT_EQ(curRedraws, 0);
    EXPECT_TRUE(pb.EvaluationPending());
    pb.EvaluateNextTrack(0);
    ASSERT_EQ(pb.NextTrack(), next.At(1));
    ASSERT_EQ(pb.NextPlaylist(), &next.Pl);

    TPlaylistAddParams p;
    other.Pl.AddTrack(QStringLiteral("/nowhere/x.mp3"), p);
    EXPECT_EQ(pb.NextTrack(), next.At(1)) << "another playlist changes nothing";
    EXPECT_FALSE(pb.EvaluationPending());
    next.Pl.AddTrack(QStringLiteral("/nowhere/y.mp3"), p);
    EXPECT_EQ(pb.NextTrack(), nullptr);
    EXPECT_TRUE(pb.EvaluationPending());
    pb.OnEvalNextTrackTimer();
    // The queue entry is still in place, so the new evaluation arrives at the same item.
    // Invalidating means choosing again, not choosing something else.
    ASSERT_EQ(pb.NextTrack(), next.At(1));
    cur.Pl.AddTrack(QStringLiteral("/nowhere/z.mp3"), p);
    EXPECT_EQ(pb.NextTrack(), nullptr);
    // Exactly the three AddTrack calls, in their order. Neither the queue change nor the
    // evaluations count as a playlist change.
    EXPECT_EQ(changed, (QList<TPlaylist *>{&other.Pl, &next.Pl, &cur.Pl}));
}

// A queued item of another playlist is the next item in that playlist; making it
// current switches the current playlist.
TEST(NextTrack, QueuedItemOfAnotherPlaylistBecomesCurrent)
{
    TList cur(3), other(3);
    TPlayback pb(0, nullptr, [] { return QDateTime::currentDateTime(); });
    pb.PlaybackQueue().OnGetPlaylistList = [&](TPlaylistList &L) { L << &cur.Pl << &other.Pl; };
    int switches = 0;
    pb.OnCurrentPlaylistChange.connect([&](TPlayback *) { ++switches; });
    pb.SetCurrentPlaylist(&cur.Pl);
    cur.Pl.SetCurrentTrack(cur.At(0));
    pb.SetLastStartedIndex(0);
    pb.PlaybackQueue().Add(&other.Pl, other.At(2));
    pb.EvaluateNextTrack(0);
    ASSERT_EQ(pb.NextPlaylist(), &other.Pl);
    ASSERT_EQ(pb.NextTrack(), other.At(2));
    EXPECT_EQ(pb.PlaybackQueue().Count(), 1) << "the entry leaves the queue when it plays";

    // This makes the evaluated item current, so an evaluation has to come first.
    pb.SetNextTrack();
    // The counter was connected before SetCurrentPlaylist, so the total covers everything since
    // then and not this call alone.
    EXPECT_EQ(switches, 2);
    EXPECT_EQ(pb.CurrentPlaylist(), &other.Pl);
    EXPECT_EQ(other.Pl.CurrentTrack(), other.At(2));
    EXPECT_EQ(cur.Pl.CurrentTrack(), nullptr);
    // The old value 0 was an index into cur and would point at an unrelated item in other, so the
    // switch resets it.
    EXPECT_EQ(pb.LastStartedIndex(), -1);
    EXPECT_EQ(pb.NextTrack(), nullptr);
    EXPECT_TRUE(pb.EvaluationPending());

    // Within one playlist the switch is announced too; nothing after the last item.
    pb.PlaybackQueue().Clear();
    // The queue had to be emptied first, because its entry is still there and would make item 2
    // the next one again. Without it nothing follows the last item.
    pb.EvaluateNextTrack(0);
    EXPECT_EQ(pb.NextTrack(), nullptr);
    // The next playlist stays set even when there is no next track, so a valid playlist does not
    // imply a track.
    EXPECT_EQ(pb.NextPlaylist(), &other.Pl);
    pb.SetNextTrack();
    EXPECT_EQ(switches, 3);
    EXPECT_EQ(other.Pl.CurrentTrack(), nullptr);
}

// The shuffle pick is made among playable items only, and made again when the picked
// item is gone.
TEST(NextTrack, ShufflePicksPlayableItemsAndPicksAgainWhenThePickIsGone)
{
    TList l(20);
    // Only items 5 and 14 stay playable, which leaves two possible picks out of twenty.
    for (int i = 0; i < 20; ++i)
        if (i != 5 && i != 14)
            l.At(i)->Kind = TPlaylistItemKind::ikComment;
    TPlayback pb(0, nullptr, [] { return QDateTime::currentDateTime(); });
    pb.SetCurrentPlaylist(&l.Pl);
    l.Pl.SetCurrentTrack(l.At(0));
    pb.Options().SetShuffle(true);
    pb.EvaluateNextTrack(0);
    TPlaylistItem *first = pb.NextTrack();
    ASSERT_TRUE(first == l.At(5) || first == l.At(14)) << l.Pl.IndexOf(first);
    // The remaining candidate is remembered by name, since the deletion can shift its index: once
    // 5 is gone, 14 becomes 13.
    const QString other = first == l.At(5) ? l.At(14)->FN : l.At(5)->FN;
    l.Pl.DelTrack(l.Pl.IndexOf(first));
    // After the pick is deleted only one playable item is left, so each of the three evaluations
    // must give it and none may return the deleted one.
    for (int i = 0; i < 3; ++i) {
        pb.EvaluateNextTrack(0);
        ASSERT_NE(pb.NextTrack(), nullptr);
        EXPECT_EQ(pb.NextTrack()->FN, other);
    }
}

// With Break on nothing is evaluated unless the user asks for the next item; a next item
// that is already known stays.
TEST(NextTrack, BreakEvaluatesOnlyWhenTheUserAsks)
{
    TList l(4);
    TPlayback pb(0, nullptr, [] { return QDateTime::currentDateTime(); });
    pb.SetCurrentPlaylist(&l.Pl);
    l.Pl.SetCurrentTrack(l.At(1));
    pb.Options().SetBreak(true);
    pb.EvaluateNextTrack(0);
    EXPECT_EQ(pb.NextTrack(), nullptr);
    pb.Options().FManualNext = true;
    pb.EvaluateNextTrack(0);
    EXPECT_EQ(pb.NextTrack(), l.At(2));
    EXPECT_FALSE(pb.Options().FManualNext);
    // Moving the current track does not clear the next item by itself. The evaluation then leaves
    // it alone because break is on, so item 2 is both current and next.
    l.Pl.SetCurrentTrack(l.At(2));
    pb.EvaluateNextTrack(0);
    EXPECT_EQ(pb.NextTrack(), l.At(2)) << "not touched without the user";
}

// A list entry met as the next item is replaced by its tracks; one that does not exist
// by nothing, and the item after it follows.
TEST(NextTrack, ListEntriesAreExpandedWhenTheyComeUpNext)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("f")));
    // The files are created as y then x, while the expansion is expected to list x before y, so
    // the result cannot simply follow the order of creation.
    for (const char *n : {"f/y.wav", "f/x.wav"})
        ASSERT_TRUE(vctest::writeFloatWav(dir.filePath(QString::fromLatin1(n)), std::vector<float>(800, 0.1f), 1, 8000));
    const QString gone = dir.filePath(QStringLiteral("gone.m3u"));
    const struct
    {
        const char *Name;
        QString Entry;
        QStringList After; // the playlist after the evaluation
        int Next;
    } cases[] = {
        {"missing playlist", gone, {"/nowhere/a.mp3", "/nowhere/b.mp3"}, 1},
        {"folder", dir.filePath(QStringLiteral("f")),
         {"/nowhere/a.mp3", dir.filePath(QStringLiteral("f/x.wav")), dir.filePath(QStringLiteral("f/y.wav")), "/nowhere/b.mp3"},
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TPlaylist pl;
        TPlaylistAddParams p;
        pl.AddTrack(QStringLiteral("/nowhere/a.mp3"), p);
        pl.AddTrack(c.Entry, p);
        pl.AddTrack(QStringLiteral("/nowhere/b.mp3"), p);
        TPlayback pb(0, nullptr, [] { return QDateTime::currentDateTime(); });
        QStringList errors;
        pb.OnReportEvent.connect([&](const QString &m, int k) {
            if (k == 0)
                errors << m;
        });
        pb.SetCurrentPlaylist(&pl);
        pl.SetCurrentTrack(pl.GetPlaylistItem(0));
        pb.EvaluateNextTrack(0);
        QStringList names;
        for (int i = 0; i < pl.Count(); ++i)
            names << pl.GetPlaylistItem(i)->FN;
        EXPECT_EQ(names, c.After);
        EXPECT_EQ(pb.NextTrack(), pl.GetPlaylistItem(c.Next));
        // The expansion happens behind the current item, so that item must keep both its place and
        // its role.
        EXPECT_EQ(pl.CurrentTrack(), pl.GetPlaylistItem(0));
        if (c.Entry == gone) {
            EXPECT_EQ(errors, QStringList{QStringLiteral("Playlist/folder does not exist: ") + gone});
        } else {
            EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
        }
    }
}

namespace {

// The player's track lists live above the playback; this one picks a fixed file and
// answers a threaded pick from a thread of its own, as the real selection does.
class TThreadPickList : public TTrackListBase
{
public:
    // Destroying a std::thread that is still joinable ends the program, so every thread is joined
    // first. The tests also declare this list before the playback, which therefore goes away
    // first.
    ~TThreadPickList() override
    {
        for (std::thread &t : Threads)
            t.join();
    }
    QString Pick = QStringLiteral("/music/picked.mp3");
    // Two counters, one for the lists as a whole and one for a single entry. A test sets them
    // apart to make the entry's last pick out of date.
    int32_t Serial = 1, EntrySerial = 1;
    QStringList Calls;
    uint64_t Wnd = 0;
    std::vector<std::thread> Threads;
    QString GetNextTrack(const QString &FN, bool Del, bool NoMsg) override
    {
        Calls << QStringLiteral("get %1 %2 %3").arg(FN).arg(Del).arg(NoMsg);
        return Pick;
    }
    QString PeekNextTrack(const QString &) override { return Pick; }
    bool TrackSelected(const QString &) override { return true; }
    void InvalidateTL(const QString &FN) override { Calls << QStringLiteral("invalidate %1").arg(FN); }
    QString GetAnyTrack(const QString &) override { return Pick; }
    void GetNextTrackThrd(uint64_t AWnd, const QString &FN, bool ARemove, bool ANoErr) override
    {
        Calls << QStringLiteral("thread %1 %2 %3").arg(FN).arg(ARemove).arg(ANoErr);
        Wnd = AWnd;
        // The thread captures the window handle by value and touches nothing of this object.
        // PostMessage only queues the message, so the answer is handled later, and its zero
        // parameters carry no result.
        Threads.emplace_back([AWnd] { PostMessage(AWnd, WM_PLAYBACK_TLREADY, 0, 0); });
    }
    int32_t GetSerialNumber() override { return Serial; }
    int32_t GetTLSerialNumber(const QString &) override { return EntrySerial; }
};

// Marks every item loaded on the main thread, as the real loader hands its results over.
class TMarkLoader : public ITrackInfoLoader
{
public:
    // Counts starts over all loaders and is never reset, so a test has to compare it with a value
    // taken beforehand.
    static inline int Started = 0;
    explicit TMarkLoader(TPlaylist *APlaylist) : FPlaylist(APlaylist) {}
    void Start() override
    {
        ++Started;
        // The queued call holds copies of the flag and the playlist pointer, not of this, because
        // the loader may already be deleted when it runs.
        auto gone = FGone;
        TPlaylist *pl = FPlaylist;
        QTimer::singleShot(0, [pl, gone] {
            if (*gone)
                return;
            for (int i = 0; i < pl->Count(); ++i) {
                TPlaylistItem *it = pl->GetPlaylistItem(i);
                if (!it->InfoLoaded) {
                    it->InfoLoaded = true;
                    pl->InfoLoadTrackUpdated(i);
                }
            }
            // Index -1 comes once after the items, even when the playlist is empty or everything
            // was loaded already, and so marks the end of the load.
            pl->InfoLoadTrackUpdated(-1);
        });
    }
    // The flag is raised before the object goes, so a call still in the event queue returns before
    // touching the playlist. The loader deletes itself, so it has to come from new and must not be
    // used afterwards.
    void TerminateAndRelease() override
    {
        *FGone = true;
        delete this;
    }

private:
    TPlaylist *FPlaylist;
    // A plain bool without a lock: setting and testing it belong on the same thread.
    std::shared_ptr<bool> FGone = std::make_shared<bool>(false);
};

} // namespace

// A track-list entry met as the next item has its pick made ahead: on the selection
// thread, announced when the pick is in and its information loaded; synchronously when
// rendering.
TEST(NextTrack, TrackListEntryIsPickedAheadOfItsTurn)
{
    vc::SetTrackInfoLoaderFactory([](TPlaylist *p, TTrackListBase *) { return new TMarkLoader(p); });
    // The factory is global. Clearing it in a destructor also covers a failed ASSERT, which leaves
    // the test early, so later tests do not get this loader.
    struct TFactoryReset
    {
        ~TFactoryReset() { vc::SetTrackInfoLoaderFactory({}); }
    } reset;
    const QString pool = QStringLiteral("/music/pool*01");
    for (const bool mixDown : {false, true}) {
        SCOPED_TRACE(mixDown ? "rendering" : "playing");
        TThreadPickList tl;
        tl.Serial = 2; // the lists changed since the entry's last pick
        TPlaylist pl;
        TPlaylistAddParams p;
        pl.AddTrack(QStringLiteral("/nowhere/a.mp3"), p);
        pl.AddTrack(pool, p);
        TPlayback pb(0, &tl, [] { return QDateTime::currentDateTime(); });
        pb.SetMixDown(mixDown);
        int updates = 0;
        pb.OnNextTrackUpdate.connect([&](TPlayback *) { ++updates; });
        pb.SetCurrentPlaylist(&pl);
        pl.SetCurrentTrack(pl.GetPlaylistItem(0));
        // Waiting for the first load keeps it out of the count taken next, so that a later start
        // can only come from the pick.
        ASSERT_TRUE(vctest::waitUntil([&] { return pl.InfoLoadState() == TPlaylistInfoLoadState::lsLoaded; }));
        const int loads = TMarkLoader::Started;
        TPlaylistItem *entry = pl.GetPlaylistItem(1);
        // Stands for what an earlier pick left on the entry. The evaluation must put the entry's
        // own name back and empty the title, or the old song would be shown as next.
        entry->T.Filename = QStringLiteral("/music/last-time.mp3");
        entry->TrackTitle = QStringLiteral("Last Time");

        pb.EvaluateNextTrack(0);
        ASSERT_EQ(pb.NextTrack(), entry);
        EXPECT_EQ(entry->T.Filename, pool);
        EXPECT_TRUE(entry->TrackTitle.isEmpty());
        if (mixDown) {
            // When rendering, the pick is made inside the evaluation by the blocking call, so the
            // one announcement has already been made when it returns.
            EXPECT_EQ(tl.Calls, (QStringList{"invalidate " + pool, "get " + pool + " 0 1"}));
            EXPECT_EQ(updates, 1);
            continue;
        }
        EXPECT_EQ(tl.Calls, (QStringList{"invalidate " + pool, "thread " + pool + " 0 1"}));
        EXPECT_EQ(tl.Wnd, pb.Wnd());
        // NextTrack already returns the entry at this point, only the announcement waits. Code
        // that reads the item early sees it without its picked track.
        EXPECT_EQ(updates, 0) << "announced when the pick is in";
        ASSERT_TRUE(vctest::waitUntil([&] { return updates == 1; }, 10000));
        EXPECT_EQ(TMarkLoader::Started, loads + 1) << "the picked track's information is loaded again";
        EXPECT_TRUE(entry->InfoLoaded);

        // A pick answered when nothing follows any more announces at once.
        pl.SetCurrentTrack(entry);
        pb.EvaluateNextTrack(0);
        // The entry is last and nothing repeats, so no item follows. That result is announced at
        // once, which brings the count to 2.
        ASSERT_EQ(pb.NextTrack(), nullptr);
        EXPECT_EQ(updates, 2);
        // The test posts the message itself to imitate a late answer. With no next item there is
        // no information to load first, so the third announcement depends on the message alone.
        ASSERT_TRUE(PostMessage(pb.Wnd(), WM_PLAYBACK_TLREADY, 0, 0));
        EXPECT_TRUE(vctest::waitUntil([&] { return updates == 3; }, 10000));
    }
}
