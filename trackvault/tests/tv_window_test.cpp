// The library window in this process over the real track database (an SQLite file and the
// test MariaDB): cells of the list, sorting, totals, the library commands, adding files,
// folders, playlists and drops, and the track editor's requests through the window's
// message endpoint. Boxes are answered through the message-box presenter.
#include "trackvault/frm_library.h"
#include "core/tracklisthandover.h"

#include "controls/stylemenu.h"
#include "controls/tagslist.h"
#include "core/baseini.h"
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "core/trackfilehandover.h"
#include "audio/audio_main.h"
#include "audio/engine_base.h"
#include "core/sounddevices.h"
#include "platform/audiolib/audiolib_testing.h"
#include "player/panels/frm_prelisten.h"
#include "controls/suaccessible.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "data/tests/db_testsupport.h"
#include "trackvault/tests/tv_testutil.h"
#include "testsupport/testutil.h"
#include "trackvault/tv_composition.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QMimeData>
#include <QImage>
#include <QPainter>
#include <QCheckBox>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <deque>

#include "trackvault/tests/tv_window_fixture.h"

namespace {

using dbtest::Backend;
using namespace vc::tv;
using tvtest::Box;
using tvtest::LibraryWindow;


// The rows pair stored times in milliseconds with the text of the cells. The checks find each row
// by its file name, so they do not depend on the list's order.
TEST_P(LibraryWindow, CellsAsTheListShowsThem)
{
    const int32_t lib = NewLib("Rock");
    struct Row
    {
        const char *FN;
        int Length, CueIn, CueOut, Outro;
        const char *Duration, *OutroText;
    };
    // The duration is the part between the cue points, with -1 for a cue that is not set: 185000 -
    // 5000 = 180000 ms gives 03:00. From an hour on the hours appear, 3725 s being 1:02:05, and a
    // length of 0 gives dashes.
    const Row rows[] = {
        {"/m/Cued.mp3", 200000, 5000, 185000, -1, "03:00", ""},
        {"/m/Long.mp3", 3725000, -1, -1, -1, "1:02:05", ""},
        {"/m/Empty.mp3", 0, -1, -1, -1, "\u2013\u2013:\u2013\u2013", ""},
        {"/m/Outro.mp3", 200000, -1, 180000, 190000, "03:00", "02:50"},
    };
    for (const Row &r : rows) {
        TPlaylistEntry e;
        e.Artist = "A";
        e.Title = QFileInfo(r.FN).baseName();
        e.Duration = r.Length;
        e.CueIn = r.CueIn;
        e.CueOut = r.CueOut;
        e.Outro = r.Outro;
        e.MixPoint = 2500;
        e.DisableSong = QString(r.FN).contains("Empty");
        e.StartDate = "2024-03-07";
        Add(lib, r.FN, e);
    }
    Open(lib);
    ASSERT_EQ(Form->CurLibrary().Id, lib);
    EXPECT_EQ(Form->windowTitle(), "Trackvault - Rock");
    ASSERT_EQ(Form->Model()->Count(), 4);
    for (int i = 0; i < 4; ++i) {
        const QString fn = QFileInfo(Form->Model()->Node(i).FN).fileName();
        const Row *r = nullptr;
        for (const Row &x : rows)
            if (QFileInfo(x.FN).fileName() == fn)
                r = &x;
        ASSERT_TRUE(r);
        EXPECT_EQ(Form->Model()->Cell(i, colDuration), QString::fromUtf8(r->Duration)) << fn.toStdString();
        EXPECT_EQ(Form->Model()->Cell(i, 18), QString::fromUtf8(r->OutroText)) << fn.toStdString();
        EXPECT_EQ(Form->Model()->Cell(i, 39), "2.50");
        // 0xE2 is the first byte of the en dash in UTF-8, so this picks the row of Empty.mp3, the
        // one whose song was disabled above. Its mark is the only one expected in column 16.
        EXPECT_EQ(Form->Model()->Cell(i, 16), r->Duration[0] == '\xe2' ? "\u25CF" : "");
        EXPECT_EQ(Form->Model()->Cell(i, colIndex), QString::number(i + 1));
        EXPECT_FALSE(Form->Model()->Cell(i, 12).isEmpty());
    }
    EXPECT_TRUE(Form->StatusText().startsWith("Tracks: 4 Duration: ")) << Form->StatusText().toStdString();
}

// Drawing the list reads the visible rows. Each of them is then compared, column by column, with a
// node that EnsureNodeEntry reads alone, so both ways of reading must give the same cells.
TEST_P(LibraryWindow, TheScreenReadsItsRowsTogetherAsEachAlone)
{
    const int32_t lib = NewLib("Rock");
    const QString tagless = Wav(QStringLiteral("tagless.wav"), 2);
    for (int i = 0; i < 80; ++i) {
        TPlaylistEntry e;
        e.Artist = QStringLiteral("Artist %1").arg(i % 3);
        e.Title = QStringLiteral("Title %1").arg(i);
        e.Duration = 60000 + i * 1000;
        // The remainders differ from field to field, so that neighbouring rows differ in many ways
        // and a value put in the wrong row shows up.
        e.CueIn = i % 4 == 0 ? 1500 : -1;
        e.Rating = i % 6;
        e.TagsList = i % 5 == 0 ? QStringLiteral("Rock\tPop") : QString();
        e.DisableSong = i % 9 == 0;
        e.TrackNumber = QString::number(i);
        const QString fn = i == 3 ? tagless : QStringLiteral("/m/%1.mp3").arg(i, 3, 10, QLatin1Char('0'));
        // This takes tracks 3, 10, 17 and so on. Track 3 is the real WAV file; the others get a
        // made-up path.
        if (i % 7 == 3) // nothing in the tag cache: read from the file, or its absence
            dbtest::AddLibraryTrack(*dmSQLite, lib, fn, nullptr, &e);
        else
            Add(lib, fn, e);
    }
    Open(lib);
    ASSERT_EQ(Form->Model()->Count(), 80);
    QTreeView *lv = Form->List();
    // Drawing into an image makes the view ask for its visible rows at once, whether or not the
    // window system has painted the window.
    QImage canvas(lv->viewport()->size(), QImage::Format_RGB32);
    {
        QPainter painter(&canvas);
        lv->viewport()->render(&painter);
    }
    const int last = lv->indexAt(QPoint(5, lv->viewport()->height() - 1)).row();
    // A view with free space at its end would give -1 here, and one that shows the whole list
    // would leave no unread rows to check.
    ASSERT_GT(last, 10);
    ASSERT_LT(last, 79) << "the window shows every row; the test needs rows below the screen";
    for (int r = 0; r < Form->Model()->Count(); ++r)
        EXPECT_EQ(bool(Form->Model()->Node(r).Entry), r <= last) << r; // drawn rows only
    for (int r = 0; r <= last; ++r) {
        // The node gets only the id and the file name, so everything else in it comes from its own
        // read.
        TLibraryNodeData alone;
        alone.TrackId = Form->Model()->Node(r).TrackId;
        alone.FN = Form->Model()->Node(r).FN;
        EnsureNodeEntry(alone);
        EXPECT_EQ(alone.NameFromFile, Form->Model()->Node(r).NameFromFile) << r;
        for (int c = 0; c < ColumnCount; ++c)
            EXPECT_EQ(CellText(alone, r, c, {}), CellText(Form->Model()->Node(r), r, c, {})) << r << " " << c;
    }
    // The file without cached tags got its length from the file.
    for (int r = 0; r < Form->Model()->Count(); ++r) {
        // The stored entry of this track says 63000 ms, so 00:02 can only come from the WAV of two
        // seconds.
        if (Form->Model()->Node(r).FN == tagless) {
            EXPECT_EQ(Form->Model()->Cell(r, colDuration), "00:02");
        }
    }
}

// The texts laid out for one list are drawn again only for it: the screen after a keystroke
// in the artist filter is the one a new window with that filter draws, and the rows it reads
// are the ones it shows.
TEST_P(LibraryWindow, AKeystrokeRedrawsAsANewWindow)
{
    const int32_t lib = NewLib("Rock");
    QStringList want;
    for (int i = 0; i < 240; ++i) {
        TPlaylistEntry e;
        // The twelve names include Artist 1, Artist 10 and Artist 11, which the filter text
        // matches: 60 of the 240 rows, enough to reach below the screen.
        e.Artist = QStringLiteral("Artist %1").arg(i % 12);
        e.Title = i % 2 ? QStringLiteral("Title %1").arg(i) : QStringLiteral("A much longer title, number %1, cut").arg(i);
        e.Duration = 60000 + (i % 5) * 1000;
        e.DisableSong = i % 9 == 0;
        const QString fn = QStringLiteral("/m/%1.mp3").arg(i, 3, 10, QLatin1Char('0'));
        Add(lib, fn, e);
        if (e.Artist.contains(QStringLiteral("Artist 1")))
            want << QFileInfo(fn).fileName();
    }
    const auto screen = [this] {
        QTreeView *lv = Form->List();
        QImage canvas(lv->viewport()->size(), QImage::Format_RGB32);
        QPainter painter(&canvas);
        lv->viewport()->render(&painter);
        return canvas;
    };
    // The first screen of a list is laid out without the scroll bar its layout then shows.
    const auto same = [](const QImage &A, const QImage &B) {
        // Only the shared area is compared, because the scroll bar can make one image narrower.
        const QRect common = A.rect().intersected(B.rect());
        return A.copy(common) == B.copy(common);
    };
    Open(lib);
    const QImage all = screen();
    Form->edArtist->setText(QStringLiteral("Artist 1"));
    EXPECT_EQ(Shown(), want);
    const QImage typed = screen();
    EXPECT_FALSE(same(typed, all));
    const int last = Form->List()->indexAt(QPoint(5, Form->List()->viewport()->height() - 1)).row();
    ASSERT_GT(last, 5);
    ASSERT_LT(last, Form->Model()->Count() - 1);
    for (int r = 0; r < Form->Model()->Count(); ++r)
        EXPECT_EQ(bool(Form->Model()->Node(r).Entry), r <= last) << r;
    EXPECT_TRUE(same(screen(), typed)); // drawn again from the laid-out texts
    auto *delegate = qobject_cast<TLibraryDelegate *>(Form->List()->itemDelegate());
    ASSERT_TRUE(delegate);
    // With the kept texts dropped, the delegate lays them out anew; a picture that differs now
    // would mean the kept ones were stale.
    delegate->ForgetTexts();
    EXPECT_TRUE(same(screen(), typed));

    // The old window goes first, so the new one starts with nothing read and nothing laid out, yet
    // over the same database.
    Form.reset();
    Open(lib);
    Form->edArtist->setText(QStringLiteral("Artist 1"));
    EXPECT_TRUE(same(screen(), typed));
}

// No artist or title is stored, so both come from the file name, split at the dash between blanks.
// The node is flagged for it and the text turns grey, even in column 0.
TEST_P(LibraryWindow, NamesFromTheFileAreGrey)
{
    const int32_t lib = NewLib("Rock");
    TPlaylistEntry e;
    e.Duration = 1000;
    Add(lib, "/m/Some Artist - Some Title.mp3", e);
    Open(lib);
    ASSERT_EQ(Form->Model()->Count(), 1);
    EXPECT_EQ(Form->Model()->Cell(0, colArtist), "Some Artist");
    EXPECT_EQ(Form->Model()->Cell(0, colTitle), "Some Title");
    EXPECT_TRUE(Form->Model()->Node(0).NameFromFile);
    EXPECT_EQ(Form->Model()->data(Form->Model()->index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
}

// Hints: a cut text shows itself, a text that fits none; the play history and the tags have
// theirs whatever the width; the pre-listen column draws its image.
TEST_P(LibraryWindow, CellHints)
{
    const int32_t lib = NewLib("Rock");
    TPlaylistEntry e;
    e.Artist = QStringLiteral("An artist whose name is far wider than any column");
    e.Title = QStringLiteral("T");
    e.Duration = 1000;
    e.TagsList = QStringLiteral("Rock\tPop");
    const QDateTime past = QDateTime::currentDateTime().addDays(-3);
    // The play is dated three days before now, so its hint says "days ago" on whatever day the
    // test runs.
    e.LastPlayedHistory = QStringLiteral(" ") + past.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("\n");
    Add(lib, "/m/a.mp3", e);
    Open(lib);
    ASSERT_EQ(Form->Model()->Count(), 1);
    QTreeView *lv = Form->List();
    auto *delegate = qobject_cast<TLibraryDelegate *>(lv->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // HintText is asked directly with a cell of the wanted width, so no column has to be resized
    // and no mouse moved.
    const auto hint = [&](int AColumn, int AWidth) {
        QStyleOptionViewItem o;
        o.initFrom(lv);
        o.rect = QRect(0, 0, AWidth, 20);
        return TLibraryDelegate::HintText(o, Form->Model()->index(0, AColumn));
    };
    const QString artist = Form->Model()->Cell(0, colArtist);
    const int wide = lv->fontMetrics().horizontalAdvance(artist);
    // The tags show a hint even at 2000 pixels, where nothing is cut, with the stored tab turned
    // into two blanks.
    const struct
    {
        int Column, Width;
        QString Hint;
    } cases[] = {
        {colArtist, 40, artist},
        {colArtist, wide, artist}, // as wide as the column: still cut
        {colArtist, wide + 1, QString()},
        {colTitle, 400, QString()},
        {colTags, 2000, QStringLiteral("Rock  Pop")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hint(c.Column, c.Width), c.Hint) << c.Column << " " << c.Width;
    // The age in the text changes with the clock, so only its start and wording are compared.
    const QString played = hint(colLastPlayed, 2000);
    EXPECT_TRUE(played.startsWith(QStringLiteral("Played at:\n"))) << played.toStdString();
    EXPECT_TRUE(played.contains(QStringLiteral("days ago"))) << played.toStdString();
    EXPECT_FALSE(Form->Model()->data(Form->Model()->index(0, colPrelisten), Qt::DecorationRole).value<QIcon>().isNull());
}

TEST_P(LibraryWindow, SortingByEveryColumnAndTheHeaderCycle)
{
    const int32_t lib = NewLib("Rock");
    // The numbers are stored as text. Sorted as text, 10 would come before 2; the expected order
    // t1, t2, t10 needs them compared as numbers.
    const std::pair<const char *, const char *> tracks[] = {{"/m/t10.mp3", "10"}, {"/m/t2.mp3", "2"}, {"/m/t1.mp3", "1"}};
    for (const auto &[fn, no] : tracks) {
        TPlaylistEntry e;
        e.Artist = "A";
        e.Title = QFileInfo(fn).baseName();
        e.TrackNumber = no;
        e.Album = QFileInfo(fn).baseName();
        e.Duration = 1000;
        Add(lib, fn, e);
    }
    Open(lib);
    // The clicks on one header go round in three steps: ascending, descending, then no sorting,
    // which SortColumn reports as -1.
    Form->SortClick(colTrackNumber);
    EXPECT_EQ(Shown(), QStringList({"t1.mp3", "t2.mp3", "t10.mp3"}));
    Form->SortClick(colTrackNumber);
    EXPECT_TRUE(Form->SortDescending());
    EXPECT_EQ(Shown(), QStringList({"t10.mp3", "t2.mp3", "t1.mp3"}));
    Form->SortClick(colTrackNumber);
    EXPECT_EQ(Form->SortColumn(), -1);
    Form->SortClick(2);
    EXPECT_EQ(Form->SortColumn(), 2);
    // A click on a column that cannot be sorted also drops the sorting by the column before it.
    Form->SortClick(colFileType);
    EXPECT_EQ(Form->SortColumn(), -1);
    // Every column's sort term is a column of the list's query on this database.
    for (int c = 0; c < ColumnCount; ++c) {
        Form->SortClick(c);
        // Columns that take no sorting are passed over. For the others a wrong row count points to
        // a query the database did not take, so the message shows its text.
        if (Form->SortColumn() == c) {
            EXPECT_EQ(Form->Model()->Count(), 3) << "column " << c << ": " << Form->SelectQuery().toStdString();
        }
        while (Form->SortColumn() != -1)
            Form->SortClick(Form->SortColumn());
    }
}

TEST_P(LibraryWindow, HeaderPopupSortsAndChoosesColumns)
{
    const int32_t lib = NewLib("Rock");
    for (const char *album : {"b", "c", "a"}) {
        TPlaylistEntry e;
        e.Album = album;
        e.Duration = 1000;
        Add(lib, QStringLiteral("/m/%1.mp3").arg(album), e);
    }
    Open(lib);
    QTreeView *lv = Form->List();
    const QPoint below(10, lv->viewport()->height() - 2), onRow = lv->visualRect(Form->Model()->index(0, 0)).center();

    // Which popup a right click opens: the rows' on a row, the header's below them, on the
    // header and with Shift held.
    struct Case
    {
        const char *What;
        bool Header, OnRow, Shift, WantColumns;
    } cases[] = {
        {"a row", false, true, false, false},
        {"below the rows", false, false, false, true},
        {"a row with Shift", false, true, true, true},
        {"the header", true, false, false, true},
    };
    for (const Case &c : cases) {
        // The modifier state the window reads is the last key event's.
        if (c.Shift)
            QTest::keyPress(Form.get(), Qt::Key_Shift, Qt::ShiftModifier);
        if (c.Header)
            emit lv->header()->customContextMenuRequested(QPoint(5, 5));
        else
            emit lv->customContextMenuRequested(c.OnRow ? onRow : below);
        EXPECT_EQ(Form->pmColumns->isVisible(), c.WantColumns) << c.What;
        EXPECT_EQ(Form->pmList->isVisible(), !c.WantColumns) << c.What;
        // Both menus are closed again so that the next case cannot find one left open by this
        // case.
        Form->pmColumns->hide();
        Form->pmList->hide();
        // Without the release Shift would still count as held in the next case.
        if (c.Shift)
            QTest::keyRelease(Form.get(), Qt::Key_Shift, Qt::NoModifier);
    }

    // The sort submenu only for a screen reader: one entry per visible column, each a left
    // click on its header.
    lv->header()->hideSection(5);
    for (bool reader : {false, true}) {
        SystemIni()->ScreenReaderMode = reader;
        // The submenu is set up when the popup is about to show; the signal alone is enough and no
        // menu opens.
        emit Form->pmColumns->aboutToShow();
        EXPECT_EQ(Form->Sort1->menuAction()->isVisible(), reader);
    }
    const QList<QAction *> sorts = Form->Sort1->actions();
    // Column 5 was hidden before the submenu was filled, so it is the one entry missing here. It
    // also has to start unticked in the chooser further down.
    EXPECT_EQ(sorts.size(), ColumnCount - 1);
    for (QAction *a : sorts)
        EXPECT_NE(a->data().toInt(), 5);
    QAction *album = nullptr;
    for (QAction *a : sorts)
        if (a->data().toInt() == 2)
            album = a;
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->text(), "Album");
    album->trigger();
    EXPECT_EQ(Form->SortColumn(), 2);
    EXPECT_EQ(Shown(), QStringList({"a.mp3", "b.mp3", "c.mp3"}));
    album->trigger();
    EXPECT_EQ(Shown(), QStringList({"c.mp3", "b.mp3", "a.mp3"}));
    // SystemIni is shared by the tests of the process, so the mode is put back.
    SystemIni()->ScreenReaderMode = false;

    // "Columns...": the chooser lists every column ticked as shown; OK applies the ticks.
    QStringList seen;
    bool wasTicked = true;
    // Columns1 opens a modal dialog, and trigger returns only once it is closed. The timer is set
    // beforehand, so it fires inside the dialog's own event loop and can operate it.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        seen << d->objectName() << d->windowTitle();
        auto *list = d->findChild<QListWidget *>(QStringLiteral("ListView1"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), ColumnCount);
        EXPECT_EQ(list->item(5)->checkState(), Qt::Unchecked);
        wasTicked = list->item(3)->checkState() == Qt::Checked;
        list->item(3)->setCheckState(Qt::Unchecked);
        list->item(5)->setCheckState(Qt::Checked);
        d->accept();
    });
    Form->Columns1->trigger();
    // seen also proves that the timer found the dialog; otherwise it would be empty.
    EXPECT_EQ(seen, QStringList({"TColumnsFrm", "Select columns"}));
    EXPECT_TRUE(wasTicked);
    EXPECT_TRUE(lv->header()->isSectionHidden(3));
    EXPECT_FALSE(lv->header()->isSectionHidden(5));

    // Cancel changes nothing.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // The tick is set and then thrown away with reject; column 3 was hidden by the OK above
        // and has to stay so.
        d->findChild<QListWidget *>(QStringLiteral("ListView1"))->item(3)->setCheckState(Qt::Checked);
        d->reject();
    });
    Form->Columns1->trigger();
    EXPECT_TRUE(lv->header()->isSectionHidden(3));
}

