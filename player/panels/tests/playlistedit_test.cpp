// Editing a shown playlist frame over a real playback and generated tracks: the row
// clipboard, deleting with the real Delete key, moves with Alt+arrows, real drops from other
// lists and the desktop, containers and undo.
#include "player/panels/fr_playlist.h"
#include "player/panels/fr_playlistedit.h"
#include "player/panels/fr_playlistmodel.h"
#include "player/panels/tests/panel_testutil.h"
#include "player/panels/frm_prelisten.h"
#include "player/panels/tests/playlistframe_fixture.h"

#include "controls/suvirtualtree.h"
#include "core/entrykinds.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "playback/playback.h"
#include "playback/tests/playout_fixture.h"
#include "playback/tests/testsettings.h"
#include "player/playout/tests/playout_testutil.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <optional>

namespace {

using namespace vc;
using paneltest::BoxRecorder;

// Drives a playlist frame, Fr, through its own methods and through synthesized key, mouse, context
// menu and drop events, then checks the playlist L() behind it. A test usually fills the list with
// AddRows, picks rows with Select, acts, and compares Names() and Selected() with what is
// expected. Rows are recognised by file base name, so a track inserted twice shows up as two equal
// names. Some tests also touch state that outlives the frame, such as settings, the companion
// folder and the global playback control, and put it back so that later tests are not affected.
class PlaylistEdit : public paneltest::PlaylistFrameFixture
{
protected:
    // Rows named r0.wav ... r<N-1>.wav, real short tracks.
    void AddRows(int ACount)
    {
        // Numbering starts at 0, so a row's name equals its index until an edit moves it. The
        // expected lists in the tests rely on this.
        for (int i = 0; i < ACount; ++i)
            L().AddTrack(Track(QStringLiteral("r%1.wav").arg(i), 0.05, 440), TPlaylistAddParams());
    }
    // Reads the order from the playlist itself, not from the view. Only the last extension is
    // dropped: "Call the studio.comment" reads as "Call the studio".
    QStringList Names()
    {
        QStringList n;
        for (int i = 0; i < L().Count(); ++i)
            n << QFileInfo(L().GetPlaylistItem(i)->FN).completeBaseName();
        return n;
    }
    void Select(std::initializer_list<int> ARows)
    {
        // Clearing first makes the selection exactly ARows, whatever an earlier step left behind.
        Fr->ClearSelection();
        for (int r : ARows)
            Fr->SelectRow(r);
        // Focus goes to the first row listed, not the lowest one, so ARows must not be empty.
        // Select({2, 5, 3}) focuses row 2.
        Fr->SetFocusedRow(*ARows.begin());
    }
    std::vector<int> Selected() { return Fr->SelectedRows(1000); }
    // As a drag brings it: entering the list makes it the drop target, then the drop.
    void Drop(QMimeData *AData, const QPoint &APos)
    {
        // An item view receives its drag and drop events on the viewport, and APos is in viewport
        // coordinates.
        QWidget *vp = Fr->FLV->viewport();
        QDragEnterEvent enter(APos, Qt::CopyAction, AData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(APos), Qt::CopyAction, AData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &drop);
        EXPECT_TRUE(drop.isAccepted());
        // The events only borrow the data, so Drop owns it and frees it once both have been
        // handled. Callers pass a fresh object and must not use it afterwards.
        delete AData;
    }
    // Builds the payload for Drop out of file names, under the given MIME type. The caller owns
    // the result until it is handed to Drop.
    QMimeData *Names(const char *AType, const QStringList &ANames)
    {
        auto *d = new QMimeData;
        d->setData(QLatin1String(AType), EncodeDropNames(ANames));
        return d;
    }
};

TEST_F(PlaylistEdit, CutKeepsPlaylistOrderAndPastePlacesAfterSelection)
{
    AddRows(6);
    // Selected out of order on purpose: the pasted block must still read r2, r3, r5.
    Select({2, 5, 3});
    Fr->Cut();
    EXPECT_EQ(Names(), QStringList({"r0", "r1", "r4"}));
    EXPECT_FALSE(TPlaylistFr::PlaylistClipboardEmpty());

    // After the cut, row 0 is r0, so the three rows land at 1 to 3 and r1 moves from 1 to 4. The
    // selection stays on row 0 and does not follow the pasted rows.
    Select({0});
    Fr->Paste();
    EXPECT_EQ(Names(), QStringList({"r0", "r2", "r3", "r5", "r1", "r4"}));
    EXPECT_EQ(Selected(), std::vector<int>{0});

    // The last row selected, and nothing selected: both append; the clipboard is kept.
    Select({5});
    Fr->Paste();
    EXPECT_EQ(Names().mid(6), QStringList({"r2", "r3", "r5"}));
    // With nothing selected the nine rows become twelve, and pasting selects nothing by itself.
    Fr->ClearSelection();
    Fr->Paste();
    EXPECT_EQ(L().Count(), 12);
    EXPECT_TRUE(Selected().empty());

    // Each paste is an undo step of its own: 12 rows go back to 9, not to the 6 before both
    // pastes.
    Fr->Undo();
    EXPECT_EQ(L().Count(), 9);
}

TEST_F(PlaylistEdit, CopyLeavesRowsAndPastesIntoAnotherFrame)
{
    AddRows(3);
    Select({2, 0});
    Fr->EditCopy();
    EXPECT_EQ(L().Count(), 3);
    // The clipboard belongs to the class, not to one frame, so a second frame on the same playback
    // can paste what Fr copied. The rows again come in playlist order although row 2 was selected
    // first.
    TPlaylistFr other;
    other.Init(Pb.get());
    other.Paste();
    QStringList n;
    for (int i = 0; i < other.Playlist()->Count(); ++i)
        n << QFileInfo(other.Playlist()->GetPlaylistItem(i)->FN).completeBaseName();
    EXPECT_EQ(n, QStringList({"r0", "r2"}));
}

TEST_F(PlaylistEdit, DeleteKeyWithEveryRowSelectedClearsInOneUndoStep)
{
    AddRows(4);
    // Makes one of the rows the current track, so the test also shows that clearing the list
    // leaves no pointer to a removed item.
    Pb->SetCurrentPlaylist(&L());
    L().SetCurrentTrack(L().GetPlaylistItem(1));
    Fr->SelectAll();
    Fr->FLV->setFocus();
    QTest::keyClick(Fr->FLV, Qt::Key_Delete);
    EXPECT_EQ(L().Count(), 0);
    EXPECT_EQ(L().CurrentTrack(), nullptr);
    // A single undo must bring back all four rows, not one row per call.
    Fr->Undo();
    EXPECT_EQ(Names(), QStringList({"r0", "r1", "r2", "r3"}));

    // Some rows: the row now at the first selected index is selected.
    Select({1, 2});
    // Deleting r1 and r2 moves r3 up from index 3 to 1, the first index that was selected, so r3
    // ends up selected.
    QTest::keyClick(Fr->FLV, Qt::Key_Delete);
    EXPECT_EQ(Names(), QStringList({"r0", "r3"}));
    EXPECT_EQ(Selected(), std::vector<int>{1});
}

TEST_F(PlaylistEdit, AltArrowsMoveSelectionWithinLimitsAndResumeHourMarkers)
{
    AddRows(5);
    Select({1, 3});
    // Each selected row changes places with the one below it: r1 with r2 and r3 with r4. The
    // selection moves along, from 1 and 3 to 2 and 4.
    QTest::keyClick(Fr->FLV, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(Names(), QStringList({"r0", "r2", "r1", "r4", "r3"}));
    EXPECT_EQ(Selected(), (std::vector<int>{2, 4}));
    EXPECT_FALSE(L().SkipUpdateHourMarkers());
    // The last selected row would leave the list: nothing moves.
    QTest::keyClick(Fr->FLV, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(Names(), QStringList({"r0", "r2", "r1", "r4", "r3"}));
    // A refused move must leave hour marker updates switched on just as a completed one does.
    EXPECT_FALSE(L().SkipUpdateHourMarkers());

    Select({0, 2});
    // The step is from 2 to 1, that is -1 for the whole selection. Row 0 would become -1, so row 2
    // stays where it is as well.
    Fr->MoveSelectedRows(2, 1); // a drag of row 2 up would take row 0 above the top
    EXPECT_EQ(Names(), QStringList({"r0", "r2", "r1", "r4", "r3"}));
    QTest::keyClick(Fr->FLV, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(Names(), QStringList({"r0", "r2", "r1", "r4", "r3"}));
}

TEST_F(PlaylistEdit, DropOnLastRowNearBottomAppends)
{
    AddRows(60);
    // Scrolling by pixels lets the last row end right at the bottom edge of the viewport, which
    // the drop position below depends on.
    Fr->FLV->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    Fr->FLV->scrollToBottom();
    // Lets pending layout and scrolling finish; visualRect would otherwise describe the old
    // position.
    QApplication::processEvents();
    const QRect last = Fr->FLV->visualRect(Fr->Model()->index(59, 0));
    const int bottom = Fr->FLV->viewport()->height();
    ASSERT_GE(last.bottom(), bottom - 2);
    // The drop comes 3 pixels above the bottom. With a row taller than 12 pixels that point is
    // surely in its lower half, which means "after this row".
    ASSERT_GT(last.height(), 12);

    const QString a = Track(QStringLiteral("a.wav"), 0.05, 440);
    Drop(Names(MimeSearchResults, {a}), QPoint(20, bottom - 3));
    EXPECT_EQ(Names().last(), QStringLiteral("a"));
    // The new row has index 60, behind the old rows 0 to 59. Coming from search results, it is not
    // marked as scheduled.
    EXPECT_FALSE(L().GetPlaylistItem(60)->Scheduled);

    // Near the top of that last row (more than half a row above the bottom): before it.
    Fr->FLV->scrollToBottom();
    QApplication::processEvents();
    const QRect now = Fr->FLV->visualRect(Fr->Model()->index(60, 0));
    Drop(Names(MimePlaylistRows, {a, QString()}), QPoint(20, now.top() + 1));
    // 61 rows become 62, so the empty second name in the payload adds no row.
    EXPECT_EQ(L().Count(), 62);
    EXPECT_EQ(Names().at(60), QStringLiteral("a"));
    EXPECT_EQ(Names().at(61), QStringLiteral("a"));
}

TEST_F(PlaylistEdit, SchedulerEventsMarkRowsScheduled)
{
    AddRows(1);
    const QString a = Track(QStringLiteral("a.wav"), 0.05, 440);
    const QString b = Track(QStringLiteral("b.wav"), 0.05, 440);
    // A lone event whose flag is true leaves its row unscheduled, while two such events are both
    // marked. A lone event whose flag is false is marked too.
    struct
    {
        QList<TDroppedEvent> Events;
        bool Scheduled;
    } const cases[] = {
        {{{a, true}, {b, true}}, true},
        {{{a, true}}, false},
        {{{a, false}}, true},
    };
    for (const auto &c : cases) {
        // Each case counts its rows from zero, so those of the case before must go first.
        L().ClearPlaylist(TPlaylistClearFlag::cfAll);
        auto *d = new QMimeData;
        d->setData(QLatin1String(MimeSchedulerEvents), EncodeDroppedEvents(c.Events));
        Drop(d, QPoint(20, 300));
        ASSERT_EQ(L().Count(), c.Events.size());
        for (int i = 0; i < L().Count(); ++i)
            EXPECT_EQ(L().GetPlaylistItem(i)->Scheduled, c.Scheduled) << i;
    }
    // One event's lines: each trimmed, commands get ".command".
    L().ClearPlaylist(TPlaylistClearFlag::cfAll);
    auto *d = new QMimeData;
    // One event can carry several lines and gives a row for each. The blank after the path is
    // trimmed, so row 0 is exactly a, and "stop" becomes "stop.command".
    d->setData(QLatin1String(MimeSchedulerEvents), EncodeDroppedEvents({{a + QStringLiteral(" \nstop"), false}}));
    Drop(d, QPoint(20, 300));
    ASSERT_EQ(L().Count(), 2);
    EXPECT_EQ(L().GetPlaylistItem(0)->FN, a);
    EXPECT_EQ(L().GetPlaylistItem(1)->FN, QStringLiteral("stop.command"));
}

TEST_F(PlaylistEdit, DesktopDropOfFolderInsertsFilesInNaturalOrder)
{
    // The folder has to exist before Track can write files into it.
    QDir(Dir.path()).mkpath(QStringLiteral("folder"));
    // Created out of order, with numbers that tell the sorts apart: plain text order would put
    // track10 before track2.
    for (const char *n : {"track10.wav", "track2.wav", "Track1.wav"})
        Track(QStringLiteral("folder/") + QLatin1String(n), 0.05, 440);
    const QString note = Dir.filePath(QStringLiteral("notes.txt"));
    // Opening for writing creates the file, so it really exists on disk. The drop must still give
    // no row for it.
    QFile(note).open(QIODevice::WriteOnly);
    const QString single = Track(QStringLiteral("single.wav"), 0.05, 440);
    auto *d = new QMimeData;
    d->setUrls({QUrl::fromLocalFile(Dir.filePath(QStringLiteral("folder"))), QUrl::fromLocalFile(note),
                QUrl::fromLocalFile(single)});
    Drop(d, QPoint(20, 300));
    // Sorted by folder, then name: "folder" comes before "single.wav".
    EXPECT_EQ(Names(), QStringList({"Track1", "track2", "track10", "single"}));
}

TEST_F(PlaylistEdit, PackTwoRowsThenUndoTwice)
{
    AddRows(7);
    const QStringList before = Names();
    Select({3, 5});
    Fr->PackIntoContainer();
    // Two rows leave and one container arrives: 7 - 2 + 1 = 6. The container takes the place of
    // the first selected row, so r4 moves from 4 to 4 - 1 + 1 = 4 and keeps its index.
    ASSERT_EQ(L().Count(), 6);
    EXPECT_TRUE(IsContainerEntry(L().GetPlaylistItem(3)->FN));
    EXPECT_EQ(Names().at(4), QStringLiteral("r4"));
    // Packing leaves two undo points. The first undo gives the list with r3 and r5 taken out but
    // no container yet, 5 rows; the second brings back all 7.
    Fr->Undo();
    EXPECT_EQ(L().Count(), 5);
    Fr->Undo();
    EXPECT_EQ(Names(), before);

    // Expanding pushes an undo point, so the container comes back whole.
    Select({3, 5});
    Fr->PackIntoContainer();
    // Kept as text, because expanding removes the row it is read from.
    const QString container = L().GetPlaylistItem(3)->FN;
    Select({3});
    Fr->ExpandContainer();
    // The packed rows come out side by side where the container stood, so r5 is now ahead of r4.
    // Expanding does not return them to their old places.
    EXPECT_EQ(Names(), QStringList({"r0", "r1", "r2", "r3", "r5", "r4", "r6"}));
    Fr->Undo();
    EXPECT_EQ(L().GetPlaylistItem(3)->FN, container);
}

TEST_F(PlaylistEdit, DeleteAllAnsweredNoChangesNothing)
{
    AddRows(3);
    // Turns the question on for this test; it is switched off again below because the setting is
    // shared.
    PlayerIni()->ConfirmPlaylistDeleteAll = true;
    {
        // The block ends the recorder's life, which puts back the earlier presenter before the
        // next one is installed.
        BoxRecorder no(IDNO);
        Fr->DeleteAll();
        EXPECT_EQ(no.Texts, QStringList{QStringLiteral("Delete all: Are you sure?")});
    }
    EXPECT_EQ(L().Count(), 3);
    // A refused delete must not leave an undo point. This also shows that the AddTrack calls in
    // AddRows leave none.
    EXPECT_FALSE(L().CanUndo());
    {
        BoxRecorder yes(IDYES);
        Fr->DeleteAll();
    }
    PlayerIni()->ConfirmPlaylistDeleteAll = false;
    EXPECT_EQ(L().Count(), 0);
    EXPECT_TRUE(L().CanUndo());
}

TEST_F(PlaylistEdit, RemoveFromDiskKeepsRowWhoseFileStays)
{
    // The desktop trash lives under XDG_DATA_HOME, so anything moved there ends up in the test's
    // own folder and not in the user's trash.
    qputenv("XDG_DATA_HOME", Dir.filePath(QStringLiteral("data")).toLocal8Bit());
    AddRows(2);
    // This file is never created, so removing it must fail while r0 and r1 succeed.
    L().AddTrack(Dir.filePath(QStringLiteral("gone.wav")), TPlaylistAddParams());
    Fr->SelectAll();
    BoxRecorder box;
    // One failure makes the result false but does not hold up the others: their rows and files go,
    // and a single message names the file that failed.
    EXPECT_FALSE(Fr->DeleteSelectedAndFiles());
    EXPECT_EQ(Names(), QStringList{QStringLiteral("gone")});
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("r0.wav"))));
    ASSERT_EQ(box.Texts.size(), 1);
    EXPECT_TRUE(box.Texts.first().contains(QStringLiteral("gone.wav")));
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(PlaylistEdit, HeaderClickSortsFileNamesNaturally)
{
    // Sorting by header depends on this profile setting.
    Prof.AllowSort = true;
    for (const char *n : {"track10.wav", "track2.wav", "track1.wav"})
        L().AddTrack(Track(QLatin1String(n), 0.05, 440), TPlaylistAddParams());
    Fr->HeaderClick(pcFileName);
    // HeaderClick does not sort at once, so events must be processed before the order is read.
    QTest::qWait(0);
    QApplication::processEvents();
    EXPECT_EQ(Names(), QStringList({"track1", "track2", "track10"}));
    // A second click on the same column reverses the order.
    Fr->HeaderClick(pcFileName);
    QApplication::processEvents();
    EXPECT_EQ(Names(), QStringList({"track10", "track2", "track1"}));
}

TEST_F(PlaylistEdit, HeaderMenuSortsByColumnInScreenReaderMode)
{
    Prof.AllowSort = true;
    for (const char *n : {"track10.wav", "track2.wav", "track1.wav"})
        L().AddTrack(Track(QLatin1String(n), 0.05, 440), TPlaylistAddParams());
    Fr->RefreshRows(true);
    QApplication::processEvents();
    TSystemIni *sys = SystemIni();
    ASSERT_TRUE(sys);
    const bool oldMode = sys->ScreenReaderMode;
    // The settings object is shared, and a failed ASSERT leaves the test early. The guard restores
    // the mode in that case too.
    const auto restore = qScopeGuard([&] { sys->ScreenReaderMode = oldMode; });
    QHeaderView *h = Fr->FLV->header();
    QWidget *vp = Fr->FLV->viewport();
    // One column is surely visible and another surely hidden, so the menu can be checked for both.
    // The check that follows makes sure the two calls did not hit the same column.
    h->setSectionHidden(pcFileName, false);
    h->setSectionHidden(3, true);
    ASSERT_NE(pcFileName, 3);
    // A hidden column has no rectangle to click in, so the clicks on rows further down use the
    // first visible one.
    int shownCol = 0;
    while (h->isSectionHidden(shownCol))
        ++shownCol;
    // A right click as the window system sends it; the menu that opened, closed again.
    const auto menuOn = [](QWidget *AWidget, const QPoint &APos, Qt::KeyboardModifiers AMods) -> QMenu * {
        QContextMenuEvent e(QContextMenuEvent::Mouse, APos, AWidget->mapToGlobal(APos), AMods);
        QApplication::sendEvent(AWidget, &e);
        // The menu must open without blocking, since it is looked up after sendEvent has returned.
        // It is hidden here so the next call cannot find this one still open.
        auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (m)
            m->hide();
        return m;
    };
    // Gives each entry as "index=title", so one comparison covers the tag, the text and the order.
    const auto sortEntries = [this] {
        QStringList r;
        for (QAction *a : Fr->Sort1->actions())
            r << QStringLiteral("%1=%2").arg(a->data().toInt()).arg(a->text());
        return r;
    };

    // Without a screen reader the header menu has only "Columns...".
    sys->ScreenReaderMode = false;
    // Opening the menu is what brings "Sort" up to date, so each change of mode is followed by a
    // new right click before anything is checked.
    ASSERT_EQ(menuOn(h, QPoint(5, 5), Qt::NoModifier), Fr->pmPlaylistHeader);
    EXPECT_FALSE(Fr->Sort1->menuAction()->isVisible());
    ASSERT_TRUE(Fr->pmPlaylistHeader->findChild<QAction *>(QStringLiteral("Columns1")));

    // With one: an entry per visible column, in column order, tagged with its index.
    sys->ScreenReaderMode = true;
    ASSERT_EQ(menuOn(h, QPoint(5, 5), Qt::NoModifier), Fr->pmPlaylistHeader);
    ASSERT_EQ(menuOn(h, QPoint(5, 5), Qt::NoModifier), Fr->pmPlaylistHeader); // refilled, not doubled
    EXPECT_TRUE(Fr->Sort1->menuAction()->isVisible());
    QStringList expected;
    for (int c = 0; c < h->count(); ++c)
        if (!h->isSectionHidden(c))
            expected << QStringLiteral("%1=%2").arg(c).arg(Fr->FLV->model()->headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(sortEntries(), expected);
    EXPECT_FALSE(sortEntries().join(QLatin1Char(' ')).contains(QStringLiteral("3=")));

    // Choosing the file-name entry sorts as a header click does; again, the other way.
    const auto chooseFileName = [this] {
        // The ++found in the condition runs only for a matching entry, so the count of 1 shows
        // that the column is listed once and triggered once.
        int found = 0;
        for (QAction *a : Fr->Sort1->actions())
            if (a->data().toInt() == pcFileName && ++found)
                a->trigger();
        EXPECT_EQ(found, 1);
        QTest::qWait(0); // the sort is queued behind the click
        QApplication::processEvents();
    };
    chooseFileName();
    EXPECT_EQ(Names(), QStringList({"track1", "track2", "track10"}));
    chooseFileName();
    EXPECT_EQ(Names(), QStringList({"track10", "track2", "track1"}));

    // In the list: a row opens the row menu, Shift or the space below the rows the header menu.
    const QPoint row0 = Fr->FLV->visualRect(Fr->Model()->index(0, shownCol)).center();
    EXPECT_EQ(menuOn(vp, row0, Qt::NoModifier), Fr->PlaylistMenu);
    EXPECT_EQ(menuOn(vp, row0, Qt::ShiftModifier), Fr->pmPlaylistHeader);
    // Makes sure there is empty space under the third and last row; otherwise the click 2 pixels
    // above the viewport's bottom would hit a row.
    ASSERT_LT(Fr->FLV->visualRect(Fr->Model()->index(2, shownCol)).bottom(), vp->height() - 4);
    EXPECT_EQ(menuOn(vp, QPoint(row0.x(), vp->height() - 2), Qt::NoModifier), Fr->pmPlaylistHeader);
    // From the keyboard the focused row counts.
    const auto keyboardMenu = [this] {
        // The position stays the same in both calls, so only the focused row can make the
        // difference between the two menus.
        QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(1, 1), Fr->FLV->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(Fr->FLV, &e);
        auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (m)
            m->hide();
        return m;
    };
    Select({1});
    EXPECT_EQ(keyboardMenu(), Fr->PlaylistMenu);
    Fr->ClearSelection();
    // Clearing the selection does not by itself take the focus off a row, so the current index is
    // reset as well.
    Fr->FLV->setCurrentIndex({});
    EXPECT_EQ(keyboardMenu(), Fr->pmPlaylistHeader);

    // The mode switched off again: "Sort" goes.
    sys->ScreenReaderMode = false;
    ASSERT_EQ(menuOn(h, QPoint(5, 5), Qt::NoModifier), Fr->pmPlaylistHeader);
    EXPECT_FALSE(Fr->Sort1->menuAction()->isVisible());
}

TEST_F(PlaylistEdit, MenuRulesFollowTheFocusedRow)
{
    AddRows(2);
    L().AddTrack(QStringLiteral("container=a.wav|b.wav"), TPlaylistAddParams());
    // No such file is created here: the row counts as a playlist by its name alone.
    L().AddTrack(Dir.filePath(QStringLiteral("list.m3u8")), TPlaylistAddParams());
    // Two characters describe an item: "ve" is visible and enabled, "v-" visible but greyed out,
    // "--" hidden. A wrong item name reads "missing" and so fails the comparison.
    auto state = [this](const char *AName) {
        QAction *a = Fr->PlaylistMenuItem(QLatin1String(AName));
        return a ? QString::fromLatin1("%1%2").arg(a->isVisible() ? 'v' : '-').arg(a->isEnabled() ? 'e' : '-')
                 : QStringLiteral("missing");
    };
    struct
    {
        int Row;
        const char *Item;
        const char *Want;
    } const cases[] = {
        // (a hidden action also reads as disabled)
        {1, "Fadecraft31", "ve"},         {2, "Fadecraft1", "v-"}, // a container is a special entry
        {1, "Cuebench1", "ve"},           {2, "Cuebench1", "v-"},
        {2, "Expandcontainer1", "ve"},    {1, "Expandcontainer1", "--"},
        {3, "Expandplaylist1", "ve"},     {2, "Expandplaylist1", "--"},
        {0, "RemoveCustomCrossfade1", "--"},
    };
    for (const auto &c : cases) {
        Select({c.Row});
        // The items are worked out when the menu pops up, so this call is needed after every
        // change of row.
        Fr->PlaylistMenuPopup();
        EXPECT_EQ(state(c.Item), QLatin1String(c.Want)) << c.Row << " " << c.Item;
    }
    // No focused row: the row items are off, the entry-kind items keep their visibility.
    Select({2});
    // This first popup, on the container row, makes "Expandcontainer1" visible. The second one has
    // no focused row and must leave that as it was, while "Addtoplaybackqueue1" is greyed out.
    Fr->PlaylistMenuPopup();
    Fr->ClearSelection();
    Fr->FLV->setCurrentIndex({});
    Fr->PlaylistMenuPopup();
    EXPECT_EQ(state("Addtoplaybackqueue1"), QStringLiteral("v-"));
    EXPECT_EQ(state("Expandcontainer1"), QStringLiteral("ve"));
}

TEST_F(PlaylistEdit, IconColumnsAndDoubleClick)
{
    AddRows(3);
    L().AddTrack(QStringLiteral("Call the studio.comment"), TPlaylistAddParams());
    int doubles = 0;
    // Declared after the counter, so the connection ends before the variable it refers to.
    vc::ScopedConnection c = Fr->OnPlaylistDoubleClick.connect([&doubles](IPlaylistFrame *) { ++doubles; });
    QAction *rename = Fr->PlaylistMenuItem(QStringLiteral("Renamefile1"));
    // Only that the item is triggered counts here; the rename dialog itself is the row tools'.
    QObject::disconnect(rename, nullptr, Fr.get(), nullptr);
    int renames = 0;
    QObject::connect(rename, &QAction::triggered, [&renames] { ++renames; });
    auto clickCell = [this](int ARow, int ACol, bool ADouble) {
        // A cell in a hidden column or outside the visible part has no point that could be
        // clicked, so it is shown and scrolled to first.
        Fr->FLV->header()->showSection(ACol);
        Fr->FLV->scrollTo(Fr->Model()->index(ARow, ACol));
        const QPoint p = Fr->FLV->visualRect(Fr->Model()->index(ARow, ACol)).center();
        QTest::mouseClick(Fr->FLV->viewport(), Qt::LeftButton, {}, p);
        if (ADouble)
            QTest::mouseDClick(Fr->FLV->viewport(), Qt::LeftButton, {}, p);
    };
    // One click is enough to remove r1. The comment row moves from 3 to 2, the index used for it
    // below.
    clickCell(1, 20, false); // the delete icon
    EXPECT_EQ(Names(), QStringList({"r0", "r2", "Call the studio"}));
    clickCell(0, 1, true);
    EXPECT_EQ(doubles, 1);
    clickCell(2, 1, true); // a comment is edited, not played
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(renames, 1);
}

TEST_F(PlaylistEdit, MouseDragMovesRowsAndResumesHourMarkersOnRelease)
{
    AddRows(5);
    auto at = [this](int ARow) { return Fr->FLV->visualRect(Fr->Model()->index(ARow, 1)).center(); };
    QWidget *vp = Fr->FLV->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, at(1));
    // The row moves while the button is still down: r1 goes from index 1 to 3, r2 and r3 move up,
    // and the selection follows it.
    QTest::mouseMove(vp, at(3));
    EXPECT_EQ(Names(), QStringList({"r0", "r2", "r3", "r1", "r4"}));
    EXPECT_TRUE(L().SkipUpdateHourMarkers()); // still dragging
    EXPECT_EQ(Selected(), std::vector<int>{3});
    // Hour marker updates are held back for the whole drag and only resume with the release.
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at(3));
    EXPECT_FALSE(L().SkipUpdateHourMarkers());
}

TEST_F(PlaylistEdit, InsertsAndCrop)
{
    AddRows(4);
    const QString a = Track(QStringLiteral("a.wav"), 0.05, 440);
    const QString b = Track(QStringLiteral("b.wav"), 0.05, 440);
    Select({1});
    Fr->InsertAfterSelected({a, b}, QStringLiteral("Morning"));
    EXPECT_EQ(Names(), QStringList({"r0", "r1", "a", "b", "r2", "r3"}));
    // Row 3 is b, the last of the two inserted rows, and the selection moves there from row 1.
    EXPECT_EQ(L().GetPlaylistItem(3)->BroadcastTitle, QStringLiteral("Morning"));
    EXPECT_EQ(Selected(), std::vector<int>{3});
    Fr->ClearSelection();
    // With no selection the track is appended as row 6 and selected, unlike Paste, which selects
    // nothing.
    Fr->InsertAfterSelected(a, QString());
    EXPECT_EQ(Names().last(), QStringLiteral("a"));
    EXPECT_EQ(Selected(), std::vector<int>{6});

    Select({0});
    // The position is given outright, so the selection plays no part. The last argument marks the
    // new row as scheduled.
    Fr->InsertAtPos({b}, 1, true);
    EXPECT_EQ(Names().mid(0, 3), QStringList({"r0", "b", "r1"}));
    EXPECT_TRUE(L().GetPlaylistItem(1)->Scheduled);
    EXPECT_EQ(Selected(), std::vector<int>{0}); // the selection stays

    // After the insert at 1, row 2 is r1, so cropping keeps r0 and r1 and drops the other six
    // rows.
    Select({0, 2});
    Fr->CropSelected();
    EXPECT_EQ(Names(), QStringList({"r0", "r1"}));
    Fr->Undo();
    // 4 rows at the start, 2 and 1 inserted after the selection and 1 at a position make 8.
    EXPECT_EQ(L().Count(), 8);
}

TEST_F(PlaylistEdit, RowMenuStartsTheEditorsOnTheFramesOwnEndpoint)
{
    AddRows(2);
    Select({0});
    ASSERT_NE(Fr->HandoffWnd(), 0u);
    EXPECT_EQ(GetClassName(Fr->HandoffWnd()), QStringLiteral("TPlaylistFr"));
    // No editor programs here: the row menu's items reach the hand-offs, which say so.
    QTemporaryDir dir;
    // The subfolder is never created, so no editor program can be found there.
    vc::SetCompanionFolder(dir.filePath(QStringLiteral("nowhere")));
    // Must be in place before the item is triggered, or a real message box would open and wait for
    // an answer.
    BoxRecorder boxes;
    Fr->PlaylistMenuItem(QStringLiteral("Fadecraft1"))->trigger();
    // The message may arrive some time after the trigger, so the test waits up to 10 seconds for
    // it. The ASSERT that follows protects the access to Texts[0].
    EXPECT_TRUE(vctest::waitUntil([&] { return !boxes.Texts.isEmpty(); }, 10000));
    ASSERT_FALSE(boxes.Texts.isEmpty());
    EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral("Error: Fadecraft is not installed:"))) << boxes.Texts[0].toStdString();
    vc::SetCompanionFolder({});
}

