/*
 * Drives TPlaylist through its public calls and checks the order, notifications and states that
 * come back. The base fixture counts change notifications, a derived one adds a temporary folder
 * for playlist files, and a recording playback captures what the list reports to whoever plays it.
 * The loading tests swap in a main-thread loader through the factory, so the list's delay and
 * restarts can be followed by running the event loop. The factory, the shutdown flag and the time
 * zone offset are shared by the whole process, so tests that set one put it back.
 */
#include "playback/playlist.h"

#include "core/datafolder.h"
#include "core/settingsstore.h"
#include "core/threadassert.h"
#include "playback/m3u.h"
#include "playback/playliststate.h"
#include "playback/titlemacros.h"
#include "playback/tests/testsettings.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>

namespace {

// What a playback sees of the playlists it plays from.
class TRecordingPlayback : public IPlaylistPlayback
{
public:
    TPlaylist *Current = nullptr;
    // The list writes here through SetLastStartedIndex when its current item moves. Clearing the
    // whole list leaves -2, which differs from this starting value of -1.
    int32_t LastStarted = -1;
    // The list compares a track whose information arrives with this one and calls
    // NextTrackInfoUpdated on a match.
    TPlaylistItem *Next = nullptr;
    QStringList Log;
    int Changes = 0;
    int Cleanups = 0;
    int NextUpdates = 0;

    TPlaylist *CurrentPlaylist() const override { return Current; }
    int32_t LastStartedIndex() const override { return LastStarted; }
    void SetLastStartedIndex(int32_t AIndex) override { LastStarted = AIndex; }
    void DebugLog(const QString &AText) override { Log << AText; }
    void PlaylistChanged(TPlaylist *) override { ++Changes; }
    void QueueCleanup() override { ++Cleanups; }
    TPlaylistItem *NextTrack() const override { return Next; }
    void NextTrackInfoUpdated() override { ++NextUpdates; }
    TTrackListBase *TrackList() const override { return nullptr; }
};

// Gives the order as file names, so one comparison covers both the sequence and the count.
QStringList Names(const TPlaylist &pl)
{
    QStringList r;
    for (int i = 0; i < pl.Count(); ++i)
        r << pl.GetPlaylistItem(i)->FN;
    return r;
}

class Playlist : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pl.OnPlaylistChange.connect([this] { ++changes; });
    }
    // Appends /m/0.mp3, /m/1.mp3 and so on. Since the number is in the name, a later order shows
    // where an item came from.
    void Fill(int n)
    {
        for (int i = 0; i < n; ++i)
            pl.AddTrack(QStringLiteral("/m/%1.mp3").arg(i), params);
        // The adds above notify too; zeroing the counter lets a test count its own changes from
        // here.
        changes = 0;
    }

    // Declared before pl, so it is built before the list and destroyed after it.
    TTestSettings settings;
    TPlaylist pl;
    TPlaylistAddParams params;
    int changes = 0;
};

TEST_F(Playlist, OneNotificationPerOutermostUpdate)
{
    TRecordingPlayback pb;
    pl.SetPlayback(&pb);
    pl.BeginUpdate();
    pl.BeginUpdate();
    pl.AddTrack(QStringLiteral("/m/a.mp3"), params);
    // The inner end only lowers the nesting depth: nothing is sent, and its id 5 is not logged.
    // The id that reaches the log is that of the outermost end, 6.
    pl.EndUpdate(5, true);
    EXPECT_EQ(changes, 0);
    pl.EndUpdate(6, true);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(pb.Log.contains(QStringLiteral("PlaylistEndUpdate; Id=6")));
    EXPECT_FALSE(pb.Log.contains(QStringLiteral("PlaylistEndUpdate; Id=5")));
    EXPECT_TRUE(pb.Log.contains(QStringLiteral("PlaylistChanged; Id=8")));
    EXPECT_EQ(pb.Changes, 1);

    pl.BeginUpdate();
    pl.AddTrack(QStringLiteral("/m/b.mp3"), params);
    // With false as the second argument the outermost end is silent: the track is in, so Count is
    // 2, but changes stays at 1.
    pl.EndUpdate(7, false);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pl.Count(), 2);
}

