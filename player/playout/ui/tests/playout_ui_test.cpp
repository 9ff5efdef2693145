/*
 * Drives the repeat-rule dialogs and the song request frame as a user would, by clicking, and then
 * reads the settings or queue behind them. The dialogs load their values when they are built and
 * write them back on OK. The request frame follows the one queue behind SongRequests(), which also
 * changes when a song is taken outside the frame, so the tests check both the rows and the queue
 * entries. The settings module and that queue are shared by all the tests here: the module is
 * started once, and the queue is emptied around each test.
 */
#include "controls/suaccessible.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/utils.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "player/playout/ui/fr_repeatprotection.h"
#include "player/playout/ui/fr_songrequest.h"
#include "player/playout/ui/frm_artists.h"
#include "player/playout/ui/frm_repeat.h"
#include "player/playout/vc_songrequest.h"
#include "platform/audiolib/audiolib.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QKeyEvent>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Settings changed by one test stay changed for the next, as only the request queue is reset. A
// test must therefore set the values it relies on itself.
class PlayoutWindows : public ::testing::Test
{
protected:
    static inline QTemporaryDir *Prog = nullptr;
    static void SetUpTestSuite()
    {
        // Held by a static pointer because the settings module is started on this folder once for
        // the suite, and the folder has to stay until the last test is done.
        Prog = new QTemporaryDir;
        vc::StartSettingsModule(Prog->filePath(QStringLiteral("player")), {});
    }
    static void TearDownTestSuite() { delete Prog; }
    void SetUp() override
    {
        // A failed assertion in SetUp keeps the test body from running, so the tests can use
        // PlayerIni() without checking it again.
        ASSERT_NE(PlayerIni(), nullptr);
        SongRequests().Clear(-1);
    }
    void TearDown() override
    {
        SongRequests().Clear(-1);
    }
};

TEST_F(PlayoutWindows, IntervalMenuSetsTheCounterAndTheDaysLabel)
{
    TPlayerIni &p = *PlayerIni();
    p.DoNotRepeatTrack = true;
    p.DoNotRepeatTrackTime = 30;
    TfrmRepeat f;
    f.show();
    EXPECT_TRUE(f.Frame->Rules[1].Check->isChecked());
    EXPECT_EQ(f.Frame->Rules[1].Counter->value(), 30);
    // The counters hold minutes. At 30 the label that gives the time in days has nothing to show
    // and stays hidden.
    EXPECT_TRUE(f.Frame->Rules[1].Days->isHidden()); // under an hour
    // "2 days" from the album counter's menu
    QTimer::singleShot(0, [&] { f.Frame->pmInterval->actions().at(6)->trigger(); f.Frame->pmInterval->close(); });
    f.Frame->Rules[2].Drop->click();
    // 2 days x 24 hours x 60 minutes = 2880.
    EXPECT_EQ(f.Frame->Rules[2].Counter->value(), 2880);
    EXPECT_FALSE(f.Frame->Rules[2].Days->isHidden());
    EXPECT_FALSE(f.Frame->Rules[2].Days->text().isEmpty());
    EXPECT_EQ(f.Frame->Rules[1].Counter->value(), 30); // the other counters keep theirs

    // Picking an interval fills the counter only. The rule itself is switched on by its check box,
    // and the two are stored as separate settings.
    f.Frame->Rules[2].Check->setChecked(true);
    f.Frame->chCheckLastPlayed->setChecked(true);
    f.btOK->click();
    EXPECT_TRUE(p.DoNotRepeatAlbum);
    EXPECT_EQ(p.DoNotRepeatAlbumTime, 2880);
    EXPECT_TRUE(p.TrackListCheckLastPlayed);
    EXPECT_EQ(p.DoNotRepeatTrackTime, 30);
}

TEST_F(PlayoutWindows, MultipleArtistsWritesAtOnceOnOk)
{
    TRepeatProtection rules;
    rules.SeparateArtists = false;
    {
        TMultipleArtistsFrm f(&rules);
        EXPECT_FALSE(f.mArtistSeparator->isEnabled());
        f.chUseMultiple->setChecked(true);
        EXPECT_TRUE(f.mArtistSeparator->isEnabled());
        // This edit is thrown away by Cancel. The checks after the block show that the rules
        // passed in were not touched while the dialog was in use.
        f.mArtistSeparator->setPlainText(QStringLiteral("feat.\nx\n"));
        f.btCancel->click();
    }
    EXPECT_FALSE(rules.SeparateArtists);
    TMultipleArtistsFrm f(&rules);
    f.chUseMultiple->setChecked(true);
    // One separator per line. The line break at the end does not add an empty third entry, which
    // would be useless as a separator.
    f.mArtistSeparator->setPlainText(QStringLiteral("feat.\nx\n"));
    f.btOK->click();
    EXPECT_TRUE(rules.SeparateArtists);
    EXPECT_EQ(rules.ArtistSeparator, (QStringList{QStringLiteral("feat."), QStringLiteral("x")}));
}