TEST_P(LibraryWindow, SelectedTotalsMarkAnUnreadRow)
{
    const int32_t lib = NewLib("Rock");
    for (int i = 0; i < 3; ++i) {
        TPlaylistEntry e;
        e.Artist = "A";
        e.Title = QString::number(i);
        e.Duration = 60000;
        Add(lib, QStringLiteral("/m/%1.mp3").arg(i), e);
    }
    Open(lib);
    // Reading every entry first makes the durations known; then row 1 gives its entry up again.
    for (int i = 0; i < 3; ++i)
        Form->Model()->Entry(i);
    Form->Model()->Node(1).FreeEntry();
    Form->SelectAll();
    // Two known rows of 60000 ms make 02:00, while the count covers all three. The plus sign says
    // that a selected row's length is missing from the sum.
    Form->UpdateSelectedTotals();
    EXPECT_TRUE(Form->StatusText().endsWith("| Selected Tracks: 3 Duration: 02:00+")) << Form->StatusText().toStdString();
    // A filter that matches nothing.
    Form->edArtist->setText("nobody");
    EXPECT_EQ(Form->Model()->Count(), 0);
    EXPECT_TRUE(Form->StatusText().startsWith("Tracks: 0 ")) << Form->StatusText().toStdString();
    Form->edArtist->clear();
    EXPECT_EQ(Form->Model()->Count(), 3);
}

