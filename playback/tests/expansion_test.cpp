// Items that are resolved when they come up: playlist and folder entries are replaced by
// their tracks in place, command items run through the owner's executor and decide
// whether playout plays, skips or stops.
#include "core/entrykinds.h"
#include "core/settingscollections.h"
#include "playback/commands.h"
#include "playback/playback.h"
#include "playback/tests/playout_fixture.h"
#include "playback/tests/testsettings.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using vctest::Rate;

class Expansion : public vctest::PlayoutFixture
{
protected:
    // A short overlap keeps transitions more than a second apart with short tracks.
    float MixSeconds() const override { return 0.1f; }
    void ConfigurePlayback() override
    {
        Pb->OnReportEvent.disconnectAll(); // replaces the earlier listener
        Pb->OnReportEvent.connect([this](const QString &m, int k) {
            Reports.push_back({m, k});
            NoteReport(m, k);
        });
        Pb->OnStop.connect([this](TPlayback *, bool) { ++Stops; });
        Pb->ExternalProcs().ExecCmd = [this](const QString &c, int32_t idx) {
            Commands.push_back({c, idx});
            return CmdResult;
        };
        Pb->ExternalProcs().GetFileAllowDelete = [this](const QString &s) { Released << s; };
        Pb->SetProfileSettings(&Profile);
    }
    // A playlist file of absolute paths.
    QString M3U(const QString &name, const QStringList &lines)
    {
        const QString f = Dir.filePath(name);
        EXPECT_TRUE(vctest::writeFile(f, (QStringLiteral("#EXTM3U\n") + lines.join(u'\n') + u'\n').toUtf8()));
        return f;
    }
    QStringList Tracks(const QString &prefix, int n, double sec = 1.5)
    {
        QStringList l;
        for (int i = 0; i < n; ++i)
            l << Track(QStringLiteral("%1%2.wav").arg(prefix).arg(i), sec, 300 + 50 * i);
        return l;
    }
    QStringList Names() const
    {
        QStringList l;
        for (int i = 0; i < Pl.Count(); ++i)
            l << Pl.GetPlaylistItem(i)->FN;
        return l;
    }
    bool Reported(const QString &msg, int kind) const
    {
        for (const auto &r : Reports)
            if (r.first == msg && r.second == kind)
                return true;
        return false;
    }
    int CountReported(const QString &msg) const
    {
        int n = 0;
        for (const auto &r : Reports)
            n += r.first == msg;
        return n;
    }
    std::string Dump() const
    {
        QStringList l;
        for (const auto &r : Reports)
            l << QStringLiteral("%1:%2").arg(r.second).arg(r.first);
        return l.join(u'|').toStdString();
    }
    // Lets the hand-over to the next item run now (the playback's 50 ms timer would wait
    // for wall time while the test's audio clock stands still).
    void StepOver()
    {
        QCoreApplication::processEvents();
        Pb->ProcessNextTrackTimer();
    }
    // Makes the item at AIndex current and resolves it as Play does.
    int Resolve(int AIndex, QString &AFN)
    {
        Pb->SetCurrentPlaylist(&Pl);
        Pl.SetCurrentTrack(Pl.GetPlaylistItem(AIndex));
        AFN = Pl.CurrentTrack()->FN;
        return Pb->HandleSpecialItem(AFN);
    }

    TProfileSettings Profile;
    std::vector<std::pair<QString, int>> Reports;
    std::vector<std::pair<QString, int32_t>> Commands;
    TScheduleCmdRes CmdResult;
    QStringList Released;
    int Stops = 0;
};

} // namespace

