// The owner-drawn list: rows and columns, groups, reordering by mouse and keyboard,
// hints, scroll positions and file drops.
#include "controls/controlerrors.h"
#include "controls/sulistview.h"

#include <QApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class ListView : public ::testing::Test
{
protected:
    // Appends at the current end, so rows already in the list stay in front. Captions and ItemIDs
    // count from 0 on each call, so they equal the row index only in a list that was empty before.
    void Fill(int ACount)
    {
        for (int i = 0; i < ACount; ++i) {
            TVirtualItem it;
            it.Caption = QStringLiteral("row %1").arg(i);
            it.ItemID = i;
            List._insert(List.ItemCount(), it);
        }
    }
    // The captions in their present order, read from the items themselves and not through the
    // view.
    QStringList Captions() const
    {
        QStringList r;
        for (int i = 0; i < List.ItemCount(); ++i)
            r << List._items.Get(i)->Caption;
        return r;
    }
    void SetUp() override
    {
        // Column 0 exists before any test runs; columns that a test adds follow from index 1.
        List.AddColumn("Name", 120);
        List.resize(300, 200);
    }

    TSuListView List;
};

TEST_F(ListView, RowsReachTheViewWithAtMost26SubItems)
{
    // Adds 29 columns to the one from SetUp. The caption takes column 0 and the 26 sub items
    // columns 1 to 26, which leaves 27 to 29 with nothing to show; they must give empty text and
    // not read past the array.
    for (int c = 1; c < 30; ++c)
        List.AddColumn(QStringLiteral("c%1").arg(c), 20);
    TVirtualItem it;
    it.Caption = "first";
    for (int i = 0; i < 26; ++i)
        it.SubItems[size_t(i)] = QStringLiteral("s%1").arg(i);
    List._insert(0, it);
    QAbstractItemModel *m = List.model();
    EXPECT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->columnCount(), 30);
    EXPECT_EQ(m->index(0, 0).data().toString(), "first");
    // Shifted by one because of the caption: column 26 shows SubItems[25].
    EXPECT_EQ(m->index(0, 26).data().toString(), "s25");
    EXPECT_EQ(m->index(0, 27).data().toString(), "");
    EXPECT_EQ(m->index(0, 29).data().toString(), "");
}

// A list of one column added without a width and without a header (the preset pickers) is
// as wide as the list, also after its rows are cleared and filled again; columns with a
// width keep it.
TEST(ListViewColumns, AColumnWithoutAWidthFillsTheList)
{
    TSuListView l;
    l.AddColumn(QString(), 0);
    l.SetDisableHeader(true);
    l.resize(240, 160);
    l.show();
    TVirtualItem it;
    it.Caption = QStringLiteral("Morning drive");
    l._insert(0, it);
    // Lets pending layout and resize events run, as the section width is measured right
    // afterwards.
    QApplication::processEvents();
    EXPECT_EQ(l.header()->sectionSize(0), l.viewport()->width());
    l._ClearList();
    l._insert(0, it);
    // Clearing, refilling and a new width in one go: the column must follow the list to its new
    // size and not keep the width it had at 240.
    l.resize(300, 160);
    QApplication::processEvents();
    EXPECT_EQ(l.header()->sectionSize(0), l.viewport()->width());
    EXPECT_GT(l.visualRect(l.model()->index(0, 0)).width(), QFontMetrics(l.font()).horizontalAdvance(it.Caption));

    TSuListView two;
    // 90 + 60 leaves most of the 400 pixels free, and neither column may be stretched into that
    // space.
    two.AddColumn(QStringLiteral("Name"), 90);
    two.AddColumn(QStringLiteral("Length"), 60);
    two.resize(400, 100);
    two.show();
    QApplication::processEvents();
    EXPECT_EQ(two.header()->sectionSize(0), 90);
    EXPECT_EQ(two.header()->sectionSize(1), 60);
}

TEST_F(ListView, InsertAppendsPastTheEndAndDeleteChecksTheIndex)
{
    Fill(3);
    TVirtualItem it;
    it.Caption = "last";
    // An index beyond the end is no error when inserting; the row is appended.
    List._insert(99, it);
    EXPECT_EQ(Captions(), QStringList({"row 0", "row 1", "row 2", "last"}));
    List._delete(1);
    EXPECT_EQ(List.model()->rowCount(), 3);
    // Three rows are left, so 3 is the first invalid index. Deleting and reading are strict where
    // inserting is lenient.
    EXPECT_THROW(List._delete(3), EArgumentOutOfRangeException);
    EXPECT_THROW(List._items.Get(-1), EArgumentOutOfRangeException);
    List._ClearList();
    EXPECT_EQ(List.model()->rowCount(), 0);
}