TEST_P(LibraryWindow, LibraryCommands)
{
    const int32_t rock = NewLib("Rock");
    const int32_t jazz = NewLib("Jazz");
    TPlaylistEntry e;
    e.Duration = 1000;
    const int64_t shared = Add(rock, "/m/shared.mp3", e);
    Add(rock, "/m/only.mp3", e);
    // shared.mp3 is one track with a row in both libraries, which is what the move below has to
    // cope with.
    ASSERT_TRUE(dmSQLite->LibraryAddTrack(jazz, shared, "/m/shared.mp3"));
    Open(rock);
    EXPECT_EQ(Form->LibraryList().size(), 2);

    // A blank name, then a name in use: nothing is opened.
    Form->InputQuery = [](const QString &, const QString &, QString &V) {
        // InputQuery stands in for the name prompt: V is what the user typed and true means OK.
        // Blanks alone count as no name.
        V = "  ";
        return true;
    };
    Form->NewLibrary();
    EXPECT_EQ(BoxTexts().value(0), "Please specify library name");
    Form->InputQuery = [](const QString &, const QString &, QString &V) {
        V = "Jazz";
        return true;
    };
    Form->NewLibrary();
    EXPECT_TRUE(BoxTexts().value(1).startsWith("An error occurred while creating a music library."));
    EXPECT_EQ(Form->CurLibrary().Id, rock);

    // Moving to a library that holds one of the tracks already: both leave, one row each.
    Form->SelectAll();
    // With false the rows are moved, not copied. The target already holds shared.mp3, so it ends
    // with two tracks, not three.
    Form->CopySelectionToLibrary(jazz, false);
    EXPECT_EQ(Form->Model()->Count(), 0);
    QList<TLibraryTrack> inJazz;
    ASSERT_TRUE(dmSQLite->LibrarySelect(jazz, inJazz));
    EXPECT_EQ(inJazz.size(), 2);

    // Renaming, then deleting another library keeps the open one and asks only "Are you sure?".
    Form->InputQuery = [](const QString &, const QString &, QString &V) {
        V = "Hard Rock";
        return true;
    };
    Form->RenameLibrary();
    EXPECT_EQ(Form->windowTitle(), "Trackvault - Hard Rock");
    Boxes.clear();
    Answers = {IDYES};
    // DeleteLibrary takes a position in LibraryList, not an id, so the list is filled anew and
    // Jazz looked up in it.
    Form->FillLibraryMenus();
    int jazzIndex = -1;
    for (int i = 0; i < Form->LibraryList().size(); ++i)
        if (Form->LibraryList()[i].Id == jazz)
            jazzIndex = i;
    Form->DeleteLibrary(jazzIndex);
    EXPECT_EQ(BoxTexts(), QStringList({"Are you sure?"}));
    EXPECT_EQ(Form->CurLibrary().Id, rock);
    EXPECT_EQ(Form->LibraryList().size(), 1);

    // Deleting the open library: the list asks whether to make a new one; No leaves none.
    Boxes.clear();
    // The first answer confirms the deletion, the second declines a new library. Both are queued
    // beforehand because the boxes come up inside DeleteLibrary.
    Answers = {IDYES, IDNO};
    Form->DeleteLibrary(0);
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_TRUE(Boxes[1].Text.startsWith("No music library is open."));
    EXPECT_EQ(Form->CurLibrary().Id, -1);
    EXPECT_EQ(Form->windowTitle(), "Trackvault");
    // The stored id is reset too, so the next start does not look for the deleted library.
    EXPECT_EQ(Form->BaseIni()->LastBaseId, -1);
}

