// The play queue and the next-track choice of a playback (no audio needed: the choice
// is made on the playlist alone).
#include "playback/playback.h"
#include "playback/playbackqueue.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct TList
{
    TPlaylist Pl;
    explicit TList(int n, QList<int> AEvents = {})
    {
        for (int i = 0; i < n; ++i) {
            TPlaylistAddParams p;
            p.EventId = AEvents.value(i, 0);
            p.Scheduled = p.EventId != 0;
            Pl.AddTrack(QStringLiteral("/nowhere/t%1.mp3").arg(i), p);
        }
    }
    TPlaylistItem *At(int i) { return Pl.GetPlaylistItem(i); }
};

} // namespace

TEST(PlaybackQueue, ScheduledEntriesGoBeforeManualOnesAndEventRunsStayTogether)
{
    TList l(9, {0, 0, 0, 0, 17, 17, 17, 18, 0});
    TPlaybackQueue q;
    int changes = 0;
    q.OnChange = [&] { ++changes; };
    q.AddScheduled(&l.Pl, 0, false, true);
    q.AddScheduled(&l.Pl, 1, false, true);
    q.Add(&l.Pl, l.At(8));
    q.AddScheduled(&l.Pl, 4, true, false); // after the two scheduled, before the manual
    ASSERT_EQ(q.Count(), 6);
    EXPECT_EQ(q.GetItem(2).Item, l.At(4));
    EXPECT_EQ(q.GetItem(4).Item, l.At(6));
    EXPECT_EQ(q.GetItem(5).Item, l.At(8));
    q.AddScheduled(&l.Pl, 4, false, true); // only the first, to the front
    EXPECT_EQ(q.GetItem(0).Item, l.At(4));
    EXPECT_EQ(changes, 5);
    q.SetPause(true);
    q.AddScheduled(&l.Pl, 4, false, false);
    q.AddScheduled(&l.Pl, 99, false, false);
    EXPECT_EQ(changes, 6); // the pause only
    EXPECT_EQ(q.Get(true, 0).Item, nullptr);
    EXPECT_EQ(q.Count(), 7);
    EXPECT_EQ(q.GetItem(0).Item, l.At(4));
    EXPECT_THROW(q.GetItem(7), EListError);
}

TEST(PlaybackQueue, CleanupDropsEntriesWhoseItemIsGone)
{
    TList l(3);
    TPlaybackQueue q;
    q.OnGetPlaylistList = [&](TPlaylistList &L) { L << &l.Pl; };
    q.Add(&l.Pl, l.At(1));
    q.Add(&l.Pl, l.At(2));
    l.Pl.DelTrack(1);
    q.Cleanup();
    ASSERT_EQ(q.Count(), 1);
    EXPECT_TRUE(q.Queued(&l.Pl, l.At(1)));
    EXPECT_FALSE(q.Queued(&l.Pl, nullptr));
}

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
    a.Update(&l.Pl, nullptr, 5);
    EXPECT_EQ(a.Item, nullptr);
    EXPECT_EQ(a.Playlist, &l.Pl);
    TPreloadedTrack p;
    EXPECT_FALSE(p.Check(QString()));
}

// ---- next-track evaluation ----------------------------------------------------------------

namespace {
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
        TList l(c.Count);
        for (int i : c.Comments)
            l.At(i)->Kind = TPlaylistItemKind::ikComment;
        for (int i : c.Scheduled)
            l.At(i)->Scheduled = true;
        TPlayback pb(0, nullptr, [] { return QDateTime::currentDateTime(); });
        pb.PlaybackQueue().OnGetPlaylistList = [&](TPlaylistList &L) { L << &l.Pl; };
        pb.SetCurrentPlaylist(&l.Pl);
        if (c.Current >= 0)
            l.Pl.SetCurrentTrack(l.At(c.Current));
        pb.SetLastStartedIndex(c.LastStarted);
        pb.Options().SetOptions(c.Repeat, c.Shuffle, c.RepeatList, c.Break);
        pb.Options().FManualNext = c.ManualNext;
        if (c.Queued >= 0)
            pb.PlaybackQueue().Add(&l.Pl, l.At(c.Queued));
        TPlaylistItem *item = nullptr;
        TPlaylist *pl = nullptr;
        pb.PeekNextTrack(item, pl);
        EXPECT_EQ(item ? l.Pl.IndexOf(item) : -1, c.Expected) << c.Name;
        EXPECT_FALSE(pb.Options().FManualNext) << c.Name;
    }
}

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
    f.write(("#EXTM3U\n" + self + "\n" + self + "\n").toUtf8());
    f.close();
    TPlaylist pl;
    TPlaylistAddParams p;
    pl.AddTrack(QStringLiteral("/nowhere/a.mp3"), p);
    pl.AddTrack(self, p);
    TPlayback pb(0, nullptr, [] { return QDateTime::currentDateTime(); });
    QStringList reports;
    pb.OnReportEvent = [&](const QString &m, int k) {
        if (k == 0)
            reports << m;
    };
    pb.SetCurrentPlaylist(&pl);
    pl.SetCurrentTrack(pl.GetPlaylistItem(0));
    pb.EvaluateNextTrack(0);
    EXPECT_TRUE(reports.contains(QStringLiteral("Possible circular playlist reference detected. Moving to next track.")))
        << reports.join(QLatin1Char('|')).toStdString();
    EXPECT_LT(pl.Count(), 200);
}
