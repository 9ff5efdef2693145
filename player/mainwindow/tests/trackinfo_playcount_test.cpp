// The real main window over the real composition and a real track database: added items get
// their tags and lengths in the background (in this process, or through the helper process
// when the settings say so), the start times and the totals follow, and a library track that
// plays is counted in the database and kept in the played-tracks history.
#include "audio/engine_linein.h"
#include "audio/funcs_bass.h"
#include "controls/tagslist.h"
#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "data/tags_helperlink.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "playback/playlist.h"
#include "playback/playlist_infoloader.h"
#include "player/mainwindow/player_composition.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/mainwindow/vc_playlistzone.h"
#include "player/mainwindow/vc_zones.h"
#include "player/playout/tracklistservices.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_playedhistory.h"
#include "testsupport/testutil.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct TTagged
{
    const char *Title;
    const char *Artist;
    int Seconds;
};
const TTagged Tracks[] = {{"Morning Song", "First Band", 2}, {"Noon Song", "Second Band", 3}, {"Evening Song", "Third Band", 4}};

struct TReadCase
{
    const char *Name;
    bool Helper; // the settings' "Read tags in a separate process"
};

class TrackInfoAndPlayCount : public mainwindowtest::WindowTest, public ::testing::WithParamInterface<TReadCase>
{
protected:
    void SetUp() override
    {
        // An earlier window's shutdown in this process stopped the playlists' notices.
        vc::SetPlaybackShutdown(false);
        WindowTest::SetUp();
        if (GetParam().Helper) {
            SetTagLibUseHelper(true);
            SetTagLibLoader(std::make_unique<TTagLibExternal>(QStringLiteral(VC_HELPER_PATH)));
        } else {
            SetTagLibUseHelper(false);
            CreateTagLibLoader();
        }
        TDatabaseParams p;
        p.DBPath = Dir.filePath(QStringLiteral("tracks.db"));
        p.UsrDir = Dir.path();
        InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
        vc::ComposePlayerLayers({Station->Settings(), nullptr, MainPlayback});
        LoadFreshProfile();
        // The start times and totals below add the files' own lengths.
        PlayWithoutMixing();
        // As the shown window does: the counters, the totals label and the main timer.
        Form->StartOnAir();
    }
    void TearDown() override
    {
        if (MainPlayback)
            MainPlayback->Stop(0);
        Form->StopOnAir();
        vc::LeavePlayerLayers();
        WindowTest::TearDown();
        EXPECT_TRUE(vc::WaitForPlaylistInfoLoaders(10000));
        DoneAdditionalInfoStorage();
        FreeTagLibLoader();
        SetTagLibUseHelper(false);
        vc::SetPlaybackShutdown(false);
    }

    // A tagged MP3 of ASeconds, as an encoder writes it.
    QString Generate(const TTagged &AT)
    {
        const QString fn = Dir.filePath(QStringLiteral("%1.mp3").arg(QLatin1String(AT.Title)));
        QProcess p;
        p.start(QStringLiteral("ffmpeg"),
                {"-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(AT.Seconds),
                 "-ac", "2", "-ar", "44100", "-metadata", QStringLiteral("title=%1").arg(QLatin1String(AT.Title)),
                 "-metadata", QStringLiteral("artist=%1").arg(QLatin1String(AT.Artist)), fn});
        EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
        return fn;
    }

    // The track database's play count and last played of AFN, read with Python's sqlite3.
    QStringList StoredPlay(const QString &AFN)
    {
        QProcess p;
        p.start(QStringLiteral("python3"),
                {"-c",
                 "import sqlite3,sys\n"
                 "r=sqlite3.connect(sys.argv[1]).execute('SELECT playcount, lastplayed FROM tracks2 WHERE fn=?',"
                 "(sys.argv[2],)).fetchone()\n"
                 "print('%s|%s' % r if r else '')",
                 Dir.filePath(QStringLiteral("tracks.db")), AFN});
        EXPECT_TRUE(p.waitForFinished(30000)) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char('|'));
    }

    QTemporaryDir Dir;
};