TEST_F(Playlist, AddTrackPlacesAndClassifies)
{
    Fill(2);
    TPlaylistAddParams p;
    p.Position = 1;
    p.Scheduled = true;
    p.EventId = 9;
    p.EventName = QStringLiteral("News");
    p.DurationLimit = 30;
    p.BroadcastTitle = QStringLiteral("On air");
    TPlaylistItem *c = pl.AddTrack(QStringLiteral("Intro talk.comment"), p);
    // A position past the end is not an error here. The list has three items by now, so 99 becomes
    // an append at index 3.
    p.Position = 99;
    TPlaylistItem *h = pl.AddTrack(QStringLiteral("9.HOURMARKER"), p);
    EXPECT_EQ(pl.IndexOf(c), 1);
    EXPECT_EQ(pl.IndexOf(h), 3);
    // The kind comes from the extension, whatever its case: .HOURMARKER in capitals is recognised
    // too.
    EXPECT_EQ(c->Kind, TPlaylistItemKind::ikComment);
    EXPECT_EQ(h->Kind, TPlaylistItemKind::ikHourMarker);
    EXPECT_TRUE(c->Scheduled);
    EXPECT_EQ(c->EventId, 9);
    EXPECT_EQ(c->EventName, QStringLiteral("News"));
    EXPECT_EQ(c->DurationLimit, 30);
    EXPECT_EQ(c->BroadcastTitle, QStringLiteral("On air"));
    // Without tags the title is the file name less its folder and extension, so /m/0.mp3 gives "0"
    // below.
    EXPECT_EQ(c->TrackTitle, QStringLiteral("Intro talk"));
    EXPECT_EQ(c->T.Filename, c->FN);
    EXPECT_EQ(pl.GetPlaylistItem(0)->TrackTitle, QStringLiteral("0"));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(pl.GetItemById(h->ItemId), h);
    EXPECT_EQ(pl.GetItemById(-5), nullptr);
}

TEST_F(Playlist, OutOfRange)
{
    Fill(2);
    // Caught by hand instead of with EXPECT_THROW because the text matters: it names the index
    // asked for and the count, 5 and 2.
    try {
        pl.GetPlaylistItem(5);
        FAIL();
    } catch (const EArgumentOutOfRangeException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Argument out of range (5/2)."));
    }
    // Edits throw another type than the read above. For deleting and moving, an index equal to the
    // count is already outside.
    EXPECT_THROW(pl.DelTrack(2), EListError);
    EXPECT_THROW(pl.Move(0, 2), EListError);
    EXPECT_THROW(pl.Exchange(-1, 0), EListError);
    EXPECT_THROW(pl.InsertItem(std::make_unique<TPlaylistItem>(), 3), EListError);
    // The range is checked before anything is touched, so a refused edit leaves neither a changed
    // list nor a notification.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(pl.Count(), 2);
    // For an insert the count itself is a valid position and means the end; 3 in a list of two was
    // refused above.
    pl.InsertItem(std::make_unique<TPlaylistItem>(), 2);
    EXPECT_EQ(pl.Count(), 3);
}

TEST_F(Playlist, CurrentTrackFollowsItsItem)
{
    Fill(4);
    TRecordingPlayback pb;
    pb.Current = &pl;
    pl.SetPlayback(&pb);
    int currentEvents = 0;
    pl.OnCurrentTrackChanged.connect([&](TPlaylist *) { ++currentEvents; });
    TPlaylistItem *third = pl.GetPlaylistItem(2);
    pl.SetCurrentTrack(third);
    // Setting the same item again is not filtered out: the event fires a second time, hence two
    // events.
    pl.SetCurrentTrack(third);
    EXPECT_EQ(currentEvents, 2);
    EXPECT_EQ(pl.GetCurrentTrackIndex(), 2);
    // The order becomes 2, 0, 1, 3. The current track is tied to the item and not to its index, so
    // the index follows to 0.
    pl.Move(2, 0);
    EXPECT_EQ(pl.GetCurrentTrackIndex(), 0);
    EXPECT_EQ(pb.LastStarted, 0); // the playback learns where its item went
    pl.Exchange(0, 3);
    EXPECT_EQ(pl.CurrentTrackIndex(), 3);
    // Returns the index the item had. As it was the current one, the list is left with no current
    // track.
    EXPECT_EQ(pl.Remove(third), 3);
    EXPECT_EQ(pl.CurrentTrack(), nullptr);
    EXPECT_EQ(pl.GetCurrentTrackIndex(), -1);
}

TEST_F(Playlist, RemoveOfAForeignItemStillNotifies)
{
    Fill(1);
    TRecordingPlayback pb;
    pl.SetPlayback(&pb);
    // The item was never put in the list, so the search gives -1. The notification still goes out,
    // which means a notification is no proof that something was removed; test the result.
    TPlaylistItem stranger;
    EXPECT_EQ(pl.Remove(&stranger), -1);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(pb.Log.contains(QStringLiteral("PlaylistChanged; Id=5")));
}