// The row menu's keys pressed in the list do what the menu items do.
TEST_F(PlaylistEdit, RowMenuKeysWorkInTheList)
{
    AddRows(2);
    paneltest::PlayingTab playing(Prof, Fr.get());
    TPlaybackControl *const oldControl = ::PlaybackControl;
    ::PlaybackControl = &playing.Control;
    // Declared after "playing", so it runs first at the end and the global pointer never refers to
    // a control that is already gone.
    const auto restore = qScopeGuard([oldControl] { ::PlaybackControl = oldControl; });
    QTemporaryDir dir;
    vc::SetCompanionFolder(dir.filePath(QStringLiteral("nowhere")));
    const auto noCompanions = qScopeGuard([] { vc::SetCompanionFolder({}); });

    Fr->activateWindow();
    // Keyboard shortcuts only fire in the active window, so the window and the focus have to be
    // settled before the first key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Fr.get()));
    Fr->FLV->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), Fr->FLV);
    Select({1});

    // Q puts the selected row in the playback queue and Alt+Q takes it out again, so the count
    // goes from 0 to 1 and back.
    QTest::keyClick(Fr->FLV, Qt::Key_Q);
    EXPECT_EQ(Pb->PlaybackQueue().Count(), 1);
    QTest::keyClick(Fr->FLV, Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(Pb->PlaybackQueue().Count(), 0);

    SetPrelistenPlayback(Pb.get());
    // The order matters: closing may take a while, so the guard waits until no prelisten is left
    // before it takes the playback away.
    const auto noPrelisten = qScopeGuard([] {
        ClosePrelisten();
        vctest::waitUntil([] { return CurrentPrelisten() == nullptr; }, 5000);
        SetPrelistenPlayback(nullptr);
    });
    QTest::keyClick(Fr->FLV, Qt::Key_R, Qt::AltModifier);
    EXPECT_NE(CurrentPrelisten(), nullptr);
    ClosePrelisten();

    BoxRecorder boxes;
    // Alt+1 reaches the Cuebench hand-off, which reports the missing program in the same way as
    // the Fadecraft item does.
    QTest::keyClick(Fr->FLV, Qt::Key_1, Qt::AltModifier);
    EXPECT_TRUE(vctest::waitUntil([&] { return !boxes.Texts.isEmpty(); }, 10000));
    ASSERT_FALSE(boxes.Texts.isEmpty());
    EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral("Error: Cuebench is not installed:"))) << boxes.Texts[0].toStdString();
}

} // namespace