TEST_P(LibraryWindow, LastLibraryGoneOpensNoneAndAsksNothing)
{
    const int32_t gone = NewLib("Gone");
    // The id was valid once, and Open still saves it as the last library, like settings that
    // outlived the library they name.
    ASSERT_TRUE(dmSQLite->LibraryDelete(gone));
    Open(gone);
    EXPECT_EQ(Form->CurLibrary().Id, -1);
    EXPECT_TRUE(Boxes.empty()) << BoxTexts().join('|').toStdString();
    EXPECT_EQ(Form->windowTitle(), "Trackvault");
}

TEST_P(LibraryWindow, AddingTracksObeysTheFileFilters)
{
    const int32_t lib = NewLib("Rock");
    Open(lib);
    const QString wav = Wav("a.wav");
    const QString video = Media.filePath("v.mp4");
    // One second of test picture without a sound track, so the file counts as video and not as
    // audio.
    ASSERT_EQ(vctest::runProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=duration=1:size=64x48:rate=5",
                                            "-pix_fmt", "yuv420p", video}),
              0);
    const QString text = Media.filePath("notes.txt");
    ASSERT_TRUE(vctest::writeFile(text, "x"));
    struct Case
    {
        bool Audio, Video;
        bool WantWav, WantVideo;
    };
    const Case cases[] = {{false, true, false, true}, {false, false, false, false}, {true, false, true, false}};
    for (const Case &c : cases) {
        // Adding a track the library has already also returns true, so the library is emptied for
        // each case to make every true stand for a real addition.
        ASSERT_TRUE(dmSQLite->LibraryClear(lib));
        Form->BaseIni()->IncludeAudio = c.Audio;
        Form->BaseIni()->IncludeVideo = c.Video;
        EXPECT_EQ(Form->AddTrack(wav, -1), c.WantWav) << c.Audio << c.Video;
        EXPECT_EQ(Form->AddTrack(video, -1), c.WantVideo) << c.Audio << c.Video;
        EXPECT_FALSE(Form->AddTrack(text, -1));
    }
    Form->BaseIni()->IncludeAudio = true;
    // A second addition succeeds without a second row; the first one dated the track.
    EXPECT_TRUE(Form->AddTrack(wav, -1));
    // The reload shows what the database holds. The last case left a.wav in it, so the addition
    // above was the second.
    Form->ReloadLibrary();
    ASSERT_EQ(Form->Model()->Count(), 1);
    const TPlaylistEntry *t = Form->Model()->Entry(0);
    ASSERT_TRUE(t);
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(t->DateAdded).hasMatch())
        << t->DateAdded.toStdString();
    EXPECT_GT(t->Duration, 900);
}