TEST_F(Playlist, Relocate)
{
    Fill(5);
    // The second argument is an offset from the old place. Items 1 and 2 are taken out, leaving 0,
    // 3, 4, and the block goes back in at 1 + 2 = 3.
    pl.Relocate({1, 2}, 2);
    EXPECT_EQ(Names(pl), QStringList({"/m/0.mp3", "/m/3.mp3", "/m/4.mp3", "/m/1.mp3", "/m/2.mp3"}));
    EXPECT_EQ(changes, 1);
    // The block at 3 and 4 moves up by three, to 3 - 3 = 0.
    pl.Relocate({3, 4}, -3);
    EXPECT_EQ(Names(pl), QStringList({"/m/1.mp3", "/m/2.mp3", "/m/0.mp3", "/m/3.mp3", "/m/4.mp3"}));
    // Nothing at all for a set that leaves the list, is not ascending, or is empty.
    pl.Relocate({3, 4}, 1);
    pl.Relocate({2, 1}, 1);
    pl.Relocate({}, 1);
    // Moving 3 and 4 by one would need index 5 in a list of five, and the call is refused whole
    // instead of being cut to fit. The count still holds just the two moves that worked.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Names(pl), QStringList({"/m/1.mp3", "/m/2.mp3", "/m/0.mp3", "/m/3.mp3", "/m/4.mp3"}));
}

TEST_F(Playlist, ClearAroundTheCurrentTrack)
{
    Fill(5);
    TRecordingPlayback pb;
    pb.Current = &pl;
    pb.LastStarted = 2;
    pl.SetPlayback(&pb);
    pl.SetCurrentTrack(pl.GetPlaylistItem(2));
    // Below means after the current track: indexes 3 and 4 go, and the current one stays.
    pl.ClearPlaylist(TPlaylistClearFlag::cfBelow);
    EXPECT_EQ(Names(pl), QStringList({"/m/0.mp3", "/m/1.mp3", "/m/2.mp3"}));
    // The two items before the current one go, so its index drops from 2 to 0.
    pl.ClearPlaylist(TPlaylistClearFlag::cfAbove);
    EXPECT_EQ(Names(pl), QStringList({"/m/2.mp3"}));
    EXPECT_EQ(pl.GetCurrentTrackIndex(), 0);
    pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
    EXPECT_EQ(pl.Count(), 0);
    EXPECT_EQ(pl.CurrentTrack(), nullptr);
    EXPECT_EQ(pb.LastStarted, -2);
    // At least one cleanup is queued per clear; the exact number is left open.
    EXPECT_GE(pb.Cleanups, 3);
}

TEST_F(Playlist, FiveLevelsOfUndo)
{
    // Six snapshots are pushed, holding 0 to 5 items. The list keeps five, so the oldest, the
    // empty one, drops out and undoing ends at one item, not at none.
    for (int i = 0; i < 6; ++i) {
        pl.AddUndo();
        pl.AddTrack(QStringLiteral("/m/%1.mp3").arg(i), params);
    }
    // The first item is in all five snapshots that remain, so each undo can find its copy and make
    // that current.
    pl.SetCurrentTrack(pl.GetPlaylistItem(0));
    const int32_t firstId = pl.GetPlaylistItem(0)->ItemId;
    for (int expected = 5; expected >= 1; --expected) {
        ASSERT_TRUE(pl.CanUndo());
        pl.Undo();
        EXPECT_EQ(pl.Count(), expected);
        // The copy of the current item stays current.
        EXPECT_EQ(pl.CurrentTrack(), pl.GetPlaylistItem(0));
    }
    EXPECT_NE(pl.GetPlaylistItem(0)->ItemId, firstId); // restored items are new objects
    // A snapshot without the current item leaves none current.
    pl.AddUndo();
    pl.AddTrack(QStringLiteral("/m/new.mp3"), params);
    // The new track came after the snapshot, so the undo has no copy of it to make current.
    pl.SetCurrentTrack(pl.GetPlaylistItem(1));
    pl.Undo();
    EXPECT_EQ(pl.CurrentTrack(), nullptr);
    pl.AddTrack(QStringLiteral("/m/more.mp3"), params);
    EXPECT_FALSE(pl.CanUndo());
    // With no snapshot left, Undo does nothing: the two items stay.
    pl.Undo();
    EXPECT_EQ(pl.Count(), 2);
}

