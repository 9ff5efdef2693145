// The playlist frame's row tools offscreen over a real playback, generated tracks and the
// real track-information storage (an SQLite track database): ratings by Ctrl with the
// numeric pad read back from the database, a selection mixing files and a track-list row
// with no pick, renames on disk, the start-time dialog's first time and midnight, the
// column chooser, crossfade and time-stretch removal, and the lyrics window.
#include "player/panels/fr_playlist.h"
#include "player/panels/fr_playlistmodel.h"
#include "player/panels/fr_playlisttools.h"
#include "player/panels/tests/panel_testutil.h"
#include "player/panels/tests/playlistframe_fixture.h"

#include "controls/suvirtualtree.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "playback/playback.h"
#include "playback/tests/playout_fixture.h"
#include "playback/tests/testsettings.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/dm_player.h"
#include "player/playout/tests/playlistframe_testutil.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_tracklist.h"
#include "ui/filetypemenu_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace {

using namespace vc;
using paneltest::BoxRecorder;

// Fixture that gives each test its own SQLite track database in the test folder. ConfigureFrame
// and ReleaseFrame form a pair: the tag library loader, the storage and the error reporter set up
// in the first are process-wide and must be taken down in the second, or they would reach into the
// next test.
class PlaylistTools : public paneltest::PlaylistFrameFixture
{
protected:
    TTrackListBase *TrackList() override { return &TL; }
    void ConfigureFrame() override
    {
        Prof.FileTypes->Add(); // 0 and 1 are the built-in types
        Prof.FileTypes->Add();
        // Added last on purpose: the tests find this type as Count() - 1. Its Id is the text that
        // ends up in a track's stored Identifier.
        TPlFileType *jingle = Prof.FileTypes->Add();
        jingle->Name = QStringLiteral("Jingle");
        jingle->Id = QStringLiteral("JNG");
        SetTagLibUseHelper(false);
        CreateTagLibLoader();
        TDatabaseParams p;
        p.DBPath = Dir.filePath(QStringLiteral("tracks.db"));
        p.UsrDir = Dir.path() + QLatin1Char('/');
        // Set before the storage is opened, so that errors from opening it are collected too.
        SetTrackInfoErrorReporter([this](const QString &S) { StorageErrors << S; });
        InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
    }
    void ReleaseFrame() override
    {
        // Turns storage errors, which the calls in a test body do not check themselves, into a
        // failure of that test.
        EXPECT_TRUE(StorageErrors.isEmpty()) << StorageErrors.join(QLatin1Char('\n')).toStdString();
        DoneAdditionalInfoStorage();
        // The reporter captures this fixture, so it must be gone before the fixture is destroyed,
        // yet stay in place while the storage closes.
        SetTrackInfoErrorReporter({});
        FreeTagLibLoader();
    }
    // The file need not exist: the rename test adds a row for a missing one. The title is the bare
    // file name, "a" for a.wav.
    TPlaylistItem *AddRow(const QString &AFN)
    {
        TPlaylistAddParams p;
        TPlaylistItem *it = L().AddTrack(AFN, p);
        it->TrackTitle = QFileInfo(AFN).completeBaseName();
        return it;
    }
    // Selects exactly these rows and focuses the first. The refresh and the event pass bring the
    // model up to the rows just added, otherwise SelectRow would work on an old row count. ARows
    // must not be empty, since its first element is read.
    void Select(std::initializer_list<int> ARows)
    {
        Fr->RefreshRows(true);
        QApplication::processEvents();
        ASSERT_EQ(Fr->Model()->rowCount(), L().Count());
        Fr->ClearSelection();
        for (const int r : ARows)
            Fr->SelectRow(r);
        Fr->SetFocusedRow(*ARows.begin());
        ASSERT_EQ(Fr->SelectedCount(), int(ARows.size()));
    }
    // Reads the database instead of the playlist row, so a test sees what was really saved. The
    // result flags are dropped here; a test that must know whether a record exists at all calls
    // GetTrackInfo itself and looks at trAdd.
    TPlaylistEntry Stored(const QString &AFN)
    {
        TPlaylistEntry e;
        GetTrackInfo(AFN, e, rfAddInfoOnly, nullptr);
        return e;
    }