TEST_F(PlayoutWindows, SongRequestRowsCopyAndToPlaylist)
{
    // With all flags false and all times zero, no repeat rule stands in the way of the requests
    // added below.
    PlayerIni()->SongRequestRepeat->Init(false, 0, false, 0, false, 0, false, 0, false, nullptr, false);
    // Device 0 is the BASS device without sound, and the mixer is a decoding stream, so nothing
    // here needs audio hardware.
    BASS_SetDevice(0);
    const DWORD mixer = BASS_Mixer_StreamCreate(8000, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    ASSERT_NE(mixer, 0u);
    {
        // The mixer is freed only after this block, when the frame, the playlist and the playback
        // that was built on the mixer are gone, in that order.
        TPlayback pb(mixer, nullptr, [] { return QDateTime::currentDateTime(); });
        TPlaylist pl;
        pb.SetCurrentPlaylist(&pl);
        TPlaylistAddParams add;
        pl.AddTrack(QStringLiteral("/music/Artist A - One.mp3"), add);
        pl.AddTrack(QStringLiteral("/music/Artist B - Two.mp3"), add);
        pl.SetCurrentTrack(pl.GetPlaylistItem(0));

        TSongRequestFr fr;
        fr.Playback = &pb;
        fr.Init();
        auto request = [](const QString &AFile, const QString &AMsg) {
            auto q = std::make_unique<TSongRequest::TRequest>();
            q->FN = AFile;
            q->Msg = AMsg;
            // Dated 300000 ms back, so that the age column has a known text, "5 minutes ago".
            q->TS = GetTickCountMS() - 5 * 60000;
            return SongRequests().Add(q);
        };
        ASSERT_TRUE(request(QStringLiteral("/music/Artist A - One.mp3"), QStringLiteral("hello")));
        ASSERT_TRUE(request(QStringLiteral("/music/Artist C - Three.mp3"), QStringLiteral("second")));
        ASSERT_EQ(fr.ListView1->topLevelItemCount(), 2); // the queue refreshed the frame
        QTreeWidgetItem *row = fr.ListView1->topLevelItem(1);
        EXPECT_EQ(row->text(0), QStringLiteral("Artist C"));
        EXPECT_EQ(row->text(1), QStringLiteral("Three"));
        EXPECT_EQ(row->text(2), QStringLiteral("second"));
        EXPECT_EQ(row->text(3), QStringLiteral("5 minutes ago"));

        fr.ListView1->setCurrentItem(row);
        EXPECT_EQ(fr.mMessage->toPlainText(), QStringLiteral("second"));
        // The key goes straight to the list, without need of keyboard focus. What is copied is the
        // file path, not the text of the row.
        QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
        QApplication::sendEvent(fr.ListView1, &copy);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("/music/Artist C - Three.mp3"));

        fr.btToPlaylist->click();
        // The track goes in right behind the current one at index 0, not at the end. The playlist
        // is now Artist A, Artist C, Artist B, and the indexes used below depend on that order.
        ASSERT_EQ(pl.Count(), 3);
        EXPECT_EQ(pl.GetPlaylistItem(1)->FN, QStringLiteral("/music/Artist C - Three.mp3"));
        EXPECT_TRUE(pl.GetPlaylistItem(1)->Scheduled);
        EXPECT_TRUE(SongRequests().Items(1).Played);
        // Request 1 counts as played once it is in the playlist, so the next one to serve is
        // request 0.
        EXPECT_EQ(SongRequests().GetNextRequestedSong(0), &SongRequests().Items(0));
        EXPECT_EQ(fr.ListView1->topLevelItem(1)->foreground(0).color(), QColor(Qt::gray));

        // The request taken goes bold with the repaint every start brings, no rebuild,
        // and plain again once another track is on air.
        pl.SetCurrentTrack(pl.GetPlaylistItem(1));
        TakeNextRequestedSong(0);
        QTreeWidgetItem *taken = fr.ListView1->topLevelItem(0);
        EXPECT_EQ(taken->foreground(0).color(), QColor(Qt::gray));
        EXPECT_FALSE(taken->font(0).bold());
        pl.SetCurrentTrack(pl.GetPlaylistItem(0));
        UpdateSongRequestFrames(false);
        // The same row object must still be there. This also guards the later uses of taken, which
        // would point to a deleted row had the list been built anew.
        ASSERT_EQ(fr.ListView1->topLevelItem(0), taken);
        EXPECT_TRUE(taken->font(0).bold());
        EXPECT_TRUE(taken->font(3).bold());
        EXPECT_FALSE(fr.ListView1->topLevelItem(1)->font(0).bold());
        // Artist B was never requested, so no row may be bold now.
        pl.SetCurrentTrack(pl.GetPlaylistItem(2));
        UpdateSongRequestFrames(false);
        EXPECT_FALSE(taken->font(0).bold());
        EXPECT_EQ(taken->foreground(0).color(), QColor(Qt::gray));
    }
    BASS_StreamFree(mixer);
}

} // namespace