TEST_F(Playlist, SortPushesAnUndo)
{
    Fill(3);
    // Comparing b with a reverses the order, so a sort that did nothing would show.
    pl.SortList(0, -1, [](int, const TPlaylistItem *a, const TPlaylistItem *b) { return a->FN.compare(b->FN); });
    EXPECT_EQ(Names(pl), QStringList({"/m/2.mp3", "/m/1.mp3", "/m/0.mp3"}));
    EXPECT_EQ(changes, 1);
    // The test took no snapshot itself; the one restored here was pushed by SortList before it
    // reordered the list.
    pl.Undo();
    EXPECT_EQ(Names(pl), QStringList({"/m/0.mp3", "/m/1.mp3", "/m/2.mp3"}));
}

TEST_F(Playlist, ShutdownSilencesNotification)
{
    vc::SetPlaybackShutdown(true);
    pl.AddTrack(QStringLiteral("/m/a.mp3"), params);
    // Reset before the check, as the flag is global and would silence the lists of later tests
    // too.
    vc::SetPlaybackShutdown(false);
    EXPECT_EQ(changes, 0);
}

TEST_F(Playlist, Registry)
{
    auto other = std::make_unique<TPlaylist>();
    const TPlaylist *p = other.get();
    EXPECT_TRUE(TPlaylist::Exists(p));
    EXPECT_TRUE(TPlaylist::AllPlaylists().contains(&pl));
    // Ids grow in order of construction, and the fixture's list was built first.
    EXPECT_GT(other->PlaylistId(), pl.PlaylistId());
    other.reset();
    // The pointer is stale by now; it serves as a bare address to ask whether the list took itself
    // out of the registry when it was destroyed.
    EXPECT_FALSE(TPlaylist::Exists(p));
}

// ---- inserting playlist files and folders ------------------------------------------------------