TEST_P(TrackInfoAndPlayCount, AddedItemsAreFilledAndAPlayedLibraryTrackIsCounted)
{
    QStringList files;
    for (const TTagged &t : Tracks)
        files << Generate(t);
    // The first track is in the library, played four times before.
    TPlaylistEntry known;
    GetTrackInfo(files[0], known, rfAddInfo, nullptr);
    known.PlayCount = 4;
    SaveTrackInfo(files[0], known, sfInfoOnly);
    ASSERT_EQ(StoredPlay(files[0]).value(0), QStringLiteral("4"));

    TPlaylist *pl = Form->PlaylistZone()->TabPlaylist(0);
    ASSERT_TRUE(pl);
    ASSERT_EQ(MainPlayback->CurrentPlaylist(), pl);
    TPlaylistAddParams ap;
    for (const QString &f : files)
        pl->AddTrack(f, ap);
    // Added items show only their file names at first.
    EXPECT_TRUE(pl->GetPlaylistItem(2)->T.Title.isEmpty());
    pl->SetCurrentTrack(pl->GetPlaylistItem(0));
    MainPlayback->Play(0, true);

    const auto loaded = [&] {
        for (int i = 0; i < pl->Count(); ++i)
            if (!pl->GetPlaylistItem(i)->InfoLoaded || pl->GetPlaylistItem(i)->T.Title.isEmpty())
                return false;
        return pl->InfoLoadState() != TPlaylistInfoLoadState::lsLoading;
    };
    ASSERT_TRUE(vctest::waitUntil(loaded, 30000));
    for (int i = 0; i < pl->Count(); ++i) {
        SCOPED_TRACE(i);
        const TPlaylistItem *it = pl->GetPlaylistItem(i);
        EXPECT_EQ(it->T.Title, QLatin1String(Tracks[i].Title));
        EXPECT_EQ(it->T.Artist, QLatin1String(Tracks[i].Artist));
        EXPECT_NEAR(it->T.Duration, Tracks[i].Seconds * 1000, 150);
    }

    if (GetParam().Helper) {
        // The tags came through a running helper process.
        const auto *ext = dynamic_cast<TTagLibExternal *>(GetTagLibLoader());
        ASSERT_TRUE(ext);
        EXPECT_NE(ext->FHelper->FHelperWnd.load(), HWND(0));
    }

    // The coming items' start times follow from the lengths: each starts when the one
    // before it has played its scheduled time and the gap between two items.
    ASSERT_TRUE(vctest::waitUntil([&] { return pl->GetPlaylistItem(2)->StartTime > 0; }, 10000));
    const double gap = (pl->GetPlaylistItem(2)->StartTime - pl->GetPlaylistItem(1)->StartTime) * 86400.0;
    EXPECT_NEAR(gap, MainPlayback->GetItemDuration(pl, 1) / 1000.0 + 0.02, 0.01);
    EXPECT_GT(MainPlayback->GetItemDuration(pl, 1), 1000);

    // The totals of the playlist and the playing time left follow too.
    const auto totals = [&] {
        Form->maintimerTimer();
        return Form->lbTracks->text();
    };
    // The label is refreshed at most every 50 ms: a text without "..." may still be one
    // from before the lengths were read.
    ASSERT_TRUE(vctest::waitUntil([&] { return totals().contains(QLatin1String("00:09")); }, 20000))
        << totals().toStdString();
    EXPECT_TRUE(totals().startsWith(QStringLiteral("%1: 3 [").arg(InterfaceString(3)))) << totals().toStdString();
    EXPECT_FALSE(totals().contains(QLatin1String("..."))) << totals().toStdString();
    Form->UpdateTimeLabels();
    EXPECT_TRUE(Form->Label29->text().startsWith(InterfaceString(22))) << Form->Label29->text().toStdString();
    EXPECT_FALSE(Form->Label29->text().endsWith(QLatin1String("00:00:00"))) << Form->Label29->text().toStdString();

    // The library track that started is counted once, with the time it started.
    const QStringList stored = StoredPlay(files[0]);
    EXPECT_EQ(stored.value(0), QStringLiteral("5"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(stored.value(1)).hasMatch())
        << stored.join('|').toStdString();

    // The history has it, and keeps it in its file when the player goes down.
    {
        std::shared_lock lock(PlayedTracks().FTracksCS);
        ASSERT_FALSE(PlayedTracks().FTracks.empty());
        EXPECT_EQ(PlayedTracks().FTracks[0]->T.Filename, files[0]);
    }
    MainPlayback->Stop(0);
    Dm->Deinit();
    QFile history(GetPlayedTracksFileName());
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(history.readAll());
    EXPECT_TRUE(text.contains(files[0])) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Morning Song"))) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, TrackInfoAndPlayCount,
                         ::testing::Values(TReadCase{"InThisProcess", false}, TReadCase{"ThroughTheHelperProcess", true}),
                         playouttest::CaseName<TReadCase>);

} // namespace