TEST_F(ListView, GroupsDifferingOnlyInCaseAreOneGroup)
{
    const char *groups[] = {"Jazz", "Rock", "jazz", "", "ROCK"};
    for (int i = 0; i < 5; ++i) {
        TVirtualItem it;
        it.Caption = QStringLiteral("p%1").arg(i);
        // The IDs fall from 10 to 6 while the rows are inserted, so sorting by ItemID gives
        // another order than insertion: in Jazz p2 with 8 comes before p0 with 10, in Rock p4 with
        // 6 before p1 with 9.
        it.ItemID = 10 - i;
        it.GroupName = groups[i];
        List._insert(i, it);
    }
    List.SetShowGroups(true);
    // Headers are put into the list as items of their own, so five rows and two groups make seven.
    // Each group keeps the spelling met first, hence Jazz and Rock.
    List.ReinitGroups();
    EXPECT_EQ(List.GroupList(), QStringList({"Jazz", "Rock"}));
    ASSERT_EQ(List.ItemCount(), 7);
    QStringList order;
    for (int i = 0; i < List.ItemCount(); ++i) {
        const PVItem it = List._items.Get(i);
        order << (it->IsGroupHeader ? "[" + it->GroupName + "]" : it->Caption);
    }
    // No group first, then each header with its rows by ItemID.
    EXPECT_EQ(order, QStringList({"p3", "[Jazz]", "p2", "p0", "[Rock]", "p4", "p1"}));
}

TEST_F(ListView, GroupHeaderTextAndColour)
{
    // One variable is reused for all three calls, so an unknown name must actively set clNone and
    // not leave the navy from the call before. The bracket is removed from the text in either
    // case.
    TColor c = 0;
    EXPECT_EQ(TSuListView::GroupHeaderText("Jazz[#Navy]", c), "Jazz");
    EXPECT_EQ(c, 0x800000u);
    EXPECT_EQ(TSuListView::GroupHeaderText("Jazz[#NoSuchColour]", c), "Jazz");
    EXPECT_EQ(c, clNone);
    EXPECT_EQ(TSuListView::GroupHeaderText("Jazz[##00FF8000]", c), "Jazz");
    EXPECT_EQ(c, 0x00FF8000u);
}

TEST_F(ListView, UpdateGroupNamesFollowsTheHeaderAbove)
{
    // The position decides, not the name stored in the row: the one above every header loses its
    // "old", and the one below Pop gives up Rock.
    TVirtualItem loose, header, row;
    loose.GroupName = "old";
    header.IsGroupHeader = true;
    header.GroupName = "Pop";
    row.GroupName = "Rock";
    List._insert(0, loose);
    List._insert(1, header);
    List._insert(2, row);
    List.UpdateGroupNames();
    EXPECT_EQ(List._items.Get(0)->GroupName, "");
    EXPECT_EQ(List._items.Get(1)->GroupName, "Pop");
    EXPECT_EQ(List._items.Get(2)->GroupName, "Pop");
}

TEST_F(ListView, DraggingKeepsTheGapsBetweenSelectedRows)
{
    Fill(20);
    List.SelectRow(2, true);
    List.SelectRow(5, true);
    // The argument is the new index of the first selected row, counted in the finished list. Row 2
    // goes to 7, and row 5 keeps its distance of 3 and lands on 10.
    ASSERT_TRUE(List.MoveSelectedTo(7));
    EXPECT_EQ(List.SelectedRows(), QList<int>({7, 10}));
    EXPECT_EQ(List._items.Get(7)->Caption, "row 2");
    EXPECT_EQ(List._items.Get(10)->Caption, "row 5");
    EXPECT_EQ(List.ItemCount(), 20);
    // The selection spans 4 rows: from 17 on it would run past the end.
    EXPECT_FALSE(List.MoveSelectedTo(17));
    EXPECT_EQ(List._items.Get(7)->Caption, "row 2");
    EXPECT_TRUE(List.MoveSelectedTo(16));
    EXPECT_EQ(List.SelectedRows(), QList<int>({16, 19}));
}