TEST_P(LibraryWindow, ImportsAndDrops)
{
    const int32_t lib = NewLib("Rock");
    Open(lib);
    // b.wav lies one folder deeper, so the import must go into subfolders to reach six rows.
    const QString a = Wav("one/a.wav"), b = Wav("one/sub/b.wav"), c = Wav("two/c.wav");
    const QString f1 = Wav("f1.wav"), f2 = Wav("f2.wav"), f3 = Wav("f3.wav");

    // Two folders and three files dropped: the folders first, then the files in one run.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(f1), QUrl::fromLocalFile(Media.filePath("one")), QUrl::fromLocalFile(f2),
                  QUrl::fromLocalFile(Media.filePath("two")), QUrl::fromLocalFile(f3)});
    const QPoint at = Form->List()->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form.get(), &drop);
    // The import may go on after the drop event has returned, so the row count is waited for.
    ASSERT_TRUE(vctest::waitUntil([&] { return Form->Model()->Count() == 6; }, 60000)) << Shown().join(' ').toStdString();
    EXPECT_EQ(Shown(), QStringList({"a.wav", "b.wav", "c.wav", "f1.wav", "f2.wav", "f3.wav"}));

    // An M3U playlist adds its tracks; an XML list that cannot be read says why.
    ASSERT_TRUE(dmSQLite->LibraryClear(lib));
    const QString m3u = Media.filePath("list.m3u8");
    ASSERT_TRUE(vctest::writeFile(m3u, ("#EXTM3U\n" + b + "\n" + f2 + "\n").toUtf8()));
    Form->ImportPlaylistFile(m3u);
    EXPECT_EQ(Shown(), QStringList({"b.wav", "f2.wav"}));
    const QString xml = Media.filePath("bad.xml");
    // The list breaks off after one whole entry. a.wav must not be added, which the unchanged
    // count of 2 shows.
    ASSERT_TRUE(vctest::writeFile(xml, "<Tracks><Track filename=\"" + a.toUtf8() + "\"/><Tra"));
    Boxes.clear();
    Form->ImportPlaylistFile(xml);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].Text.startsWith("An error has occurred: ")) << Boxes[0].Text.toStdString();
    EXPECT_EQ(Form->Model()->Count(), 2);
    Boxes.clear();
    // A playlist file that does not exist is reported with one box too, not taken as an empty
    // list.
    Form->ImportPlaylistFile(Media.filePath("missing.m3u"));
    EXPECT_EQ(Boxes.size(), 1u);
}