TEST_F(Expansion, ListEntriesAreM3UNamesAndExistingFolders)
{
    const QString folder = Dir.filePath(QStringLiteral("jingles"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct
    {
        QString fn;
        bool want;
    } cases[] = {
        {QStringLiteral("/nowhere/Morning.m3u"), true}, // existence does not matter for lists
        {QStringLiteral("/nowhere/Morning.M3U8"), true},
        {QStringLiteral("http://radio.example/live.m3u"), false},
        {folder, true},
        {folder + u'/', true},
        {Dir.filePath(QStringLiteral("gone")), false}, // a folder that is not there is no folder
        {Dir.filePath(QStringLiteral("a.wav")), false},
        {QStringLiteral("stop.command"), false},
        {QString(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TPlayback::IsListEntry(c.fn), c.want) << c.fn.toStdString();
}

// The entry's event travels to its tracks; the first of them plays at once, in the
// entry's place, and the rest follow in order.
TEST_F(Expansion, PlaylistEntryBecomesItsTracksInPlaceAndTheFirstStartsAtOnce)
{
    const QStringList t = Tracks(QStringLiteral("t"), 5);
    const QString list = M3U(QStringLiteral("hour.m3u"), t);
    const QString after = Track(QStringLiteral("after.wav"), 1, 700);
    TPlaylistAddParams p;
    p.Scheduled = true;
    p.EventId = 4711;
    p.EventName = QStringLiteral("Top of the hour");
    p.BroadcastTitle = QStringLiteral("News");
    p.DurationLimit = 600;
    p.DTMFExit = QStringLiteral("*9");
    p.Expires = 45413.5;
    p.ExpireAction = 1;
    Pl.AddTrack(list, p);
    Add(after);
    Start();
    ASSERT_EQ(Starts.size(), 1u) << Dump();
    EXPECT_EQ(Starts[0].first, 0);
    EXPECT_EQ(Starts[0].second, t[0]);
    ASSERT_NE(Pb->MainStream(), nullptr);
    EXPECT_EQ(Pb->MainStream()->FN(), t[0]);
    EXPECT_EQ(Names(), QStringList(t) << after);
    EXPECT_EQ(Pl.CurrentTrack(), Pl.GetPlaylistItem(0));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const TPlaylistItem *it = Pl.GetPlaylistItem(i);
        EXPECT_EQ(it->EventId, 4711);
        EXPECT_EQ(it->EventName, p.EventName);
        EXPECT_TRUE(it->Scheduled);
        EXPECT_EQ(it->DurationLimit, 600);
        EXPECT_EQ(it->DTMFExit, p.DTMFExit);
        EXPECT_EQ(it->BroadcastTitle, p.BroadcastTitle);
        EXPECT_EQ(it->ExpireAction, 1);
        // The event has started: its run no longer expires (else the scheduler's check
        // would drop the rest of the event once the expiry passed).
        EXPECT_EQ(it->Expires, 0);
    }
    EXPECT_FALSE(Pl.GetPlaylistItem(5)->Scheduled);
    EXPECT_TRUE(Reported(QStringLiteral("Inserting playlist: ") + list, 2)) << Dump();
    EXPECT_TRUE(Reported(QStringLiteral("Inserted 5 tracks."), 2)) << Dump();
    EXPECT_EQ(Released, QStringList{list});
    Run(Rate * 15 / 2);
    ASSERT_EQ(Starts.size(), 6u) << Dump();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Starts[size_t(i)].second, t[i]);
    EXPECT_EQ(Starts[5].second, after);
    EXPECT_TRUE(Errors.isEmpty()) << Dump();
}

// The playlist window's expand command keeps the whole event, expiry included.
TEST_F(Expansion, ExpandCommandKeepsTheEntrysEventAndExpiry)
{
    const QStringList t = Tracks(QStringLiteral("t"), 3);
    const QString list = M3U(QStringLiteral("block.m3u8"), t);
    Add(QStringLiteral("/m/x.mp3"));
    TPlaylistAddParams p;
    p.Scheduled = true;
    p.EventId = 12;
    p.Expires = 45413.75;
    p.ExpireAction = 0;
    Pl.AddTrack(list, p);
    Add(QStringLiteral("/m/y.mp3"));
    Pb->ExpandPlaylistItem(&Pl, 1);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("/m/x.mp3")} << t << QStringLiteral("/m/y.mp3"));
    for (int i = 1; i <= 3; ++i) {
        const TPlaylistItem *it = Pl.GetPlaylistItem(i);
        EXPECT_EQ(it->EventId, 12);
        EXPECT_TRUE(it->Scheduled);
        EXPECT_DOUBLE_EQ(it->Expires, 45413.75);
    }
    EXPECT_EQ(Pl.GetPlaylistItem(0)->EventId, 0);
    EXPECT_EQ(Starts.size(), 0u);
}