class PlaylistFiles : public Playlist
{
protected:
    void SetUp() override
    {
        // The base connects the change counter. Without this call changes would stay at 0 in the
        // tests of this fixture.
        Playlist::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    QString Path(const QString &rel) const { return dir.path() + u'/' + rel; }
    // Writes the state file that belongs to playlist fn, under the same name with .state added.
    // States match entries by position, and the cue-in of 1000 + i tells which state reached which
    // item. A playedIndex outside the range marks none as played.
    void WriteState(const QString &fn, int items, int playedIndex)
    {
        TPlaylistState st;
        for (int i = 0; i < items; ++i) {
            TPlaylistStateItem *s = st.C()->Add();
            s->Played = i == playedIndex;
            s->Scheduled = true;
            s->CueIn = 1000 + i;
            s->Level = -1.5;
        }
        WriteComponentFile(&st, fn + QStringLiteral(".state"));
    }
    QTemporaryDir dir;
};

TEST_F(PlaylistFiles, InsertAtAPositionWithItsState)
{
    Fill(4);
    ASSERT_TRUE(vctest::writeFile(Path(QStringLiteral("a.m3u8")), "#EXTM3U\na.mp3\nb.mp3\nc.mp3\nd.mp3\n"));
    WriteState(Path(QStringLiteral("a.m3u8")), 4, 1);
    TPlaylistAddParams p;
    p.Position = 3;
    // Asks for the played marks. Cue-in and level come over as well, while the scheduled marks,
    // set for all entries in the file, are left out.
    p.LoadFlags = lfLoadPlayed;
    EXPECT_EQ(pl.InsertTracks(Path(QStringLiteral("a.m3u8")), p), 4);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(pl.Count(), 8);
    // Relative entries are resolved against the folder of the playlist file. The four go in at 3
    // to 6, which pushes /m/3.mp3 from 3 to 7.
    EXPECT_EQ(pl.GetPlaylistItem(3)->FN, Path(QStringLiteral("a.mp3")));
    EXPECT_EQ(pl.GetPlaylistItem(6)->FN, Path(QStringLiteral("d.mp3")));
    EXPECT_EQ(pl.GetPlaylistItem(7)->FN, QStringLiteral("/m/3.mp3"));
    EXPECT_EQ(pl.GetPlaylistItem(3)->CueIn, 1000);
    EXPECT_EQ(pl.GetPlaylistItem(6)->CueIn, 1003);
    EXPECT_EQ(pl.GetPlaylistItem(4)->Level, -1.5);
    EXPECT_TRUE(pl.GetPlaylistItem(4)->Played);
    EXPECT_FALSE(pl.GetPlaylistItem(3)->Played);
    EXPECT_FALSE(pl.GetPlaylistItem(4)->Scheduled); // not asked for

    // A state of another length is not applied.
    WriteState(Path(QStringLiteral("a.m3u8")), 3, 0);
    TPlaylist other;
    EXPECT_EQ(other.InsertTracks(Path(QStringLiteral("a.m3u8")), TPlaylistAddParams()), 4);
    // Three states cannot be matched to four entries, so none is used: the cue-in keeps its unset
    // value of -1, and the tracks still go in.
    EXPECT_EQ(other.GetPlaylistItem(0)->CueIn, -1);
    // A damaged state is ignored.
    ASSERT_TRUE(vctest::writeFile(Path(QStringLiteral("a.m3u8.state")), "TPF0\x0eTPlaylistSt"));
    // The file breaks off in the middle of the class name. The failed read costs the state and not
    // the tracks.
    TPlaylist third;
    EXPECT_EQ(third.InsertTracks(Path(QStringLiteral("a.m3u8")), TPlaylistAddParams()), 4);
    EXPECT_EQ(third.GetPlaylistItem(0)->CueIn, -1);
}

// A playlist file inserted in one step gives the list that adding its entries one at a time
// from the same position gives: order, names, kinds and titles.
class PlaylistBatch : public PlaylistFiles, public ::testing::WithParamInterface<int>
{
};

// Builds the expected list with AddTrack, entry by entry, and compares it with what a single
// InsertTracks makes of the same file. The file mixes a comment, an hour marker, a stream, a pause
// and relative names, so a shortcut in the batch path that treats one of them differently shows
// up.
TEST_P(PlaylistBatch, SameItemsAsAddingOneAtATime)
{
    // Set before the first track is added, since titles are formatted as items go in.
    settings.Format = QStringLiteral("%artist - %title (%filename_ext, %len)");
    const QString file = Path(QStringLiteral("mix.m3u8"));
    ASSERT_TRUE(vctest::writeFile(file, "#EXTM3U\n/m/Band - Song.mp3\nNews.comment\n10:00.hourmarker\n"
                                        "#EXTINF:0,Radio One\nhttp://radio.example/one\npause 5\n"
                                        "Container=x\n/m/Plain.mp3\nsub/Other_-_Tune.flac\n"));
    TPlaylistEntryArr entries;
    ASSERT_GE(LoadM3UFile(file, entries), 0);
    // Both lists start with the same four tracks, so the positions mean the same in each.
    Fill(4);
    TPlaylist one;
    for (int i = 0; i < 4; ++i)
        one.AddTrack(QStringLiteral("/m/%1.mp3").arg(i), params);
    TPlaylistAddParams p;
    p.Position = GetParam();
    for (const TPlaylistEntry &e : entries) {
        one.AddTrack(e.Filename, p);
        // Stepping on keeps the entries in file order; a fixed position would reverse them. -1
        // stays, because raising it to 0 would jump to the top. Starting from -3 it runs -3, -2,
        // -1, -1, which are all appends, and 9 runs on past the end.
        if (p.Position != -1)
            ++p.Position;
    }

    TPlaylistAddParams batch;
    batch.Position = GetParam();
    EXPECT_EQ(pl.InsertTracks(file, batch), int(entries.size()));
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(Names(pl), Names(one));
    for (int i = 0; i < pl.Count(); ++i) {
        EXPECT_EQ(pl.GetPlaylistItem(i)->TrackTitle, one.GetPlaylistItem(i)->TrackTitle) << i;
        EXPECT_EQ(pl.GetPlaylistItem(i)->Kind, one.GetPlaylistItem(i)->Kind) << i;
    }
}

// Appending (-1 and any other negative), at the top, inside, at the end and past it.
INSTANTIATE_TEST_SUITE_P(Positions, PlaylistBatch, ::testing::Values(-1, -3, 0, 2, 4, 9));

TEST_F(PlaylistFiles, OneInsertFormatsEveryTitleAtOneStationTime)
{
    // The station's own zone, far from the machine's: a batch clock without the offset shows.
    UpdateTimeZoneOffset(QStringLiteral("+05:30"));
    settings.Format = QStringLiteral("%title %yyyy-%mm-%dd %hh:%nn:%ss %ampm");
    QByteArray text = "#EXTM3U\n";
    for (int i = 0; i < 300; ++i)
        text += "/m/Artist - Song " + QByteArray::number(i) + ".mp3\n";
    ASSERT_TRUE(vctest::writeFile(Path(QStringLiteral("long.m3u8")), text));
    // Taken just before and after the insert, these two moments bracket the clock reading behind
    // the titles.
    const QDateTime before = NowInTimeZone();
    ASSERT_EQ(pl.InsertTracks(Path(QStringLiteral("long.m3u8")), params), 300);
    const QDateTime after = NowInTimeZone();
    UpdateTimeZoneOffset(QString());

    // The moment of the first title, within the insert, is the moment of every title.
    const auto titleAt = [](const TPlaylistItem *AItem, const QDateTime &AAt) {
        // Formats at a given moment and not at the current one, so the expected titles can be
        // rebuilt after the insert.
        return vc::FormatTrackTitleAt(AItem->T, QString(), false, AAt);
    };
    const TPlaylistItem *first = pl.GetPlaylistItem(0);
    QDateTime at;
    // Tries the bracket second by second until the first title comes out the same. The extra
    // second covers fractions: from 0.9 to 2.1 the steps are 0.9, 1.9 and 2.9, and without it
    // second 2 would not be tried.
    for (QDateTime m = before; m <= after.addSecs(1) && !at.isValid(); m = m.addSecs(1))
        if (titleAt(first, m) == first->TrackTitle)
            at = m;
    ASSERT_TRUE(at.isValid()) << first->TrackTitle.toStdString();
    // With a clock read per title, an insert that runs over a second boundary would give later
    // tracks another time and fail here.
    for (int i = 0; i < pl.Count(); ++i)
        EXPECT_EQ(pl.GetPlaylistItem(i)->TrackTitle, titleAt(pl.GetPlaylistItem(i), at)) << i;
}

TEST_F(PlaylistFiles, UnreadableFileInsertsNothingButNotifies)
{
    Fill(1);
    // An unreadable file gives -1 and not a count of 0, so a caller can tell it from a list
    // without entries.
    EXPECT_EQ(pl.InsertTracks(Path(QStringLiteral("missing.m3u8")), params), -1);
    EXPECT_EQ(pl.Count(), 1);
    EXPECT_EQ(changes, 1);
}

TEST_F(PlaylistFiles, BroadcastTitlesOfStreamsAndPauses)
{
    ASSERT_TRUE(vctest::writeFile(Path(QStringLiteral("b.m3u8")),
                                  "#EXTM3U\n#EXTINF:0,Radio One\nhttp://radio.example/one\n#EXTINF:30,Break\npause #30\n"
                                  "#EXTINF:10,Song title\nsong.mp3\n"));
    EXPECT_EQ(pl.InsertTracks(Path(QStringLiteral("b.m3u8")), params), 3);
    // The text of the EXTINF line becomes the broadcast title for streams and pauses. For an
    // ordinary file it is dropped, as the third item shows.
    EXPECT_EQ(pl.GetPlaylistItem(0)->BroadcastTitle, QStringLiteral("Radio One"));
    EXPECT_EQ(pl.GetPlaylistItem(1)->BroadcastTitle, QStringLiteral("Break"));
    EXPECT_EQ(pl.GetPlaylistItem(2)->BroadcastTitle, QString());
    TPlaylistAddParams p;
    p.BroadcastTitle = QStringLiteral("Event title");
    TPlaylist other;
    other.InsertTracks(Path(QStringLiteral("b.m3u8")), p);
    // A title given in the parameters takes precedence over the one in the file.
    EXPECT_EQ(other.GetPlaylistItem(0)->BroadcastTitle, QStringLiteral("Event title"));
}

TEST_F(PlaylistFiles, RelativeNamesUnderTheUserFolderAndDirectText)
{
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("Playlists"))));
    ASSERT_TRUE(vctest::writeFile(Path(QStringLiteral("Playlists/c.m3u8")), "#EXTM3U\nx.mp3\n"));
    TPlaylistAddParams p;
    p.UserDir = dir.path() + QStringLiteral("/");
    // The leading backslash does not make the name absolute: it is joined to UserDir, with both
    // kinds of slash accepted. The entry x.mp3 is then resolved from the Playlists folder and not
    // from UserDir.
    EXPECT_EQ(pl.InsertTracks(QStringLiteral("\\Playlists/c.m3u8"), p), 1);
    EXPECT_EQ(pl.GetPlaylistItem(0)->FN, Path(QStringLiteral("Playlists/x.mp3")));

    TPlaylistAddParams direct;
    // The first argument is now the playlist's text itself and not a file name.
    direct.PlaylistDirectInput = true;
    direct.UserDir = dir.path() + QStringLiteral("/");
    EXPECT_EQ(pl.InsertTracks(QStringLiteral("#EXTM3U\n/m/y.mp3\nstop.command\n"), direct), 2);
    // Index 2, because x.mp3 from the first insert is still at 0. A command entry keeps its bare
    // name and gets no folder in front.
    EXPECT_EQ(pl.GetPlaylistItem(2)->FN, QStringLiteral("stop.command"));
}