TEST_P(LibraryWindow, TrackEditorRequestsAndEnd)
{
    const int32_t lib = NewLib("Rock");
    TPlaylistEntry e;
    e.Duration = 1000;
    Add(lib, "/m/1.mp3", e);
    Add(lib, "/m/2.mp3", e);
    // The server keeps no path that long; there the second row is simply the last.
    if (!IsMySQL())
        Add(lib, "/m/" + QString(1100, u'x') + ".mp3", e);
    Open(lib);
    // The long name has 3 + 1100 + 4 = 1107 characters, the number the message box further down
    // has to give.
    ASSERT_EQ(Form->Model()->Count(), IsMySQL() ? 2 : 3);
    QList<QByteArray> records;
    QList<UINT> got;
    // A bare message window plays the track editor. It copies each WM_COPYDATA record, because the
    // data is valid only while the message is being handled, and notes each message number so that
    // a refusal can be told from a track.
    const HWND editor = AllocateHWnd([&](HWND, UINT m, WPARAM, LPARAM lp) -> LRESULT {
        got << m;
        if (m == WM_COPYDATA) {
            const auto *cd = reinterpret_cast<const COPYDATASTRUCT *>(lp);
            EXPECT_EQ(cd->dwData, 1u);
            records << QByteArray(static_cast<const char *>(cd->lpData), int(cd->cbData));
        }
        return 1;
    });
    ASSERT_NE(editor, 0u);
    // The request counts from the selected row: with row 0 selected and a step of 1, the answer is
    // the second track, and the selection moves along with it.
    Form->SelectRow(0);
    ASSERT_TRUE(PostMessage(Form->Handle(), vc::kTrackFileRequest, 1, LPARAM(editor)));
    ASSERT_TRUE(vctest::waitUntil([&] { return !records.isEmpty(); }, 20000));
    EXPECT_EQ(records[0], *vc::EncodeTrackFile("/m/2.mp3"));
    EXPECT_EQ(Form->SelectedRows(), QList<int>({1}));
    // The next one's name does not fit the record (or there is none): no track, the selection stays.
    got.clear();
    ASSERT_TRUE(PostMessage(Form->Handle(), vc::kTrackFileRequest, 1, LPARAM(editor)));
    ASSERT_TRUE(vctest::waitUntil([&] { return !got.isEmpty(); }, 20000));
    // The refusal must be the only message; a record cut to fit would show up here as WM_COPYDATA.
    EXPECT_EQ(got, QList<UINT>({vc::kTrackFileNone}));
    EXPECT_EQ(Form->SelectedRows(), QList<int>({1}));
    // The name that does not fit is told, not cut.
    if (!IsMySQL()) {
        ASSERT_TRUE(vctest::waitUntil([&] { return !Boxes.empty(); }, 20000));
        EXPECT_TRUE(Boxes.back().Text.startsWith("The file name is too long for the track editor (1107 characters"))
            << Boxes.back().Text.toStdString();
    }
    // The editor's end reads the rows it had again.
    EXPECT_EQ(Form->Model()->Cell(0, 22), "");
    // Asking for the cells reads both rows into the window. The ratings are then changed in the
    // database alone, so 3 and 4 can appear only when the end message makes the window read the
    // rows again.
    EXPECT_EQ(Form->Model()->Cell(1, 22), "");
    SetRating(Form->Model()->Node(0).TrackId, 3);
    SetRating(Form->Model()->Node(1).TrackId, 4);
    ASSERT_TRUE(PostMessage(Form->Handle(), WM_TV_CUEBENCH_ENDED, 0, 0));
    ASSERT_TRUE(vctest::waitUntil([&] { return Form->Model()->Cell(1, 22) == "4"; }, 20000));
    EXPECT_EQ(Form->Model()->Cell(0, 22), "3");
    // The window's handler refers to the local lists, so it must not outlive the test.
    DeallocateHWnd(editor);
}

TEST_P(LibraryWindow, StandInTrackEditorGetsItsArguments)
{
    const int32_t lib = NewLib("Rock");
    TPlaylistEntry e;
    e.Duration = 1000;
    Add(lib, "/m/a b.mp3", e);
    Open(lib);
    const QString log = Media.filePath("argv.txt");
    const QString script = Media.filePath("cuebench.sh");
    // The script writes each argument on a line of its own, so an argument split at a blank or a
    // quote would show as extra lines.
    ASSERT_TRUE(vctest::writeFile(script, ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log +
                                           "'\n")
                                              .toUtf8()));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetCuebenchProgram(script);
    SetProfileText("/p/My \"Station\" 1.ini");
    Form->SelectRow(0);
    // The cell is read before the rating changes, so the window holds the old value. The 5 can
    // only arrive through the re-read at the program's end, and by then the log is complete.
    EXPECT_EQ(Form->Model()->Cell(0, 22), "");
    SetRating(Form->Model()->Node(0).TrackId, 5);
    Form->CuebenchClick();
    ASSERT_TRUE(vctest::waitUntil([&] { return Form->Model()->Cell(0, 22) == "5"; }, 30000));
    EXPECT_EQ(QString::fromUtf8(vctest::readFile(log)).split('\n', Qt::SkipEmptyParts),
              QStringList({"/m/a b.mp3", "--profile=/p/My \"Station\" 1.ini",
                           "--handle=-" + QString::number(Form->Handle())}));
    SetCuebenchProgram(Media.filePath("none"));
    Boxes.clear();
    Form->CuebenchClick();
    EXPECT_EQ(BoxTexts(), QStringList({"Error starting Cuebench."}));
    // The program path is kept outside the window and would carry over into later tests.
    SetCuebenchProgram({});
}