TEST_F(Expansion, FolderEntryBecomesTheFoldersPlayableFilesInNameOrder)
{
    const QString folder = Dir.filePath(QStringLiteral("jingles"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    for (const char *n : {"c.wav", "a.wav", "b.wav", "sub/d.wav"})
        ASSERT_TRUE(vctest::WriteWav(folder + u'/' + QString::fromLatin1(n), Rate / 2, 440));
    ASSERT_TRUE(vctest::writeFile(folder + QStringLiteral("/notes.txt"), "not audio"));
    TPlaylistAddParams p;
    p.EventId = 5;
    Pl.AddTrack(folder, p);
    Start();
    const QStringList want{folder + QStringLiteral("/a.wav"), folder + QStringLiteral("/b.wav"),
                           folder + QStringLiteral("/c.wav")};
    EXPECT_EQ(Names(), want);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Pl.GetPlaylistItem(i)->EventId, 5);
    ASSERT_EQ(Starts.size(), 1u) << Dump();
    EXPECT_EQ(Starts[0].second, want[0]);
    EXPECT_TRUE(Reported(QStringLiteral("Inserting from folder: ") + folder, 2)) << Dump();
    EXPECT_TRUE(Reported(QStringLiteral("Inserted 3 tracks."), 2)) << Dump();
    EXPECT_TRUE(Errors.isEmpty()) << Dump();
}

// A missing list is removed and reported; playout goes on when an item stood before it
// or it was the last one, else it stops.
TEST_F(Expansion, MissingListIsRemovedReportedAndAnsweredWithNextOrStop)
{
    const struct
    {
        const char *name;
        QStringList before, after;
        int want;
        int lastStarted; // for next
    } cases[] = {
        {"between", {QStringLiteral("/m/a.mp3")}, {QStringLiteral("/m/b.mp3")}, 2, 0},
        {"last", {QStringLiteral("/m/a.mp3")}, {}, 2, 0},
        {"only", {}, {}, 2, -1},
        {"first", {}, {QStringLiteral("/m/b.mp3")}, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        Reports.clear();
        Errors.clear();
        for (const QString &f : c.before)
            Add(f);
        const QString missing = Dir.filePath(QStringLiteral("gone.m3u"));
        Add(missing);
        for (const QString &f : c.after)
            Add(f);
        QString fn;
        EXPECT_EQ(Resolve(int(c.before.size()), fn), c.want);
        EXPECT_EQ(Names(), QStringList(c.before) << c.after);
        EXPECT_EQ(Errors, QStringList{QStringLiteral("Playlist/folder does not exist: ") + missing});
        EXPECT_TRUE(Reported(QStringLiteral("Inserted 0 tracks."), 2)) << Dump();
        if (c.want == 2) {
            EXPECT_EQ(Pb->LastStarted().Index, c.lastStarted);
        }
    }
}

// Played from the middle of a playlist, a missing list is stepped over.
TEST_F(Expansion, MissingListAfterAPlayingTrackIsSteppedOver)
{
    const QString a = Track(QStringLiteral("a.wav"), 1, 440), b = Track(QStringLiteral("b.wav"), 1, 550);
    const QString missing = Dir.filePath(QStringLiteral("gone.m3u"));
    Add(a);
    Add(missing);
    Add(b);
    Start();
    Run(Rate * 3 / 2);
    ASSERT_EQ(Starts.size(), 2u) << Dump();
    EXPECT_EQ(Starts[1].second, b);
    EXPECT_EQ(Names(), (QStringList{a, b}));
    EXPECT_TRUE(Errors.contains(QStringLiteral("Playlist/folder does not exist: ") + missing)) << Dump();
}

// The expand command on an entry that is neither folder nor readable list.
TEST_F(Expansion, ExpandingAMissingFolderRemovesTheEntryAndSaysSo)
{
    const QString gone = Dir.filePath(QStringLiteral("nofolder"));
    Add(QStringLiteral("/m/a.mp3"));
    Add(gone);
    Pb->ExpandPlaylistItem(&Pl, 1);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("/m/a.mp3")});
    EXPECT_EQ(Errors, QStringList{QStringLiteral("Playlist/folder does not exist: ") + gone});
    EXPECT_TRUE(Reported(QStringLiteral("Inserted 0 tracks."), 2)) << Dump();
}