    TTrackList TL;
    QStringList StorageErrors;
};

// ---- rating and file type ------------------------------------------------------------------

TEST_F(PlaylistTools, CtrlKeypadSetsAndClearsTheRating)
{
    const QString a = Track(QStringLiteral("a.wav"), 0.5, 440);
    AddRow(a);
    Select({0});
    Fr->FLV->setFocus();
    BoxRecorder box;
    // The digit 0 stands for 10, as a single key cannot type it. Clearing is left to the minus
    // key, which stores 0.
    QTest::keyClick(Fr->FLV, Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(Stored(a).Rating, 10);
    EXPECT_EQ(Fr->ToolsMenuRating(), 10);
    QTest::keyClick(Fr->FLV, Qt::Key_7, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(Stored(a).Rating, 7);
    QTest::keyClick(Fr->FLV, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(Stored(a).Rating, 0);
    EXPECT_EQ(Fr->ToolsMenuRating(), 0);
    EXPECT_EQ(box.Texts, QStringList({"Rating: Rating set to 10.", "Rating: Rating set to 7.",
                                      "Rating: Rating set to [not set]."}));
    // Ctrl with the main-row digit is no rating key.
    QTest::keyClick(Fr->FLV, Qt::Key_5, Qt::ControlModifier);
    // The rating was 0 before this key press, so a 5 stored by mistake would show.
    EXPECT_EQ(Stored(a).Rating, 0);
}

TEST_F(PlaylistTools, MixedSelectionSkipsTrackListRowWithoutPick)
{
    const QString a = Track(QStringLiteral("a.wav"), 0.5, 440);
    const QString b = Track(QStringLiteral("b.wav"), 0.5, 550);
    // The "*1" ending makes this a track-list row and not a file. No list is created under that
    // name, so there is no track to pick from it.
    const QString list = Dir.filePath(QStringLiteral("rock")) + QStringLiteral("*1");
    AddRow(a);
    AddRow(list);
    AddRow(b);
    ASSERT_FALSE(TL.TrackSelected(list));
    Select({0, 1, 2});
    Fr->miRating0Click(4);
    EXPECT_EQ(Stored(a).Rating, 4);
    EXPECT_EQ(Stored(b).Rating, 4);
    // The two files took the rating, and the row between them must neither stop the loop nor get a
    // record under its own "rock*1" text.
    TPlaylistEntry none;
    EXPECT_FALSE(GetTrackInfo(list, none, rfAddInfoOnly, nullptr).testFlag(TTagEditResultItem::trAdd));

    const int jingle = Prof.FileTypes->Count() - 1;
    Fr->SetFileTypeSubitemClick(jingle);
    EXPECT_EQ(Stored(a).Identifier, QStringLiteral("JNG"));
    EXPECT_EQ(Stored(b).Identifier, QStringLiteral("JNG"));
    EXPECT_EQ(Stored(a).Rating, 4); // the rating stays
    // "Music" (tag 0) and an index past the types clear it.
    Fr->SetFileTypeSubitemClick(0);
    EXPECT_TRUE(Stored(a).Identifier.isEmpty());
    // Set again so that the next clearing has something to remove; without it the last check would
    // pass on an already empty field.
    Fr->SetFileTypeSubitemClick(jingle);
    EXPECT_EQ(Stored(b).Identifier, QStringLiteral("JNG"));
    // Equal to Count(), the first index with no type behind it.
    Fr->SetFileTypeSubitemClick(jingle + 1);
    EXPECT_TRUE(Stored(b).Identifier.isEmpty());
}

TEST_F(PlaylistTools, ToolsMenuChecksRatingAndBuildsFileTypes)
{
    const QString a = Track(QStringLiteral("a.wav"), 0.5, 440);
    const QString b = Track(QStringLiteral("b.wav"), 0.5, 550);
    AddRow(a);
    AddRow(b);
    QMenu rating, types;
    // Leftover entry that proves the menu is emptied before it is filled: it must not appear in
    // the texts compared below.
    types.addAction(QStringLiteral("stale"));
    Select({0});
    Fr->miRating0Click(8);
    Fr->miTools1Click(&rating, &types);
    // Eleven entries: one for "not set" and one for each rating from 1 to 10.
    ASSERT_EQ(rating.actions().size(), 11);
    for (QAction *act : rating.actions())
        EXPECT_EQ(act->isChecked(), act->objectName() == QLatin1String("miRating8")) << act->objectName().toStdString();
    // Two rows selected: no check mark.
    Select({0, 1});
    // The same rating menu is passed again and must still hold 11 entries, not 22. The null second
    // menu leaves the file types as the first call built them.
    Fr->miTools1Click(&rating, nullptr);
    EXPECT_EQ(rating.actions().size(), 11);
    for (QAction *act : rating.actions())
        EXPECT_FALSE(act->isChecked());

    QStringList texts;
    for (QAction *act : types.actions())
        texts << (act->isSeparator() ? QStringLiteral("-") : act->text());
    // The built-in types 0 and 1 do not appear under their own names: "Music" and a separator come
    // first, and the profile's types follow from index 2.
    QStringList expected{QStringLiteral("Music"), QStringLiteral("-")};
    for (int i = 2; i < Prof.FileTypes->Count(); ++i)
        expected << Prof.FileTypes->Items(i)->Name;
    EXPECT_EQ(texts, expected);
    // Choosing an entry sets that type on the selection; "Music" clears it.
    types.actions().last()->trigger();
    // The menu was built while only row 0 was selected, yet both rows change: an entry acts on the
    // selection at the time it is triggered.
    EXPECT_EQ(Stored(a).Identifier, QStringLiteral("JNG"));
    EXPECT_EQ(Stored(b).Identifier, QStringLiteral("JNG"));
    types.actions().first()->trigger();
    EXPECT_TRUE(Stored(b).Identifier.isEmpty());
    // The colours are painted without trouble, highlighted too.
    types.setActiveAction(types.actions().last());
    // Grabbing renders the menu into a pixmap, which runs the painting code without a screen.
    EXPECT_FALSE(types.grab().isNull());
}

// A light colour gets a darker frame and a dark one a brighter frame. In the last case the one
// channel in use rises from 90 to its limit FF, while the zero channels stay zero.
TEST(FileTypeMenu, FrameColor)
{
    EXPECT_EQ(GetFrameColor(0xFFFFFF), TColor(0x808080));
    EXPECT_EQ(GetFrameColor(0x101010), TColor(0x303030));
    EXPECT_EQ(GetFrameColor(0x000090), TColor(0x0000FF));
}

TEST_F(PlaylistTools, PrelistenFileOfRows)
{
    const QString a = Track(QStringLiteral("a.wav"), 0.2, 440);
    const QString list = Dir.filePath(QStringLiteral("empty")) + QStringLiteral("*1");
    EXPECT_EQ(PrelistenTrackFile(a, &TL), a);
    // A list with no track to give: the row's own text.
    EXPECT_EQ(PrelistenTrackFile(list, &TL), list);
    // Without a track list there is nothing to ask for a pick, so the text comes back unchanged
    // here too.
    EXPECT_EQ(PrelistenTrackFile(list, nullptr), list);
}

// ---- rename --------------------------------------------------------------------------------

TEST_F(PlaylistTools, RenameCases)
{
    const QString a = Track(QStringLiteral("a.wav"), 0.5, 440);
    const QString b = Track(QStringLiteral("b.wav"), 0.5, 550);
    // Kept to compare byte by byte after each attempt. The two tones differ in frequency, so one
    // file written over the other would be noticed.
    const QByteArray aBytes = vctest::readFile(a), bBytes = vctest::readFile(b);
    TPlaylistItem *ra = AddRow(a);
    TPlaylistItem *rb = AddRow(b);
    TPlaylistItem *gone = AddRow(Dir.filePath(QStringLiteral("gone.wav")));
    gone->BroadcastTitle = QStringLiteral("Gone - Song");
    TPlaylistEntry e;
    e.Rating = 6;
    // Stored for the old name directly, not through the frame, so that the last rename can show
    // the record following the file.
    ASSERT_TRUE(TagManager().SaveTrackInfo(a, -1, e, sfInfoOnly) & 2);
    ASSERT_EQ(Stored(a).Rating, 6);
    BoxRecorder boxes;
    // The main window's endpoint, found the way the frame finds it.
    int notices = 0;
    // The handler holds a reference to a local counter, so the window has to be released before
    // the test returns. That is why only EXPECT checks stand between here and DeallocateHWnd: a
    // failing ASSERT would leave early and skip it.
    const HWND main = AllocateHWnd(
        [&notices](HWND, UINT AMsg, WPARAM, LPARAM) -> LRESULT {
            notices += AMsg == WM_FILE_RENAMED;
            return 0;
        },
        QStringLiteral("TForm1"));
    ASSERT_NE(main, 0u);
    // The notice arrives through the event queue, so pending events are handled before the counter
    // is read; a plain read could miss one that is under way.
    const auto noticesNow = [&notices] {
        QApplication::processEvents();
        return notices;
    };

    // To itself: nothing happens.
    Fr->RenameRow(0, a);
    EXPECT_EQ(ra->FN, a);
    EXPECT_TRUE(boxes.Texts.isEmpty());

    // Onto an existing file: refused, both files and the row as they were.
    Fr->RenameRow(0, b);
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Error: Unable to rename file.")});
    EXPECT_EQ(ra->FN, a);
    EXPECT_EQ(vctest::readFile(a), aBytes);
    EXPECT_EQ(vctest::readFile(b), bBytes);
    EXPECT_EQ(Stored(a).Rating, 6);
    EXPECT_EQ(noticesNow(), 0);

    // A missing file: only the row changes, its broadcast title is cleared.
    const QString other = Dir.filePath(QStringLiteral("other.wav"));
    Fr->RenameRow(2, other);
    EXPECT_EQ(gone->FN, other);
    // The title becomes the whole new path, not the base name that AddRow gives.
    EXPECT_EQ(gone->TrackTitle, other);
    EXPECT_TRUE(gone->BroadcastTitle.isEmpty());
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(noticesNow(), 0); // no file moved

    // A real rename moves the file and the stored information with it, and the main
    // window hears of it.
    const QString c = Dir.filePath(QStringLiteral("c.wav"));
    Fr->RenameRow(0, c);
    EXPECT_EQ(ra->FN, c);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(vctest::readFile(c), aBytes);
    EXPECT_EQ(Stored(c).Rating, 6);
    EXPECT_EQ(rb->FN, b);
    // Still only the message from the refused rename: neither the missing file nor the successful
    // rename adds one.
    EXPECT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(vctest::waitUntil([&] { return noticesNow() == 1; }, 10000));
    // Handles events once more after the wait, so a second notice for the same rename would be
    // counted.
    EXPECT_EQ(noticesNow(), 1);
    DeallocateHWnd(main);
}

TEST_F(PlaylistTools, RenameFileNeverReplaces)
{
    const QString a = Track(QStringLiteral("a.wav"), 0.2, 440);
    const QString b = Track(QStringLiteral("b.wav"), 0.2, 550);
    EXPECT_FALSE(RenameTrackFile(a, b));
    // The row's rename quietly ignores its own name, but at this level the target is simply a name
    // already taken, so the answer is false.
    EXPECT_FALSE(RenameTrackFile(a, a));
    EXPECT_FALSE(RenameTrackFile(Dir.filePath(QStringLiteral("none.wav")), Dir.filePath(QStringLiteral("x.wav"))));
    // A dangling link counts as an existing name.
    const QString link = Dir.filePath(QStringLiteral("link.wav"));
    // QFile::exists follows links and reports a dangling one as missing, so an existence check
    // through it alone would let the rename replace the link.
    ASSERT_TRUE(QFile::link(Dir.filePath(QStringLiteral("nowhere")), link));
    EXPECT_FALSE(RenameTrackFile(a, link));
    EXPECT_TRUE(QFile::exists(a));

    // Across file systems (memory-backed /dev/shm against the test folder) the file is
    // copied and the original removed.
    QTemporaryDir shm(QStringLiteral("/dev/shm/vc-rename-XXXXXX"));
    // A rename within one file system would never reach the copying path, so without a second
    // device the rest is skipped. The checks above have run by then.
    if (!shm.isValid() || QStorageInfo(shm.path()).device() == QStorageInfo(Dir.path()).device())
        GTEST_SKIP() << "no second file system here";
    const QByteArray bytes = vctest::readFile(a);
    const QString moved = shm.filePath(QStringLiteral("a.wav"));
    EXPECT_TRUE(RenameTrackFile(a, moved));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(vctest::readFile(moved), bytes);
    // And never over an existing file there either.
    EXPECT_FALSE(RenameTrackFile(b, moved));
    EXPECT_TRUE(QFile::exists(b));
    EXPECT_EQ(vctest::readFile(moved), bytes);
}

// ---- start times ---------------------------------------------------------------------------

TEST(PlaylistStartTime, FirstTimeIsTheNextFullHour)
{
    struct Case {
        QDateTime Now, Expected;
    };
    const QDate d(2024, 5, 1);
    // In order: 14:35:12.5 rounds up to 15:00, 23:10 rolls over to 00:00 of the next day, and
    // exactly 9:00 gives 10:00, since the hour that has just begun does not count as next.
    const Case cases[] = {
        {QDateTime(d, QTime(14, 35, 12, 500)), QDateTime(d, QTime(15, 0))},
        {QDateTime(d, QTime(23, 10)), QDateTime(d.addDays(1), QTime(0, 0))},
        {QDateTime(d, QTime(9, 0)), QDateTime(d, QTime(10, 0))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DefaultStartTime(c.Now), c.Expected) << c.Now.toString().toStdString();
}

TEST(PlaylistStartTime, MidnightIsNoCancel)
{
    // The answer is a fraction of a day in which 0 means cancelled, so midnight needs a value just
    // above 0. It stays below 3 of the day's 86,400,000 milliseconds, and noon is 0.5 with no such
    // shift.
    EXPECT_GT(StartTimeAnswer(QTime(0, 0)), 0.0);
    EXPECT_LT(StartTimeAnswer(QTime(0, 0)) * 86400000.0, 3.0);
    EXPECT_DOUBLE_EQ(StartTimeAnswer(QTime(12, 0)), 0.5);
}

// The dialog itself: OK on 00:00:00 answers a time, Cancel answers 0, the picker follows
// the check box.
TEST(PlaylistStartTime, Dialog)
{
    // The remembered time outlives a dialog, so it is cleared first to get the default and again
    // at the end to leave nothing for other tests.
    ResetRememberedStartTime();
    // Must be called before the dialog is shown: showing it blocks, and the zero timer then fires
    // inside its event loop. AAct is captured by copy because this function has returned by that
    // time.
    auto answer = [](const std::function<void(QDialog *)> &AAct) {
        QTimer::singleShot(0, [AAct] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QDialog *>(w); d && d->objectName() == QLatin1String("TfrmSetStartTime") && d->isVisible())
                    AAct(d);
        });
    };
    bool continuous = false;
    QTime shown;
    answer([&shown](QDialog *d) {
        auto *picker = d->findChild<QTimeEdit *>(QStringLiteral("DateTimePicker1"));
        shown = picker->time();
        auto *ch = d->findChild<QCheckBox *>(QStringLiteral("chContinuous"));
        EXPECT_TRUE(picker->isEnabled());
        // Ticked and unticked again, so the picker's state is seen both ways while the dialog
        // still answers with continuous off.
        ch->setChecked(true);
        EXPECT_FALSE(picker->isEnabled());
        ch->setChecked(false);
        picker->setTime(QTime(0, 0));
        d->accept();
    });
    const TDateTime t = ShowSetStartTimeDialog(continuous);
    // Only minutes and seconds are checked, as the proposed hour depends on the clock.
    EXPECT_EQ(shown.minute(), 0);
    EXPECT_EQ(shown.second(), 0);
    EXPECT_GT(t, 0.0);
    EXPECT_FALSE(continuous);
    // The chosen time is remembered; Cancel answers 0.
    answer([&shown](QDialog *d) {
        shown = d->findChild<QTimeEdit *>(QStringLiteral("DateTimePicker1"))->time();
        d->reject();
    });
    EXPECT_EQ(ShowSetStartTimeDialog(continuous), 0.0);
    // The picker opens on the midnight accepted before, not on a newly worked out full hour.
    EXPECT_EQ(shown, QTime(0, 0));
    ResetRememberedStartTime();
}

TEST_F(PlaylistTools, StartTimeFromChosenRow)
{
    for (int i = 0; i < 3; ++i)
        AddRow(Track(QStringLiteral("t%1.wav").arg(i), 3.0, 440 + i * 50));
    Select({1});
    Fr->ApplyStartTime(StartTimeAnswer(QTime(0, 0)), false);
    EXPECT_FALSE(Fr->tmrStartTime.isActive());
    EXPECT_FALSE(Prof.ContinuousStartTime);
    // Negative means that the row has no start time of its own; only the chosen row gets one.
    EXPECT_LT(L().GetPlaylistItem(0)->TempStartTime, 0);
    EXPECT_GT(L().GetPlaylistItem(1)->TempStartTime, 0);
    // Midnight is where the count starts; the next row follows within the track's length.
    EXPECT_LT(L().GetPlaylistItem(1)->StartTime * 86400.0, 0.01);
    EXPECT_GT(L().GetPlaylistItem(2)->StartTime * 86400.0, 0.01);
    // Times are fractions of a day, so 86400 turns them into seconds. Row 1 lasts 3 seconds, so
    // row 2 starts no later than that, with 0.01 of slack.
    EXPECT_LT(L().GetPlaylistItem(2)->StartTime * 86400.0, 3.01);

    Fr->ApplyStartTime(StartTimeAnswer(QTime(10, 0)), true);
    EXPECT_TRUE(Fr->tmrStartTime.isActive());
    EXPECT_TRUE(Prof.ContinuousStartTime);
    // Continuous mode replaces the fixed time, so the one set on the row a moment ago is dropped.
    EXPECT_LT(L().GetPlaylistItem(1)->TempStartTime, 0);
    // Cancel keeps the timer as it is.
    Fr->ApplyStartTime(0, false);
    // An answer of 0 changes nothing, even with the continuous flag off. Leaving continuous mode
    // takes a real time, as in the next call.
    EXPECT_TRUE(Fr->tmrStartTime.isActive());
    Fr->ApplyStartTime(StartTimeAnswer(QTime(10, 0)), false);
    EXPECT_FALSE(Fr->tmrStartTime.isActive());
    EXPECT_FALSE(Prof.ContinuousStartTime);
}

// ---- crossfade, time stretch, queue ------------------------------------------------------------

TEST_F(PlaylistTools, RemoveCrossfadeTimeStretchAndQueue)
{
    for (int i = 0; i < 3; ++i) {
        TPlaylistItem *it = AddRow(Track(QStringLiteral("t%1.wav").arg(i), 0.5, 440 + i * 50));
        // Rows get 100, 200 and 300, so the value expected in the untouched middle row belongs to
        // that row alone.
        it->CueIn = it->FadeIn = it->FadeOut = it->CueOut = it->Mix = 100 * (i + 1);
        it->Level = 3.0;
        it->TimeStretchPercent = 5.0;
    }
    // The gap in the selection shows that the tools work on the selected rows and not on the range
    // from first to last.
    Select({0, 2});
    Fr->RemoveCustomCrossfade1Click();
    Fr->Removetimestretch1Click();
    for (const int r : {0, 2}) {
        const TPlaylistItem *it = L().GetPlaylistItem(r);
        // For cue, fade and mix points -1 stands for "no custom value"; level and time stretch go
        // back to 0.
        EXPECT_EQ(it->CueIn, -1);
        EXPECT_EQ(it->FadeIn, -1);
        EXPECT_EQ(it->FadeOut, -1);
        EXPECT_EQ(it->CueOut, -1);
        EXPECT_EQ(it->Mix, -1);
        EXPECT_EQ(it->Level, 0.0);
        EXPECT_EQ(it->TimeStretchPercent, 0.0);
    }
    EXPECT_EQ(L().GetPlaylistItem(1)->Mix, 200);
    EXPECT_EQ(L().GetPlaylistItem(1)->TimeStretchPercent, 5.0);
}

TEST_F(PlaylistTools, QueueTakesRowsOnlyFromAPlaylistThePlaybackControlPlays)
{
    AddRow(Track(QStringLiteral("a.wav"), 0.5, 440));
    AddRow(QStringLiteral("Between the songs.comment"));
    AddRow(Track(QStringLiteral("b.wav"), 0.5, 550));
    // The page control's one page is the profile's first tab.
    paneltest::PlayingTab playing(Prof, Fr.get());
    TPlaylistTab *const tab = playing.Tab;
    TPlaybackControl &control = playing.Control;
    // The global control is swapped for a local one and must be put back at the end, or it would
    // point to an object destroyed with this test.
    TPlaybackControl *const oldControl = ::PlaybackControl;
    // Returns the length of the whole queue, not the number of rows added, so the expected values
    // below build on each other.
    const auto queued = [this](int ARow) {
        Select({ARow});
        Fr->Addtoplaybackqueue1Click();
        return Pb->PlaybackQueue().Count();
    };

    ::PlaybackControl = nullptr; // no control: no tab plays this list
    EXPECT_EQ(queued(2), 0);
    ::PlaybackControl = &control;
    tab->NonPlayable = true;
    EXPECT_EQ(queued(2), 0);
    tab->NonPlayable = false;
    // From here the count goes 1 for the first track, still 1 after the comment row, then 2 for
    // the other track.
    EXPECT_EQ(queued(2), 1);
    EXPECT_EQ(queued(1), 1); // a comment is never queued
    EXPECT_EQ(queued(0), 2);
    Select({0, 2});
    Fr->Removefromplaybackqueue1Click();
    EXPECT_EQ(Pb->PlaybackQueue().Count(), 0);
    ::PlaybackControl = oldControl;
}

// ---- column chooser, lyrics --------------------------------------------------------------------

TEST_F(PlaylistTools, ColumnChooserShowsAndAppliesVisibility)
{
    QHeaderView *h = Fr->FLV->header();
    const int n = h->count();
    ASSERT_GT(n, 3);
    // Hidden beforehand so the chooser opens with both states; the test then swaps columns 0 and 1
    // to cover hiding and showing alike.
    h->setSectionHidden(1, true);
    QStringList captions;
    QList<bool> checks;
    // Runs inside the chooser's own event loop. Capturing locals by reference works because
    // Columns1Click returns only after the dialog is closed. Texts and checks are read before
    // anything is changed, so they show what the chooser opened with.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->objectName() == QLatin1String("TPlaylistColumnsFrm")) {
                auto *list = d->findChild<QListWidget *>();
                for (int i = 0; i < list->count(); ++i) {
                    captions << list->item(i)->text();
                    checks << (list->item(i)->checkState() == Qt::Checked);
                }
                list->item(0)->setCheckState(Qt::Unchecked);
                list->item(1)->setCheckState(Qt::Checked);
                d->accept();
            }
    });
    int changes = 0;
    auto link = Fr->OnColumnsChange.connect([&changes](IPlaylistFrame *) { ++changes; });
    Fr->Columns1Click();
    ASSERT_EQ(captions.size(), n);
    EXPECT_EQ(captions[2], Fr->FLV->model()->headerData(2, Qt::Horizontal).toString());
    EXPECT_FALSE(checks[1]);
    EXPECT_TRUE(checks[0]);
    EXPECT_TRUE(h->isSectionHidden(0));
    EXPECT_FALSE(h->isSectionHidden(1));
    // At least one, since the number of notifications for two changed columns is left open.
    EXPECT_GE(changes, 1);
}