TEST_F(PlaylistFiles, FolderWithTrailingSlashIsShuffled)
{
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("f"))));
    QStringList sorted;
    for (int i = 0; i < 30; ++i) {
        // Padded to two digits so that sorting by text equals sorting by number; unpadded, 10
        // would come before 2.
        const QString name = QStringLiteral("f/%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(vctest::writeFile(Path(name), "x"));
        sorted << Path(name);
    }
    // Not an audio file, so the count below must stay at 30.
    ASSERT_TRUE(vctest::writeFile(Path(QStringLiteral("f/notes.txt")), "x"));
    TPlaylistAddParams p;
    p.IsFolder = true;
    EXPECT_EQ(pl.InsertTracks(Path(QStringLiteral("f")), p), 30);
    EXPECT_EQ(Names(pl), sorted);
    TPlaylist shuffled;
    EXPECT_EQ(shuffled.InsertTracks(Path(QStringLiteral("f/")), p), 30);
    QStringList names = Names(shuffled);
    // With 30 files a shuffle that happens to give the sorted order is too unlikely to matter.
    // Sorting the names again then proves that none was lost or doubled.
    EXPECT_NE(names, sorted);
    names.sort();
    EXPECT_EQ(names, sorted);
}

// ---- background information loading -----------------------------------------------------------