// A list that names itself (or two that name each other) would expand for ever.
TEST_F(Expansion, CircularListsStopAfterTenExpansionsAndPlayoutGoesOn)
{
    const QString b = Track(QStringLiteral("b.wav"), 1, 550);
    const QString self = Dir.filePath(QStringLiteral("self.m3u"));
    M3U(QStringLiteral("self.m3u"), {self});
    const QString x = Dir.filePath(QStringLiteral("x.m3u")), y = Dir.filePath(QStringLiteral("y.m3u"));
    M3U(QStringLiteral("x.m3u"), {y});
    M3U(QStringLiteral("y.m3u"), {x});
    for (const QString &entry : {self, x}) {
        SCOPED_TRACE(entry.toStdString());
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        Reports.clear();
        Errors.clear();
        Add(entry);
        Add(b);
        QString fn;
        EXPECT_EQ(Resolve(0, fn), 2);
        EXPECT_EQ(Errors, QStringList{QStringLiteral("Possible circular playlist reference detected.")});
        EXPECT_EQ(CountReported(QStringLiteral("Inserted 1 tracks.")), 10) << Dump();
        EXPECT_EQ(Pl.Count(), 2);
    }
    // Through Play: the track after the loop plays.
    Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
    Add(self);
    Add(b);
    Start();
    Run(Rate / 2);
    ASSERT_EQ(Starts.size(), 1u) << Dump();
    EXPECT_EQ(Starts[0].second, b);
}

// Commands resolved as Play resolves the current item: what runs, what is reported and
// the answer (0 play, 1 stop, 2 next).
TEST_F(Expansion, CommandItemsRunThroughTheExecutorAndDecideWhatFollows)
{
    const QString song = Track(QStringLiteral("song.wav"), 1, 440);
    const QString refused = QStringLiteral("This command is not supported in the playlist.");
    const struct
    {
        const char *item;
        bool secondary, autoRemoveStop;
        QString strRes, errMsg;
        int want;
        const char *ran; // nullptr: the executor is not called
        QString fnAfter; // the file to play for answer 0
        bool removed;
        QString error;
    } cases[] = {
        {"stop.command", false, true, {}, {}, 1, "stop", {}, true, {}},
        {"stop.command", false, false, {}, {}, 1, "stop", {}, false, {}},
        {"fadeout 3000.command", false, true, {}, {}, 1, "fadeout 3000", {}, false, {}},
        {"fadeout.command", false, false, {}, QStringLiteral("No stream to fade."), 1, "fadeout", {}, false,
         QStringLiteral("No stream to fade.")},
        {"next.command", false, false, {}, {}, 2, nullptr, {}, false, refused},
        {"play.command", false, false, {}, {}, 2, nullptr, {}, false, refused},
        {"next.command", true, false, {}, {}, 2, "next", {}, false, {}},
        {"play.command", true, false, {}, {}, 2, "play", {}, false, {}},
        {"setvol 50.command", false, false, {}, {}, 2, "setvol 50", {}, false, {}},
        {"getfile news.command", false, false, song, {}, 0, "getfile news", song, false, {}},
        {"playrequestedsong.command", false, false, song, {}, 0, "playrequestedsong", song, false, {}},
        {"getfile nothing.command", false, false, {}, QStringLiteral("File not found."), 0, "getfile nothing", {},
         false, QStringLiteral("File not found.")},
        {"Hello world.command", false, false, {}, {}, 0, nullptr, QStringLiteral("Hello world.command"), false,
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.item) + (c.secondary ? " secondary" : ""));
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        Reports.clear();
        Errors.clear();
        Commands.clear();
        Pb->ExternalProcs().IsSecondary = c.secondary;
        Profile.AutoRemoveStop = c.autoRemoveStop;
        CmdResult = TScheduleCmdRes();
        CmdResult.StrRes = c.strRes;
        CmdResult.ErrMsg = c.errMsg;
        const QString item = QString::fromLatin1(c.item);
        Add(QStringLiteral("/m/before.mp3"));
        Add(item);
        Add(QStringLiteral("/m/after.mp3"));
        QString fn;
        EXPECT_EQ(Resolve(1, fn), c.want);
        const QString text = item.left(item.size() - 8);
        if (c.ran) {
            ASSERT_EQ(Commands.size(), 1u);
            EXPECT_EQ(Commands[0].first, QString::fromLatin1(c.ran));
            EXPECT_EQ(Commands[0].second, -1);
        } else {
            EXPECT_TRUE(Commands.empty());
        }
        if (GetCommandKind(text) != ckNone) {
            EXPECT_TRUE(Reported(QStringLiteral("Command: ") + text, 3)) << Dump();
        } else {
            EXPECT_TRUE(Reports.empty()) << Dump();
        }
        if (c.want == 0) {
            EXPECT_EQ(fn, c.fnAfter);
        }
        EXPECT_EQ(Pl.Count(), c.removed ? 2 : 3);
        EXPECT_EQ(Errors, c.error.isEmpty() ? QStringList() : QStringList{c.error});
    }
    // Without an executor a command item is an ordinary entry (it fails when played).
    Pb->ExternalProcs().ExecCmd = nullptr;
    Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
    Commands.clear();
    Add(QStringLiteral("stop.command"));
    QString fn;
    EXPECT_EQ(Resolve(0, fn), 0);
    EXPECT_EQ(fn, QStringLiteral("stop.command"));
    EXPECT_EQ(Pl.Count(), 1);
}