TEST_F(PlaylistTools, LyricsWindowPerClick)
{
    // Lone \n and lone \r both become \r\n, while the pair already present stays one break and is
    // not doubled.
    EXPECT_EQ(NormalizeLyricsBreaks(QStringLiteral("a\nb\r\nc\rd")), QStringLiteral("a\r\nb\r\nc\r\nd"));
    TPlaylistItem *it = AddRow(Track(QStringLiteral("a.wav"), 0.2, 440));
    AddRow(Track(QStringLiteral("b.wav"), 0.2, 550));
    it->T.Lyrics = QStringLiteral("line one\nline two");
    // Counts visible windows only, so one that is closed but not yet deleted drops out.
    auto windows = [] {
        QList<QDialog *> r;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->objectName() == QLatin1String("TLyricsFrm") && d->isVisible())
                r << d;
        return r;
    };
    Select({1}); // no lyrics
    Fr->ShowFocusedLyrics();
    EXPECT_TRUE(windows().isEmpty());
    Select({0});
    Fr->ShowFocusedLyrics();
    Fr->ShowFocusedLyrics();
    QList<QDialog *> w = windows();
    // Two clicks on the same row give two windows; the first is not reused.
    ASSERT_EQ(w.size(), 2);
    auto *memo = w[0]->findChild<QPlainTextEdit *>(QStringLiteral("mLyrics"));
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(memo->toPlainText().contains(QStringLiteral("line two")));
    QPointer<QDialog> first = w[0];
    first->close();
    // A deferred delete waits for the event loop, so it is forced here. The guarded pointer then
    // turns null only if closing really frees the window.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // The other window is closed and freed too, so that no later test finds it among the top-level
    // widgets.
    for (QDialog *d : windows())
        d->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PlaylistTools, LyricsWindowsGoWithTheWindowHoldingTheFrame)
{
    TPlaylistItem *it = AddRow(Track(QStringLiteral("a.wav"), 0.2, 440));
    it->T.Lyrics = QStringLiteral("la la");
    // The frame placed in a window, as the main window holds it.
    auto main = std::make_unique<QWidget>();
    auto *lay = new QVBoxLayout(main.get());
    lay->addWidget(Fr.get());
    // Whatever happens, the fixture frees the frame, not the window.
    const auto unplace = qScopeGuard([this] { Fr->setParent(nullptr); });
    main->show();
    Select({0});
    Fr->ShowFocusedLyrics();
    Fr->ShowFocusedLyrics();
    const QList<QDialog *> lyrics = main->findChildren<QDialog *>(QStringLiteral("TLyricsFrm"));
    ASSERT_EQ(lyrics.size(), 2);
    QList<QPointer<QDialog>> open;
    for (QDialog *d : lyrics) {
        // A child of the main window for ownership, but still a separate window on screen.
        EXPECT_TRUE(d->isWindow());
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->parentWidget(), main.get());
        open << d;
    }
    // The window closes (the frame taken out first, the fixture frees it): its lyrics go.
    lay->removeWidget(Fr.get());
    Fr->setParent(nullptr);
    // Taking the frame out does not free the lyrics: they belong to the window that held it.
    EXPECT_FALSE(open[0].isNull());
    // Deleting a widget deletes its children at once, so no deferred deletes have to be handled
    // before the check.
    main.reset();
    for (const QPointer<QDialog> &d : open)
        EXPECT_TRUE(d.isNull());
}

} // namespace