TEST_F(ListView, MouseDragMovesTheSelectionAndReportsTheEnd)
{
    List.SetDragInsideList(true);
    Fill(6);
    List.show();
    // Row rectangles are used as mouse targets below, so the window has to be laid out and exposed
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&List));
    List.SelectRow(1, true);
    int ends = 0;
    List.OnMyEndDrag.connect([&](QObject *) { ++ends; });
    QWidget *vp = List.viewport();
    const QPoint r1 = List.visualRect(List.model()->index(1, 0)).center();
    const QPoint r3 = List.visualRect(List.model()->index(3, 0)).center();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, r1);
    // Built by hand so that it carries the held left button, which marks it as part of a drag.
    // Mouse events go to the viewport, where the rows are.
    QMouseEvent move(QEvent::MouseMove, r3, vp->mapToGlobal(r3), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, r3);
    // Dropped on row 3, the dragged row takes index 3 and the rows between move up by one. The
    // selection goes with it, and the end is reported once.
    EXPECT_EQ(Captions(), QStringList({"row 0", "row 2", "row 3", "row 1", "row 4", "row 5"}));
    EXPECT_EQ(List.SelectedRows(), QList<int>({3}));
    EXPECT_EQ(ends, 1);
}

TEST_F(ListView, PressWithAGroupHeaderSelectedStartsNoDrag)
{
    List.SetDragInsideList(true);
    TVirtualItem header;
    header.IsGroupHeader = true;
    header.GroupName = "Pop";
    List._insert(0, header);
    // Fill appends behind the header, so the header stays at index 0 and index 2, pressed below,
    // is an ordinary row.
    Fill(3);
    List.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&List));
    List.SelectRow(0, true);
    const QPoint r2 = List.visualRect(List.model()->index(2, 0)).center();
    QTest::mousePress(List.viewport(), Qt::LeftButton, Qt::NoModifier, r2);
    // Checked between press and release, since the release would end a drag and hide that one had
    // begun.
    EXPECT_FALSE(List.Dragging());
    QTest::mouseRelease(List.viewport(), Qt::LeftButton, Qt::NoModifier, r2);
    EXPECT_EQ(List._items.Get(0)->IsGroupHeader, true);
    // The click itself still selects the row it landed on.
    EXPECT_EQ(List.SelectedRows(), QList<int>({2}));
}

TEST_F(ListView, CtrlUpAndDownMoveTheSelectedRow)
{
    Fill(4);
    int changes = 0;
    List.OnChange.connect([&](QObject *) { ++changes; });
    List.SelectRow(1, true);
    // Makes row 1 the current one without touching the selection; the current index must travel
    // with the moved row.
    List.selectionModel()->setCurrentIndex(List.model()->index(1, 0), QItemSelectionModel::NoUpdate);
    // Selecting the row may have fired OnChange already, so counting starts again here.
    changes = 0;
    QTest::keyClick(&List, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Captions(), QStringList({"row 0", "row 2", "row 1", "row 3"}));
    EXPECT_EQ(List.SelectedRows(), QList<int>({2}));
    EXPECT_EQ(List.currentIndex().row(), 2);
    // Shift held as well makes no difference, while Alt, tried at the end, makes the list ignore
    // the key.
    QTest::keyClick(&List, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Captions(), QStringList({"row 0", "row 2", "row 3", "row 1"}));
    QTest::keyClick(&List, Qt::Key_Down, Qt::ControlModifier); // already last: nothing moves
    EXPECT_EQ(Captions(), QStringList({"row 0", "row 2", "row 3", "row 1"}));
    // Three steps bring the row from index 3 to the top.
    QTest::keyClick(&List, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(&List, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(&List, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Captions(), QStringList({"row 1", "row 0", "row 2", "row 3"}));
    EXPECT_EQ(List.SelectedRows(), QList<int>({0}));
    EXPECT_EQ(changes, 0); // reordering by keyboard fires no event
    QTest::keyClick(&List, Qt::Key_Down, Qt::AltModifier | Qt::ControlModifier); // not ours
    EXPECT_EQ(Captions(), QStringList({"row 1", "row 0", "row 2", "row 3"}));
}

TEST_F(ListView, HoverRowFollowsThePointerAndEndsOnLeave)
{
    Fill(3);
    List.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&List));
    EXPECT_EQ(List.HoverItemIndex(), -1);
    QWidget *vp = List.viewport();
    const QPoint r1 = List.visualRect(List.model()->index(1, 0)).center();
    // No button is held, so this is a plain hover. Both this and the leave event are sent to the
    // viewport.
    QMouseEvent move(QEvent::MouseMove, r1, vp->mapToGlobal(r1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    EXPECT_EQ(List.HoverItemIndex(), 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(vp, &leave);
    EXPECT_EQ(List.HoverItemIndex(), -1);
}

TEST_F(ListView, SelectAllOnlyWithTheFocus)
{
    Fill(3);
    int changes = 0;
    List.OnChange.connect([&](QObject *) { ++changes; });
    // The list is not shown yet and so has no focus: the call must neither select anything nor
    // fire OnChange.
    List.SelectAll();
    EXPECT_TRUE(List.SelectedRows().isEmpty());
    EXPECT_EQ(changes, 0);
    List.show();
    QApplication::setActiveWindow(&List);
    // Activation and focus arrive through the event loop, so both are waited for before the second
    // attempt.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&List));
    List.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return List.hasFocus(); }));
    List.SelectAll();
    EXPECT_EQ(List.SelectedRows(), QList<int>({0, 1, 2}));
    // One event for the whole selection, not one per row.
    EXPECT_EQ(changes, 1);
}