// A loader that does its work on the main thread in steps, as the real one hands its
// results over; enough to see when playlists start and stop loaders.
class TStepLoader : public ITrackInfoLoader
{
public:
    // Shared by all loaders, as the list creates them out of the test's reach. A test must zero
    // both counters before it starts.
    static inline int Started = 0;
    static inline int Terminated = 0;

    explicit TStepLoader(TPlaylist *APlaylist) : FPlaylist(APlaylist) {}
    void Start() override
    {
        ++Started;
        Step(0);
    }
    // Gives up the loader, which deletes itself, so the caller must not use the pointer
    // afterwards. The flag goes up at once, and a step that is already queued then ends without
    // touching the list.
    void TerminateAndRelease() override
    {
        ++Terminated;
        *FTerminated = true;
        // Deferred because the call can come from inside a step, through the list's reaction to an
        // update; deleting at once would pull the object from under that step.
        QTimer::singleShot(0, [this] { delete this; });
    }

private:
    // Queues the work for one item and returns, so the test's own code and the list's timers run
    // between items.
    void Step(int AIndex)
    {
        // The closure holds its own share of the flag. If the loader is deleted before the timer
        // fires, the flag is still there to be read, which is why it is tested before anything
        // that goes through this.
        auto flag = FTerminated;
        QTimer::singleShot(0, [this, AIndex, flag] {
            if (*flag)
                return;
            // The count is read afresh at each step. Running past the end is reported as index -1,
            // which tells the list that the load is complete.
            if (AIndex >= FPlaylist->Count()) {
                FPlaylist->InfoLoadTrackUpdated(-1);
                return;
            }
            TPlaylistItem *item = FPlaylist->GetPlaylistItem(AIndex);
            // Items loaded by an earlier run are passed over without a report, so a second run
            // reports just the new ones.
            if (!item->InfoLoaded) {
                item->T.Artist = QStringLiteral("Loaded");
                item->T.Title = QStringLiteral("%1").arg(AIndex);
                item->T.Duration = 1000;
                item->InfoLoaded = true;
                FPlaylist->InfoLoadTrackUpdated(AIndex);
            }
            Step(AIndex + 1);
        });
    }
    TPlaylist *FPlaylist;
    std::shared_ptr<bool> FTerminated = std::make_shared<bool>(false);
};