TEST_P(LibraryWindow, RefusedStartsWriteNothing)
{
    // The denied-programs file.
    ASSERT_TRUE(vctest::writeFile(GetPermissionsFileName(), "PD3\n"));
    // Open cannot serve here, as it insists on a finished start. The window is built and shown by
    // hand.
    Form = std::make_unique<TLibraryFrm>();
    Form->show();
    EXPECT_FALSE(Form->InitDone());
    EXPECT_TRUE(Form->Terminating());
    EXPECT_EQ(BoxTexts(), QStringList({"Application launch blocked due to insufficient user rights."}));
    Form->close();
    Form.reset();
    // SetUp removed the settings file, so its absence after the close proves that neither the
    // start nor the close wrote it.
    EXPECT_FALSE(QFile::exists(TBaseIni::FileName()));
    // Left in place, the entry could refuse the second start as well and hide the database case.
    QFile::remove(GetPermissionsFileName());

    // A database that cannot be reached stops before Init.
    Boxes.clear();
    // The storage from SetUp is shut down and replaced by a MySQL one whose socket path has no
    // server behind it, whichever backend the test runs for.
    DoneAdditionalInfoStorage();
    TDatabaseParams p;
    p.UsrDir = Dir.path() + QLatin1Char('/');
    p.Host = Dir.filePath("no-server.sock");
    p.User = "u";
    p.Database = "d";
    InitAdditionalInfoStorage(TAddInfoStorageType::aiMySQL, p);
    Form = std::make_unique<TLibraryFrm>();
    Form->show();
    EXPECT_FALSE(Form->InitDone());
    EXPECT_EQ(BoxTexts(), QStringList({"Unable to connect to the database. Please check the connection parameters in "
                                       "Vellacast Settings."}));
    Form->close();
    Form.reset();
    EXPECT_FALSE(QFile::exists(TBaseIni::FileName()));
}