TEST_F(ListView, AssignTakesOverTheSourcesEventsInPlaceOfItsOwn)
{
    TSuListView source;
    source.AddColumn("Name", 120);
    QStringList seen;
    // Records which list is the sender: a handler taken over by Assign must be called with the
    // copy.
    source.OnChange.connect([&](QObject *s) { seen << (s == &List ? "copy" : "source"); });
    List.OnChange.connect([&](QObject *) { seen << "own"; });
    Fill(2);
    List.Assign(source);
    List.selectionModel()->select(List.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The single entry also shows that the handler connected before Assign is gone.
    EXPECT_EQ(seen, QStringList{"copy"});
}

TEST_F(ListView, ScrollPositions)
{
    Fill(100);
    List.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&List));
    // Scrolls away from the top first, otherwise a restore that did nothing would pass as well.
    // The scroll bar counts rows, so its value can be compared with TopIndex.
    List.verticalScrollBar()->setValue(20);
    List.RestoreScrollPos(); // nothing saved yet: the top
    EXPECT_EQ(List.TopIndex(), 0);
    List.verticalScrollBar()->setValue(30);
    List.SaveScrollPos();
    List.verticalScrollBar()->setValue(0);
    List.RestoreScrollPos();
    EXPECT_EQ(List.TopIndex(), 30);
}

TEST_F(ListView, HintsShowClippedTextsAndIconCells)
{
    List.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&List));
    TVirtualItem a, b, c;
    a.Caption = "short";
    // 200 wide letters cannot fit into a column of 120 pixels, so this text is clipped and its
    // hint is the full caption.
    b.Caption = QString(200, QChar('W'));
    c.Caption = "[~icon]";
    List._insert(0, a);
    List._insert(1, b);
    List._insert(2, c);
    // Fills in a tip where none is given. The clipped caption must come through unchanged, the
    // icon cell gets this text, and a caption that fits yields no hint even though the handler
    // would supply one.
    List.OnInfoTip = [](QObject *, const QString *, QString &tip) {
        if (tip.isEmpty())
            tip = "Has artwork";
    };
    QString hint;
    QRect r;
    EXPECT_FALSE(List.CellHint(List.visualRect(List.model()->index(0, 0)).center(), hint));
    ASSERT_TRUE(List.CellHint(List.visualRect(List.model()->index(1, 0)).center(), hint, &r));
    EXPECT_EQ(hint, b.Caption);
    EXPECT_EQ(r, List.visualRect(List.model()->index(1, 0)));
    ASSERT_TRUE(List.CellHint(List.visualRect(List.model()->index(2, 0)).center(), hint));
    EXPECT_EQ(hint, "Has artwork");
}

TEST_F(ListView, CellTextKeepsItsMarginOnTheLeftOnly)
{
    List.AddColumn("Artist", 80);
    List.AddColumn("Hidden", 50);
    List.header()->setSectionHidden(2, true);
    // Drawn order now differs from column index, and the results are indexed by column: cells[1]
    // is Artist at the left, cells[0] is Name behind its 80 pixels.
    List.header()->moveSection(1, 0); // Artist shows first
    int lead = -1;
    const QList<QRect> cells = List.CellTextRects(QRect(0, 40, 200, 17), &lead);
    const int m = ScaleByDPI(4);
    EXPECT_EQ(lead, 1);
    // The margin is taken from the width as well as added to the left, so the right edge stays on
    // the column border. The hidden column takes no room, and lead names the first column shown,
    // here 1.
    EXPECT_EQ(cells[1], QRect(m, 40, 80 - m, 17));
    EXPECT_EQ(cells[0], QRect(80 + m, 40, 120 - m, 17));
}