// A stop item after a playing track: the track plays to its end, the item goes and
// nothing more starts.
TEST_F(Expansion, StopItemRemovesItselfAndPlayoutStops)
{
    Profile.AutoRemoveStop = true;
    const QString a = Track(QStringLiteral("a.wav"), 1, 440), b = Track(QStringLiteral("b.wav"), 1, 550);
    Add(a);
    Add(QStringLiteral("stop.command"));
    Add(b);
    Start();
    Run(Rate * 5 / 2);
    ASSERT_EQ(Starts.size(), 1u) << Dump();
    EXPECT_EQ(Stops, 1);
    ASSERT_EQ(Commands.size(), 1u);
    EXPECT_EQ(Commands[0].first, QStringLiteral("stop"));
    EXPECT_EQ(Names(), (QStringList{a, b}));
    EXPECT_EQ(SilentWindows(0, Rate * 9 / 10), 0); // a plays whole: no mix into a command
    EXPECT_EQ(SilentWindows(Rate * 11 / 10, Rate * 5 / 2), (Rate * 5 / 2 - Rate * 11 / 10) / vctest::Chunk);
    EXPECT_TRUE(Errors.isEmpty()) << Dump();
}

// In a main or auxiliary player next and play items are refused and stepped over; an
// overlay player runs them.
TEST_F(Expansion, NextAndPlayItemsAreRefusedUnlessSecondary)
{
    const QString b = Track(QStringLiteral("b.wav"), 1, 550);
    for (bool secondary : {false, true}) {
        SCOPED_TRACE(secondary);
        Pb->ExternalProcs().IsSecondary = secondary;
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        Starts.clear();
        Reports.clear();
        Errors.clear();
        ErrorsSeen = 0;
        Commands.clear();
        Add(QStringLiteral("next.command"));
        Add(b);
        Start();
        StepOver();
        ErrorsSeen = Errors.size(); // the hand-over has run: nothing to wait for
        Run(Rate / 2);
        ASSERT_EQ(Starts.size(), 1u) << Dump();
        EXPECT_EQ(Starts[0].second, b);
        EXPECT_EQ(Errors.contains(QStringLiteral("This command is not supported in the playlist.")), !secondary);
        EXPECT_EQ(Commands.size(), secondary ? 1u : 0u);
        Pb->Stop(0);
        Run(Rate / 10);
    }
}

TEST_F(Expansion, GetFileItemPlaysTheFileItReturns)
{
    const QString news = Track(QStringLiteral("news.wav"), 1.5, 880), b = Track(QStringLiteral("b.wav"), 1, 550);
    CmdResult.StrRes = news;
    Add(QStringLiteral("getfile news.command"));
    Add(b);
    Start();
    ASSERT_NE(Pb->MainStream(), nullptr) << Dump();
    EXPECT_EQ(Pb->MainStream()->FN(), news);
    EXPECT_EQ(Pl.Count(), 2);
    Run(Rate * 2);
    ASSERT_EQ(Starts.size(), 2u) << Dump();
    EXPECT_EQ(Starts[1].second, b);
    EXPECT_TRUE(Errors.isEmpty()) << Dump();
}