TEST_F(Playlist, LoadsInformationOnceAfterABurstOfChanges)
{
    TStepLoader::Started = TStepLoader::Terminated = 0;
    vc::SetTrackInfoLoaderFactory([](TPlaylist *p, TTrackListBase *) { return new TStepLoader(p); });
    TRecordingPlayback pb;
    pl.SetPlayback(&pb);
    std::vector<uint32_t> updated;
    int runs = 0;
    pl.OnTrackInfoUpdated.connect([&](uint32_t i) { updated.push_back(i); });
    pl.OnTracksInfoLoaded.connect([&](TPlaylist *) { ++runs; });
    for (int i = 0; i < 5; ++i)
        pl.AddTrack(QStringLiteral("/m/%1.mp3").arg(i), params);
    // Five updates will arrive, but just the one for index 3 concerns the next track, hence the
    // single NextUpdates below.
    pb.Next = pl.GetPlaylistItem(3);
    EXPECT_EQ(TStepLoader::Started, 0); // not before the 100 ms have passed
    ASSERT_TRUE(vctest::waitUntil([&] { return runs == 1; }));
    EXPECT_EQ(TStepLoader::Started, 1);
    EXPECT_EQ(updated, std::vector<uint32_t>({0, 1, 2, 3, 4}));
    EXPECT_EQ(pl.InfoLoadState(), TPlaylistInfoLoadState::lsLoaded);
    EXPECT_EQ(pl.LastUpdatedTrackIdx(), -1);
    // The title is formatted again from the loaded artist and title; until then it came from the
    // file name.
    EXPECT_EQ(pl.GetPlaylistItem(2)->TrackTitle, QStringLiteral("Loaded - 2"));
    EXPECT_EQ(pb.NextUpdates, 1);
    EXPECT_TRUE(pb.Log.contains(QStringLiteral("NextTrack Info Update[%1,3]").arg(pl.PlaylistId())));

    // The consumer's states.
    pl.SetInfoLoadStateNeedUpdate(false);
    // A result that nobody has taken yet stays lsLoaded; asking for an update has no effect on it.
    EXPECT_EQ(pl.InfoLoadState(), TPlaylistInfoLoadState::lsLoaded);
    pl.SetInfoLoadStateDone(false);
    EXPECT_EQ(pl.InfoLoadState(), TPlaylistInfoLoadState::lsDone);
    // Once the result has been marked done, the same request does take effect.
    pl.SetInfoLoadStateNeedUpdate(false);
    EXPECT_EQ(pl.InfoLoadState(), TPlaylistInfoLoadState::lsNeedUpdate);

    // A change stops a running loader; the next run only loads what is missing.
    updated.clear();
    pl.AddTrack(QStringLiteral("/m/new.mp3"), params);
    ASSERT_TRUE(vctest::waitUntil([&] { return runs == 2; }));
    EXPECT_EQ(updated, std::vector<uint32_t>({5}));
    EXPECT_GE(TStepLoader::Terminated, 1);
    // The factory is global: left in place, it would give the lists of later tests step loaders
    // too.
    vc::SetTrackInfoLoaderFactory({});
}

TEST_F(Playlist, ChangesDuringALoadStopIt)
{
    TStepLoader::Started = TStepLoader::Terminated = 0;
    vc::SetTrackInfoLoaderFactory([](TPlaylist *p, TTrackListBase *) { return new TStepLoader(p); });
    for (int i = 0; i < 3; ++i)
        pl.AddTrack(QStringLiteral("/m/%1.mp3").arg(i), params);
    // Start only queues the first step, so the wait can end with the loader running and the list
    // not yet gone through.
    ASSERT_TRUE(vctest::waitUntil([&] { return TStepLoader::Started == 1; }));
    pl.DelTrack(0); // before the loader went through the list
    // Checked with no event loop run in between: the deletion itself stops the loader, without
    // waiting for the delay that starts the next one.
    EXPECT_EQ(TStepLoader::Terminated, 1);
    ASSERT_TRUE(vctest::waitUntil([&] {
        return TStepLoader::Started == 2 && pl.InfoLoadState() == TPlaylistInfoLoadState::lsLoaded;
    }));
    for (int i = 0; i < pl.Count(); ++i)
        EXPECT_TRUE(pl.GetPlaylistItem(i)->InfoLoaded);
    vc::SetTrackInfoLoaderFactory({});
}

} // namespace

TEST(PlaylistThreadDeathTest, ChangeFromAWorkerStopsTheProgram)
{
#ifndef VC_THREAD_ASSERTS_ACTIVE
    // Without the checks the deletion would simply go through on the worker, and there would be no
    // death to expect.
    GTEST_SKIP() << "thread checks are off in this build";
#else
    TPlaylist pl;
    pl.AddTrack(QStringLiteral("/music/a.mp3"), TPlaylistAddParams());
    EXPECT_EQ(pl.Count(), 1);
    // In this style the child process runs the test program again from the start instead of
    // continuing from a fork, which suits code that starts threads. The list above is therefore
    // built in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child, so this process keeps its list. The text is matched against
    // the child's error output, so a crash for another reason does not pass.
    EXPECT_DEATH(
        {
            std::thread t([&] { pl.DelTrack(0); });
            t.join();
        },
        "DelTrack called off the main thread");
#endif
}