TEST_F(ListView, VisibleRangeStaysInsideTheList)
{
    // Starts from values that neither result may have, which proves that both are written.
    int s = -2, e = -2;
    List.GetVisibleItemIndexes(s, e);
    EXPECT_EQ(s, 0);
    // An empty list gives 0 and -1, so a loop from the first to the last index runs zero times.
    EXPECT_EQ(e, -1);
    Fill(3);
    List.GetVisibleItemIndexes(s, e);
    EXPECT_EQ(s, 0);
    // The view has room for more than three rows; the end stops at the last existing one.
    EXPECT_EQ(e, 2);
}

TEST_F(ListView, DroppedFilesReachTheHandler)
{
    EXPECT_FALSE(List.acceptDrops());
    QStringList got;
    // Setting a handler is what turns drops on, and clearing it with nullptr at the end turns them
    // off again.
    List.SetOnDropFiles([&](QObject *, const QStringList &files) { got = files; });
    EXPECT_TRUE(List.acceptDrops());
    QMimeData data;
    // The web address in the middle is no local file and must be left out. The others arrive as
    // plain paths, the space included.
    data.setUrls({QUrl::fromLocalFile("/music/a.mp3"), QUrl("https://example.org/x.mp3"),
                  QUrl::fromLocalFile("/music/b c.flac")});
    const QPoint at(10, 10);
    // A drag enters before it drops, and the list has to accept this first event for the drop to
    // be offered in real use.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(List.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(List.viewport(), &drop);
    EXPECT_EQ(got, QStringList({"/music/a.mp3", "/music/b c.flac"}));
    List.SetOnDropFiles(nullptr);
    EXPECT_FALSE(List.acceptDrops());
}

TEST_F(ListView, AutoScrollSpeedsUpEveryThirdStep)
{
    Fill(200);
    List.resize(300, 400);
    List.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&List));
    TSuListView::TAutoScrollTimer timer(&List);
    // Stopped so that the steps made by hand are the only ones that count.
    timer.stop();
    timer.Step(QPoint(10, 390)); // within 50 pixels of the bottom
    timer.Step(QPoint(10, 390));
    EXPECT_EQ(timer.interval(), 200);
    timer.Step(QPoint(10, 390));
    // The third step in a row shortens the interval from 200 to 150. Each step has moved the list
    // by one row, so TopIndex is 3.
    EXPECT_EQ(timer.interval(), 150);
    EXPECT_EQ(List.TopIndex(), 3);
    timer.Step(QPoint(10, 200)); // the middle: back to the start
    EXPECT_EQ(timer.interval(), 200);
    EXPECT_EQ(timer.FScrollCount, 0);
    // A y of 10 would scroll up, as the last step shows; the negative x alone prevents it.
    timer.Step(QPoint(-5, 10)); // left of the control: nothing
    EXPECT_EQ(List.TopIndex(), 3);
    timer.Step(QPoint(10, 10));
    EXPECT_EQ(List.TopIndex(), 2);
}

TEST_F(ListView, PaintingAFullCustomDrawRowAsksForItsColours)
{
    Fill(3);
    List.SetFullCustomDraw(true);
    List.SetCustomGridLines(true);
    QList<int> asked;
    // Collects the rows that painting asks about. The background returned has just its middle byte
    // set, so it is green whichever end red is at.
    List.OnGetItemColors = [&](TSuListView *, int idx, TSuItemColors &c) {
        asked << idx;
        c.BackColor = 0x00FF00;
        c.Bold = true;
    };
    List.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&List));
    // Grabbing paints the viewport into an image at once, so the callbacks have run when it
    // returns.
    const QImage shot = List.viewport()->grab().toImage();
    EXPECT_TRUE(asked.contains(0));
    EXPECT_TRUE(asked.contains(2));
    EXPECT_EQ(List.FirstColWidth(), 120);
    const QRect r0 = List.visualRect(List.model()->index(0, 0));
    // Two pixels in and one down lies near the cell's corner, ahead of the text, so the pixel
    // shows the background colour.
    EXPECT_EQ(shot.pixelColor(r0.left() + 2, r0.top() + 1), QColor(0, 255, 0));
}

} // namespace