// A getfile that yields a playlist: the command item is replaced by its tracks (with the
// item's event) and the first of them plays.
TEST_F(Expansion, GetFileItemReturningAPlaylistIsReplacedByItsTracks)
{
    const QStringList t = Tracks(QStringLiteral("t"), 3);
    const QString list = M3U(QStringLiteral("fetched.m3u"), t);
    const QString b = Track(QStringLiteral("b.wav"), 1, 550);
    CmdResult.StrRes = list;
    TPlaylistAddParams p;
    p.EventId = 31;
    p.Scheduled = true;
    Pl.AddTrack(QStringLiteral("getfile ads.command"), p);
    Add(b);
    Start();
    ASSERT_EQ(Starts.size(), 1u) << Dump();
    EXPECT_EQ(Starts[0].second, t[0]);
    EXPECT_EQ(Names(), QStringList(t) << b);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Pl.GetPlaylistItem(i)->EventId, 31);
        EXPECT_TRUE(Pl.GetPlaylistItem(i)->Scheduled);
    }
    EXPECT_EQ(Released, QStringList{list}); // the fetched file may go once it is read
    ASSERT_EQ(Commands.size(), 1u);
    EXPECT_EQ(Commands[0].first, QStringLiteral("getfile ads"));
    Run(Rate * 5);
    ASSERT_EQ(Starts.size(), 4u) << Dump();
    EXPECT_EQ(Starts[3].second, b);
    EXPECT_TRUE(Errors.isEmpty()) << Dump();
}

// The replaced entry stood in the play queue: its tracks from the second on join the
// end of the queue, the first takes the entry's place in the playlist only.
TEST_F(Expansion, QueuedEntrysTracksFromTheSecondOnAreQueued)
{
    const QStringList t = Tracks(QStringLiteral("t"), 4);
    const QString list = M3U(QStringLiteral("q.m3u"), t);
    Pb->SetCurrentPlaylist(&Pl);
    Add(QStringLiteral("/m/x.mp3"));
    TPlaylistItem *entry = Pl.AddTrack(list, TPlaylistAddParams());
    TPlaylistItem *z = Pl.AddTrack(QStringLiteral("/m/z.mp3"), TPlaylistAddParams());
    Pb->PlaybackQueue().Add(&Pl, entry);
    Pb->PlaybackQueue().Add(&Pl, z);
    EXPECT_EQ(Pb->InsertListItem(&Pl, 1, QString()), 4);
    QStringList queued;
    for (int i = 0; i < Pb->PlaybackQueue().Count(); ++i)
        queued << Pb->PlaybackQueue().GetItem(i).Item->FN;
    EXPECT_EQ(queued, (QStringList{QStringLiteral("/m/z.mp3"), t[1], t[2], t[3]}));

    // An entry that was not queued queues nothing.
    Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
    Pl.AddTrack(list, TPlaylistAddParams());
    EXPECT_EQ(Pb->InsertListItem(&Pl, 0, QString()), 4);
    EXPECT_EQ(Pb->PlaybackQueue().Count(), 0);
}

// Played from the queue, the entry leaves the queue before it is expanded; the first
// track plays and the rest are not queued.
TEST_F(Expansion, QueuedEntryPlayedNowLeavesTheQueueEmpty)
{
    const QStringList t = Tracks(QStringLiteral("t"), 3);
    const QString list = M3U(QStringLiteral("q.m3u"), t);
    TPlaylistItem *entry = Pl.AddTrack(list, TPlaylistAddParams());
    Pb->SetCurrentPlaylist(&Pl);
    Pb->PlaybackQueue().Add(&Pl, entry);
    Start();
    ASSERT_EQ(Starts.size(), 1u) << Dump();
    EXPECT_EQ(Starts[0].second, t[0]);
    EXPECT_EQ(Pb->PlaybackQueue().Count(), 0);
}