TEST_P(LibraryWindow, EveryCommandIsEnabledWithItsShortcut)
{
    Open();
    for (QAction *a : {Form->New1, Form->Clear1, Form->Addfile1, Form->Addfolder1, Form->Importfromplaylist1,
                       Form->Cuebench1, Form->Prelisten1, Form->Exit1})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    for (const char *n : {"ToPlayer1", "btExport", "Saveasplaylist1", "Print1", "Delete2", "DeleteFromDisk1", "Settings1",
                          "CopyFolder1", "Addtags1", "Removetags1", "Backupdatabase1", "Customfields1",
                          "TrackProperties2", "TrackProperties1", "Processmusictracks1", "Checkmusictracks1",
                          "Scheduleautomaticupdate1", "RemoveNonExist", "Tagscleanup1", "RepeatProtectionTest1",
                          "Convertadditionalinfo1"})
        EXPECT_TRUE(Form->findChild<QAction *>(QString::fromLatin1(n))->isEnabled()) << n;
    EXPECT_EQ(Form->findChild<QAction *>("Addtags1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(Form->findChild<QAction *>("Removetags1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    EXPECT_EQ(Form->findChild<QAction *>("ToPlayer1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(Form->Cuebench1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_1));
}

TEST_P(LibraryWindow, StylesAndTheStyleMenu)
{
    Open();
    // A name no style answers to falls back to the desktop's own look, and is stored so.
    Form->SetStyle("No Such Style");
    // The setting takes the unknown name at first and is put right later from the event loop, so
    // the second value is waited for.
    EXPECT_EQ(Form->BaseIni()->Style, "No Such Style");
    ASSERT_TRUE(vctest::waitUntil([&] { return Form->BaseIni()->Style == "Windows"; }, 20000));
    EXPECT_TRUE(Boxes.empty()) << BoxTexts().join('|').toStdString();
    // Names are matched without regard to case and an empty one means Windows, while an unknown
    // one ticks nothing.
    const std::pair<const char *, const char *> cases[] = {
        {"", "Windows"}, {"windows", "Windows"}, {"carbon", "Carbon"}, {"Windows10 Dark", "Windows10 Dark"}, {"x", ""}};
    for (const auto &[name, want] : cases) {
        CheckStyleMenu(Form->Style1, QString::fromLatin1(name));
        // The texts of all ticked entries are joined, so two ticks at once would not equal either
        // name.
        QString checked;
        for (QAction *a : Form->Style1->actions())
            if (a->isChecked())
                checked += a->text();
        EXPECT_EQ(checked, QString::fromLatin1(want)) << name;
    }
}

TEST_P(LibraryWindow, MuteGoesToThePlayerOnlyWhenItIsReady)
{
    Open();
    int ready = 10000;
    QList<WPARAM> mutes;
    // The handler answers the readiness question with the local ready, so the test can change the
    // player's state between presses.
    const HWND player = AllocateHWnd([&](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT {
        if (m == vc::kTrackListReady)
            return ready;
        if (m == WM_TV_PRELISTEN_MUTE)
            mutes << wp;
        return 0;
    });
    SetPlayerWindow(player);
    Form->TogglePlayerMute();
    EXPECT_TRUE(Form->PrelistenMute());
    Form->TogglePlayerMute();
    // The player gets 0 for the first press, which turns the pre-listen mute on, and 1 for the
    // second.
    EXPECT_EQ(mutes, QList<WPARAM>({0, 1}));
    // An answer of 1 is not taken as ready, so the count of messages stays at two.
    ready = 1;
    Form->TogglePlayerMute();
    EXPECT_EQ(mutes.size(), 2);
    SetPlayerWindow(0);
    Form->TogglePlayerMute(); // no player: nothing is sent, nothing is said
    EXPECT_TRUE(Boxes.empty());
    DeallocateHWnd(player);
}

TEST_P(LibraryWindow, PrelistenStepsThroughTheList)
{
    const int32_t lib = NewLib("Rock");
    TPlaylistEntry e;
    e.Duration = 1000;
    for (const char *fn : {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"})
        Add(lib, fn, e);
    Open(lib);
    EXPECT_EQ(Form->PrelistenGetInitialIndex(), -1);
    Form->SelectRow(1);
    EXPECT_EQ(Form->PrelistenGetInitialIndex(), 1);
    int32_t i = 2;
    QString fn;
    ASSERT_TRUE(Form->PrelistenGetNextTrack(i, false, fn));
    EXPECT_EQ(fn, "/m/c.mp3");
    EXPECT_EQ(Form->SelectedRows(), QList<int>({2}));
    // Three rows end at index 2, so 3 is past the end and yields no track.
    i = 3;
    EXPECT_FALSE(Form->PrelistenGetNextTrack(i, false, fn));
    QStringList batch;
    Form->SelectAll();
    Form->EnumBatchTracks(batch, true);
    EXPECT_EQ(batch, QStringList({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}));
}

TEST_P(LibraryWindow, PrelistenWindowStepsTheListOnTheManualClock)
{
    // The pre-listen slot on ALSA's null device, every other slot on the no-sound device
    // driven by hand; the device is defined for this test alone (HOME holds ALSA's file).
    const QByteArray oldHome = qgetenv("HOME");
    ASSERT_TRUE(vctest::defineNullSoundDevice());
    // The guard also runs when an ASSERT or the skip below leaves the test early. The window goes
    // first, while the clock and the device definition it was using are still there.
    const auto restore = qScopeGuard([&] {
        Form.reset();
        vc::audiolib::SetManualClock(false);
        TLibraryFrm::SetCreateAudio(false);
        qputenv("HOME", oldHome);
    });
    vc::audiolib::SetManualClock(true);
    TSystemIni &ini = *SystemIni();
    ini.PadDevices();
    ini.MixerFreq = 48000;
    for (int i = 0; i < ini.OutputDevice->Count(); ++i) {
        TOutputDevice *d = ini.OutputDevice->Items(i);
        d->Method = 0;
        d->DeviceID = i == 2 ? QStringLiteral("vcnull") : TSoundDevice::DecodeDeviceID;
        d->DeviceName2 = i == 2 ? d->DeviceID : QString();
        d->DevType = TOutputDevType::odMixer;
        d->SampleFreq = 48000;
        d->BufSize = 100;
    }
    PlayerIni()->MutePlaybackOnPrelisten = false;
    PlayerIni()->MuteMonitorOnPrelisten = false;
    TLibraryFrm::SetCreateAudio(true);

    const int32_t lib = NewLib("Rock");
    QStringList files;
    for (const char *name : {"a.wav", "b.wav", "c.wav"}) {
        // At twenty seconds a track does not run out while the buttons are being tested, so the
        // steps seen there come from the clicks.
        files << Wav(QString::fromLatin1(name), 20);
        TPlaylistEntry e;
        e.Duration = 20000;
        Add(lib, files.last(), e);
    }
    Open(lib);
    Form->SelectRow(0);
    Form->Prelisten();
    TPrelistenFrm *f = CurrentPrelisten();
    ASSERT_NE(f, nullptr);
    QCoreApplication::processEvents();
    const TSplitterArray outs = ::Audio->Outputs();
    // Without slot 2 or its device there is nothing to listen on, so the test is skipped, not
    // failed.
    if (outs.size() <= 2 || outs[2].InitResult == BASS_ERROR_DEVICE)
        GTEST_SKIP() << "no ALSA null device available";
    ASSERT_TRUE(f->Player);
    EXPECT_EQ(f->Player->FN(), files[0]);
    EXPECT_EQ(f->windowTitle(), "[1] a.wav");
    for (int i = 0; i < 10; ++i)
        vc::audiolib::AdvanceClock(480);

    // Fast Forward and Rewind move the list's selection with the window.
    f->Button5->click();
    // The click steps both the window and the list: file, title with row number 2 and selection
    // all have to agree.
    EXPECT_EQ(Form->SelectedRows(), QList<int>({1}));
    EXPECT_EQ(Form->FocusedRow(), 1);
    EXPECT_EQ(f->Player->FN(), files[1]);
    EXPECT_EQ(f->windowTitle(), "[2] b.wav");
    f->Button6->click();
    EXPECT_EQ(Form->SelectedRows(), QList<int>({0}));
    EXPECT_EQ(f->Player->FN(), files[0]);

    // "Next track after" 0 seconds steps on by itself, to the last row and past it.
    f->nbNext->SetValueInt(0);
    f->CheckBox1->setChecked(true);
    // The window may run through the list and close between two polls, so its disappearance ends
    // the wait as well; the selection is checked afterwards. f is only compared as a pointer here.
    EXPECT_TRUE(vctest::waitUntil([&] { return CurrentPrelisten() != f || Form->SelectedRows() == QList<int>({2}); },
                                  30000));
    EXPECT_EQ(Form->SelectedRows(), QList<int>({2}));
    // Past the last row the window closes itself, after which f must not be used.
    EXPECT_TRUE(vctest::waitUntil([] { return CurrentPrelisten() == nullptr; }, 30000));
    EXPECT_EQ(Form->SelectedRows(), QList<int>({2})); // past the end nothing is selected anew
    EXPECT_TRUE(Boxes.empty()) << BoxTexts().join(QLatin1Char('|')).toStdString();
}

// Each LibraryWindow test above runs once per backend; BackendName supplies the part of the test's
// name that tells the two runs apart.
INSTANTIATE_TEST_SUITE_P(Db, LibraryWindow, ::testing::Values(Backend::SQLite, Backend::MySQL), dbtest::BackendName);

} // namespace
