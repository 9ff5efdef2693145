// The playlist frame shown offscreen over a real playback and generated tracks: cell texts,
// the background and text precedence painted by the real list, row outlines, stars, the
// search bar with real keys, the open-frame registry; and its files: M3U and ".state"
// bytes read back, common folders, the rows after the playing one, a refused write, and
// the print page read back by Python's html.parser.
#include "player/panels/fr_playlist.h"
#include "player/panels/fr_playlistdelegate.h"
#include "player/panels/fr_playlistfiles.h"
#include "player/panels/fr_playlistmodel.h"
#include "player/panels/frm_print.h"
#include "player/panels/tests/playlistframe_fixture.h"
#include "player/panels/tests/panel_testutil.h"
#include "player/panels/tests/playlistframe_fixture.h"

#include "controls/suvirtualtree.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "playback/playback.h"
#include "playback/tests/playout_fixture.h"
#include "playback/tests/testsettings.h"
#include "player/playout/tests/playout_testutil.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QRawFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace {

using namespace vc;
using paneltest::BoxRecorder;

class PlaylistFrame : public paneltest::PlaylistFrameFixture
{
protected:
    TPlaylistItem *AddRow(const QString &AFN, int ADurationMs = 200000, const QString &ATitle = QString())
    {
        TPlaylistAddParams p;
        TPlaylistItem *it = L().AddTrack(AFN, p);
        it->T.Duration = ADurationMs;
        it->TrackTitle = ATitle.isEmpty() ? QFileInfo(AFN).completeBaseName() : ATitle;
        return it;
    }
    QString Cell(int ARow, int ACol) { return PlaylistCellText(L(), ARow, ACol, Pb.get()); }
    // The colour the list painted a few pixels inside the right end of a cell (past its text).
    QColor PaintedAt(int ARow, int ACol, int ADx = 4)
    {
        Fr->ClearSelection();
        Fr->FLV->setCurrentIndex({});
        QApplication::processEvents();
        const QImage img = Fr->FLV->viewport()->grab().toImage();
        const QRect r = Fr->FLV->visualRect(Fr->Model()->index(ARow, ACol));
        return img.pixelColor(r.right() - ADx, r.top() + r.height() / 2);
    }
};

// ---- display ---------------------------------------------------------------------------------


// Every row icon is a character some font of this system draws, so no row shows the
// missing-glyph box (a scheduled row's clock once did).
TEST(PlaylistIcons, EveryGlyphHasAFontHere)
{
    QList<QRawFont> fonts;
    for (const QString &family : QFontDatabase::families())
        fonts << QRawFont::fromFont(QFont(family));
    for (int i = 0; i < 13; ++i) {
        const QChar g = IconGlyph(i);
        ASSERT_FALSE(g.isNull()) << i;
        EXPECT_TRUE(std::any_of(fonts.begin(), fonts.end(), [&](const QRawFont &f) { return f.supportsCharacter(g); }))
            << "icon " << i << " U+" << QString::number(g.unicode(), 16).toStdString();
    }
    EXPECT_TRUE(IconGlyph(13).isNull());
}

TEST_F(PlaylistFrame, CellTextsOfRowNumberDurationListenersLevelAndStreams)
{
    for (int i = 0; i < 12; ++i)
        AddRow(Track(QStringLiteral("t%1.wav").arg(i), 0.1, 440));
    TPlaylistItem *twelfth = L().GetPlaylistItem(11);
    twelfth->TimeStretchPercent = 5;
    TPlaybackQueue &q = Pb->PlaybackQueue();
    q.Add(&L(), twelfth);
    q.Add(&L(), L().GetPlaylistItem(0));
    q.Add(&L(), twelfth);
    L().GetPlaylistItem(0)->T.Duration = 0;
    L().GetPlaylistItem(1)->T.Duration = 3723000;
    L().GetPlaylistItem(2)->Listeners = 115;
    L().GetPlaylistItem(3)->Listeners = 120;
    L().GetPlaylistItem(4)->Listeners = 100;
    L().GetPlaylistItem(5)->T.Level = 1.5;
    L().GetPlaylistItem(6)->T.Level = -2;
    L().GetPlaylistItem(6)->TimeStretchPercent = -2.24;
    const QString dash = QStringLiteral("\u2013\u2013:\u2013\u2013");
    struct
    {
        int Row, Col;
        QString Want;
    } const cases[] = {
        {11, 0, QStringLiteral("12 (1, 3) [+5.0%]")},
        {6, 0, QStringLiteral("7 [-2.2%]")},
        {1, 0, QStringLiteral("2")},
        {0, 2, dash},
        {1, 2, QStringLiteral("1:02:03")},
        {7, 2, QStringLiteral("03:20")},
        {2, 17, QStringLiteral("115")}, // the row above has no count
        {3, 17, QStringLiteral("120 (+5)")},
        {4, 17, QStringLiteral("100 (-20)")},
        {5, 17, QString()},
        {5, 30, QStringLiteral("+1.5dB")},
        {6, 30, QStringLiteral("-2.0dB")},
        {7, 30, QString()},
        {5, 28, QString()},
        {5, 14, QStringLiteral("*")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Cell(c.Row, c.Col), c.Want) << c.Row << "/" << c.Col;
    q.Clear();

    // A comment shows its text in the title columns only; a container fills few columns.
    AddRow(QStringLiteral("Station ID here.comment"))->Kind = TPlaylistItemKind::ikComment;
    EXPECT_EQ(Cell(12, 0), QStringLiteral("13"));
    EXPECT_EQ(Cell(12, 1), QStringLiteral("Station ID here"));
    EXPECT_EQ(Cell(12, 2), QString());
    TPlaylistItem *box = AddRow(QStringLiteral("container=Morning"), 60000);
    box->T.Album = QStringLiteral("Never shown");
    EXPECT_EQ(Cell(13, 2), dash);
    EXPECT_EQ(Cell(13, 5), QString());
}

// A fresh list cut its captions: "Playcou", "Listener".
TEST_F(PlaylistFrame, AFreshLayoutShowsEveryCaptionWhole)
{
    QHeaderView *h = Fr->FLV->header();
    for (int c = 0; c < PlaylistColumnCount; ++c) {
        const QString caption = Fr->Model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (caption.isEmpty() || h->isSectionHidden(c))
            continue;
        EXPECT_GE(h->sectionSize(c), h->fontMetrics().horizontalAdvance(caption)) << caption.toStdString();
        EXPECT_GE(h->sectionSize(c), PlaylistColumnDef(c).Width) << caption.toStdString();
    }
}

TEST_F(PlaylistFrame, AStreamsUserAndPasswordAreNeverShown)
{
    const QString stream = QStringLiteral("http://dj:s3cret@radio.example:8000/live");
    TPlaylistItem *it = AddRow(stream);
    it->T.Filename = stream;
    // In every form of the file-name column.
    for (const int form : {0, 1, 2}) {
        Prof.FnPlaylistColType = form;
        for (int col : {1, 9})
            for (const QString &text :
                 {Cell(0, col), PlaylistCellHint(L(), 0, col, Pb.get()),
                  Fr->Model()->data(Fr->Model()->index(0, col), Qt::DisplayRole).toString()}) {
                EXPECT_FALSE(text.contains(QLatin1String("s3cret"))) << col << text.toStdString();
                EXPECT_FALSE(text.contains(QLatin1String("dj:"))) << col;
                EXPECT_TRUE(text.contains(QLatin1String("radio.example:8000"))) << col << text.toStdString();
            }
    }
    // With the address hidden the title column shows the replacement text.
    Settings->Hide = true;
    EXPECT_EQ(Cell(0, 1), Settings->StrStreamHideURL());
}

TEST_F(PlaylistFrame, BackgroundPrecedenceWithAndWithoutPlayedPriority)
{
    TPlFileType *jingles = FolderType(QStringLiteral("jingles"));
    jingles->BackColor = 0x00FF00; // green
    const TColor played = 0xFF0000; // blue
    const TColor playing = 0x0000AA;
    Prof.PlayedBg = played;
    Prof.PlayingBg = playing;
    Prof.PlaylistBg = clWhite;
    TPlaylistItem *plain = AddRow(Track(QStringLiteral("plain.wav"), 0.1, 440));
    TPlaylistItem *jingle = AddRow(Track(QStringLiteral("jingles/j.wav"), 0.1, 440));
    TPlaylistItem *cur = AddRow(Track(QStringLiteral("cur.wav"), 0.1, 440));
    TPlaylistItem *curJingle = AddRow(Track(QStringLiteral("jingles/k.wav"), 0.1, 440));
    TPlaylistItem *fresh = AddRow(Track(QStringLiteral("fresh.wav"), 0.1, 440));
    ASSERT_EQ(jingle->GetFileType(), 2);
    plain->Played = jingle->Played = true;
    struct
    {
        TPlaylistItem *Item;
        bool Priority;
        TColor Want;
    } const cases[] = {
        {plain, false, played}, {jingle, false, 0x00FF00}, {jingle, true, played},
        {cur, false, playing},  {curJingle, false, 0x00FF00}, {fresh, false, clNone},
    };
    for (const auto &c : cases) {
        L().SetCurrentTrack(c.Item == cur ? cur : c.Item == curJingle ? curJingle : nullptr);
        Prof.PlayedPriorityFT = c.Priority;
        EXPECT_EQ(PlaylistRowBackground(L(), *c.Item, false), c.Want) << L().IndexOf(c.Item) << " " << c.Priority;
        EXPECT_EQ(PlaylistRowBackground(L(), *c.Item, true), TColor(0x00FFFF)); // a search hit is yellow
    }
    L().SetCurrentTrack(nullptr);
    // The played colour equal to the list's own is no colour; with marking off neither.
    Prof.PlayedPriorityFT = false;
    Prof.PlaylistBg = played;
    EXPECT_EQ(PlaylistRowBackground(L(), *plain, false), clNone);
    Prof.PlaylistBg = clWhite;
    PlayerIni()->MarkPlayedFiles = false;
    EXPECT_EQ(PlaylistRowBackground(L(), *plain, false), clNone);
    EXPECT_EQ(PlaylistImageIndex(*plain, 1, 1), 0);
    PlayerIni()->MarkPlayedFiles = true;
    EXPECT_EQ(PlaylistImageIndex(*plain, 1, 1), 1);

    // The list paints what was chosen: blue behind the played row, green behind the
    // jingle, yellow and black text behind a search hit.
    Fr->RefreshRows(true);
    EXPECT_EQ(PaintedAt(0, 2).rgb(), QColor(Qt::blue).rgb());
    EXPECT_EQ(PaintedAt(1, 2).rgb(), QColor(Qt::green).rgb());
    Fr->ShowSearchPane();
    Fr->edSearch->setText(QStringLiteral("fresh"));
    ASSERT_EQ(Fr->SearchPos(), 4);
    EXPECT_EQ(PaintedAt(4, 2).rgb(), QColor(Qt::yellow).rgb());
    const TPlaylistTextLook look = PlaylistRowText(L(), *fresh, Fr->FLV->font(), false, clNone, true, 96);
    EXPECT_EQ(look.Color, QColor(Qt::black));
}

TEST_F(PlaylistFrame, ADuplicateThatIsAlsoMissingIsOutlinedRed)
{
    const QString a = Track(QStringLiteral("a.wav"), 0.1, 440);
    AddRow(a);
    AddRow(QStringLiteral("/nowhere/missing.wav"));
    AddRow(a); // the same file again
    AddRow(QStringLiteral("/nowhere/missing.wav"));
    Fr->SetShowDuplicates(true);
    Fr->SetShowNonExistent(true);
    EXPECT_TRUE(L().GetPlaylistItem(1)->ItemFlags.testFlag(ifNonExistent));
    EXPECT_EQ(L().GetPlaylistItem(1)->T.Duration, 0);
    EXPECT_FALSE(L().GetPlaylistItem(0)->ItemFlags.testFlag(ifNonExistent));
    EXPECT_TRUE(L().GetPlaylistItem(0)->ItemFlags.testFlag(ifDuplicate));
    EXPECT_EQ(PlaylistRowOutline(*L().GetPlaylistItem(1)), TColor(0x0000FF)); // both: red
    Fr->SetShowDuplicates(false);
    EXPECT_EQ(PlaylistRowOutline(*L().GetPlaylistItem(1)), TColor(0xD313D9)); // missing: purple
    EXPECT_EQ(PlaylistRowOutline(*L().GetPlaylistItem(0)), clNone);
    Fr->SetShowDuplicates(true);

    // Painted 2 pixels inside the row's top edge.
    Fr->FLV->setCurrentIndex({});
    Fr->ClearSelection();
    QApplication::processEvents();
    const QImage img = Fr->FLV->viewport()->grab().toImage();
    const QRect r = Fr->FLV->visualRect(Fr->Model()->index(1, 2));
    EXPECT_EQ(img.pixelColor(r.left() + 5, r.top() + 2).rgb(), QColor(Qt::red).rgb());
    Fr->SetShowNonExistent(false);
    EXPECT_FALSE(L().GetPlaylistItem(1)->ItemFlags.testFlag(ifNonExistent));
}

// Columns of APainted that hold AColor (any row).
int LastColumnWith(const QImage &AImage, const QColor &AColor)
{
    int last = -1;
    for (int x = 0; x < AImage.width(); ++x)
        for (int y = 0; y < AImage.height(); ++y)
            if (AImage.pixelColor(x, y) == AColor)
                last = x;
    return last;
}

// A row's font and colour are worked out once per paint of the list: a change between two
// paints shows on the next one, and a long text is cut with an ellipsis to its cell.
TEST_F(PlaylistFrame, ATextColourChangeShowsOnTheNextPaintAndLongTextsAreCut)
{
    AddRow(Track(QStringLiteral("a.wav"), 0.1, 440), 200000,
           QStringLiteral("A title far too long for the narrow column it is painted in, and more"));
    const int col = 1;
    Fr->FLV->setColumnWidth(col, 120);
    Fr->FLV->setCurrentIndex({});
    Fr->ClearSelection();
    // Text is smoothed: its pixels are told by their hue, not by the exact colour.
    const auto dark = [](QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; };
    const auto reddish = [](QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; };
    const auto pixels = [](const QImage &AImage, const QRect &ARect, const std::function<bool(QColor)> &AIs) {
        int n = 0;
        for (int x = ARect.left(); x <= ARect.right(); ++x)
            for (int y = ARect.top(); y <= ARect.bottom(); ++y)
                n += AIs(AImage.pixelColor(x, y));
        return n;
    };
    const auto cellPixels = [&](const std::function<bool(QColor)> &AIs) {
        QApplication::processEvents();
        return pixels(Fr->FLV->viewport()->grab().toImage(), Fr->FLV->visualRect(Fr->Model()->index(0, col)), AIs);
    };
    Prof.MainFont->Color = clBlack;
    Fr->RefreshRows(true);
    EXPECT_GT(cellPixels(dark), 0);
    EXPECT_EQ(cellPixels(reddish), 0);
    Prof.MainFont->Color = TColor(0x0000FF); // red
    Fr->FLV->viewport()->update();
    EXPECT_GT(cellPixels(reddish), 0);
    EXPECT_EQ(cellPixels(dark), 0);

    // The text in the cell is the title cut to the cell, with its ellipsis.
    const QRect r = Fr->FLV->visualRect(Fr->Model()->index(0, col));
    const QString cell = Cell(0, col);
    ASSERT_FALSE(cell.isEmpty());
    const QFontMetricsF fm(Fr->FLV->font());
    EXPECT_GT(fm.horizontalAdvance(cell), r.width());
    const QImage img = Fr->FLV->viewport()->grab().toImage();
    EXPECT_EQ(pixels(img, QRect(r.right() - 1, r.top(), 4, r.height()), reddish), 0) << "the text runs into the next cell";
}


TEST_F(PlaylistFrame, StarsFillHalfAStarPerPointAndANarrowCellShowsTheNumber)
{
    QFont f = Fr->FLV->font();
    auto paint = [&](int AWidth, int ARating, bool *AStars) {
        QImage img(AWidth, 24, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        *AStars = DrawRatingStars(&p, img.rect(), f, Qt::red, ARating);
        return img;
    };
    bool stars = false;
    const QImage ten = paint(200, 10, &stars);
    ASSERT_TRUE(stars);
    const int greyEnd = LastColumnWith(ten, QColor(0xB4, 0xB4, 0xB4));
    const int redTen = LastColumnWith(ten, Qt::red);
    ASSERT_GT(redTen, 0);
    EXPECT_EQ(greyEnd, -1) << "ten points cover every star";

    const QImage one = paint(200, 1, &stars);
    ASSERT_TRUE(stars);
    const int redOne = LastColumnWith(one, Qt::red);
    const int greyOne = LastColumnWith(one, QColor(0xB4, 0xB4, 0xB4));
    ASSERT_GT(redOne, 0);
    EXPECT_LT(redOne, redTen / 10 + 2) << "one point fills half of the first star";
    EXPECT_GE(greyOne, redTen - 2);

    const QImage zero = paint(200, 0, &stars);
    EXPECT_FALSE(stars);
    EXPECT_EQ(LastColumnWith(zero, QColor(0xB4, 0xB4, 0xB4)), -1);

    // Too narrow for five stars: the number in the text colour, no grey.
    const QImage narrow = paint(20, 7, &stars);
    EXPECT_FALSE(stars);
    EXPECT_EQ(LastColumnWith(narrow, QColor(0xB4, 0xB4, 0xB4)), -1);
    EXPECT_GE(LastColumnWith(narrow, Qt::red), 0);
}

TEST_F(PlaylistFrame, SearchWalksForwardWrapsAndTellsWhatItFound)
{
    for (const char *t : {"Alpha", "Café Blue", "Gamma", "Cafe Red", "Omega"})
        AddRow(Track(QStringLiteral("%1.wav").arg(QLatin1String(t).left(4)), 0.1, 440), 200000, QString::fromUtf8(t));
    Fr->ShowSearchPane();
    ASSERT_TRUE(Fr->pnSearch->isVisible());
    QLineEdit *ed = Fr->edSearch;
    QTest::keyClicks(ed, QStringLiteral("CAFE"));
    EXPECT_EQ(Fr->SearchPos(), 1); // without case and accents
    EXPECT_EQ(Fr->SelectedRows(10), std::vector<int>{1});
    EXPECT_EQ(Fr->FocusedRow(), 1);
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_EQ(Fr->SearchPos(), 3);
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_EQ(Fr->SearchPos(), -1);
    EXPECT_EQ(Fr->lbPlaylistSearch->text(), InterfaceString(4));
    QTest::keyClick(ed, Qt::Key_Return); // from the top again
    EXPECT_EQ(Fr->SearchPos(), 1);
    EXPECT_EQ(Fr->lbPlaylistSearch->text(), QStringLiteral(" "));
    // Backward without a hit starts at the last row.
    ed->setText(QStringLiteral("ega"));
    Fr->SearchStep(0);
    EXPECT_EQ(Fr->SearchPos(), 4);
    Fr->SearchStep(1);
    EXPECT_EQ(Fr->SearchPos(), -1);
    Fr->SearchStep(1);
    EXPECT_EQ(Fr->SearchPos(), 4);
    // The duration text is searched too, and a hit may straddle title, entry and duration.
    ed->setText(QStringLiteral("03:20"));
    EXPECT_EQ(Fr->SearchPos(), 0);
    TPlaylistItem &alpha = *L().GetPlaylistItem(0);
    const QString tail = alpha.FN.right(3);
    struct
    {
        QString Needle;
        bool Hit;
    } const straddles[] = {
        {QStringLiteral("ALPHA") + alpha.FN.left(3), true},
        {tail + QStringLiteral("03:2"), true},
        {QStringLiteral("pha/x"), false},
        {QStringLiteral("caf\u00E9"), false},
    };
    for (const auto &c : straddles)
        EXPECT_EQ(PlaylistItemMatches(alpha, PlaylistSearchKey(c.Needle)), c.Hit) << c.Needle.toStdString();
    TPlaylistItem &cafe = *L().GetPlaylistItem(1);
    EXPECT_TRUE(PlaylistItemMatches(cafe, PlaylistSearchKey(QStringLiteral("\u00E9 blue") + cafe.FN.left(2))));
    // Nothing at all: "Not found."; Escape closes the bar and forgets the hit.
    ed->setText(QStringLiteral("zzz"));
    EXPECT_EQ(Fr->lbPlaylistSearch->text(), QStringLiteral("Not found."));
    ed->setText(QStringLiteral("gam"));
    QTest::keyClick(ed, Qt::Key_Escape);
    EXPECT_FALSE(Fr->pnSearch->isVisible());
    EXPECT_EQ(Fr->SearchPos(), -1);
    EXPECT_TRUE(ed->text().isEmpty());
}

TEST_F(PlaylistFrame, AnEmptyPlaylistFindsNothingAndHasNoInitialRow)
{
    Fr->ShowSearchPane();
    Fr->edSearch->setText(QStringLiteral("x"));
    EXPECT_EQ(Fr->lbPlaylistSearch->text(), QStringLiteral("Not found."));
    EXPECT_EQ(Fr->PrelistenGetInitialIndex(), -1);
    int32_t i = 0;
    QString fn;
    EXPECT_FALSE(Fr->PrelistenGetNextTrack(i, false, fn));
    EXPECT_EQ(i, 0);
}

TEST_F(PlaylistFrame, PrelistenStepsOverRowsThatDoNotPlay)
{
    AddRow(Track(QStringLiteral("a.wav"), 0.1, 440));
    AddRow(QStringLiteral("Talk.comment"))->Kind = TPlaylistItemKind::ikComment;
    const QString c = Track(QStringLiteral("c.wav"), 0.1, 440);
    AddRow(c);
    Fr->SelectRow(0, true);
    EXPECT_EQ(Fr->PrelistenGetInitialIndex(), 0);
    int32_t i = 1;
    QString fn;
    ASSERT_TRUE(Fr->PrelistenGetNextTrack(i, false, fn));
    EXPECT_EQ(i, 2);
    EXPECT_EQ(fn, c);
    EXPECT_EQ(Fr->SelectedRows(5), std::vector<int>{2});
    i = 1;
    ASSERT_TRUE(Fr->PrelistenGetNextTrack(i, true, fn));
    EXPECT_EQ(i, 0);
}

TEST_F(PlaylistFrame, AChangeOfTheSameCountKeepsRowsSelectionAndScroll)
{
    for (int i = 0; i < 300; ++i)
        AddRow(QStringLiteral("/music/t%1.mp3").arg(i));
    Fr->SelectRow(150, true);
    Fr->ScrollIntoView(150, true, false);
    const int scroll = Fr->FLV->verticalScrollBar()->value();
    QSignalSpy resets(Fr->Model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(Fr->Model(), &QAbstractItemModel::dataChanged);
    L().BeginUpdate();
    L().Exchange(10, 11);
    L().EndUpdate(15, true);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(Fr->SelectedRows(5), std::vector<int>{150});
    EXPECT_EQ(Fr->FLV->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(Cell(10, 1), QStringLiteral("t11"));
    // A new count makes the rows anew; the one selected row stays selected.
    AddRow(QStringLiteral("/music/extra.mp3"));
    L().BeginUpdate();
    L().EndUpdate(18, true);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(Fr->Model()->rowCount(), 301);
    EXPECT_EQ(Fr->SelectedRows(5), std::vector<int>{150});
}

TEST_F(PlaylistFrame, OpenFramesAreVisitedInOrderUntilTheyGo)
{
    auto second = std::make_unique<TPlaylistFr>();
    auto third = std::make_unique<TPlaylistFr>();
    std::vector<TPlaylistFr *> seen;
    TPlaylistFr::ProcessAllFrames([&](TPlaylistFr *F) { seen.push_back(F); });
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(std::vector<TPlaylistFr *>(seen.end() - 3, seen.end()),
              (std::vector<TPlaylistFr *>{Fr.get(), second.get(), third.get()}));
    EXPECT_EQ(TPlaylistFr::GetFrame(second->Playlist()), second.get());
    const TPlaylist *gone = second->Playlist();
    second.reset();
    seen.clear();
    TPlaylistFr::ProcessAllFrames([&](TPlaylistFr *F) { seen.push_back(F); });
    EXPECT_EQ(std::count(seen.begin(), seen.end(), third.get()), 1);
    TPlaylist other;
    try {
        TPlaylistFr::GetFrame(&other);
        ADD_FAILURE() << "no frame shows this playlist";
    } catch (const Exception &E) {
        EXPECT_TRUE(E.Message().startsWith(QStringLiteral("Playlist frame not found ("))) << E.Message().toStdString();
    }
    (void)gone;
    // The list is the accessible "Playlist", with 46 columns.
    EXPECT_EQ(Fr->FLV->accessibleName(), QStringLiteral("Playlist"));
    EXPECT_EQ(Fr->Model()->columnCount(), 46);
    EXPECT_FALSE(Fr->FLV->header()->isSectionHidden(pcTrackTitle));
    EXPECT_TRUE(Fr->FLV->header()->isSectionHidden(pcArtist));
    EXPECT_EQ(Fr->FLV->header()->visualIndex(pcStartTime), 1);
    Fr->FLV->setFocus();
    QApplication::setActiveWindow(Fr.get());
    if (QApplication::focusWidget() == Fr->FLV) {
        EXPECT_EQ(TPlaylistFr::ActiveFrame(), Fr.get());
    }
    // The frame gone, its playlist is released by whoever listened.
    int released = 0;
    third->OnDestroying.connect([&](TPlaylistFr *F) { released += F->Playlist() != nullptr; });
    third.reset();
    EXPECT_EQ(released, 1);
}

// ---- files -----------------------------------------------------------------------------------

QByteArray Short(const char *S)
{
    return QByteArray(1, char(qstrlen(S))) + S;
}

TEST_F(PlaylistFrame, SavedM3UAndStateBytesFollowTheLayout)
{
    QDir().mkpath(Dir.filePath(QStringLiteral("Music/Sub")));
    TPlaylistItem *a = AddRow(Track(QStringLiteral("Music/a.wav"), 0.1, 440), 1999, QStringLiteral("Song A"));
    TPlaylistItem *b = AddRow(Track(QStringLiteral("Music/Sub/b.wav"), 0.1, 440), -1, QStringLiteral("Song B"));
    a->Played = true;
    a->CueIn = 300;     // 16-bit
    a->FadeOut = 100;   // 8-bit
    a->Mix = 70000;     // 32-bit
    a->Level = 1.5;
    b->Scheduled = true;
    AddRow(Dir.filePath(QStringLiteral("Music/c.wav")), 5000, QStringLiteral("Song C"));
    const QString list = Dir.filePath(QStringLiteral("Music/list.m3u8"));
    EXPECT_TRUE(Fr->SavePlaylist(list, spSaveState | spUseCommonPath).isEmpty());
    EXPECT_EQ(vctest::readFile(list), QByteArray("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:1,Song A\r\na.wav\r\n"
                                                 "#EXTINF:0,Song B\r\nSub/b.wav\r\n#EXTINF:5,Song C\r\nc.wav\r\n"));
    QByteArray want = "TPF0" + Short("TPlaylistState") + Short("") + Short("C") + "\x0e";
    // Row 1: Played, CueIn 300, FadeOut 100, Mix 70000, Level 1.5 (80-bit).
    want += QByteArray("\x01") + Short("Played") + "\x09" + Short("CueIn") + "\x03" + QByteArray("\x2c\x01", 2) +
            Short("FadeOut") + "\x02" + QByteArray("\x64", 1) + Short("Mix") + "\x04" +
            QByteArray("\x70\x11\x01\x00", 4) + Short("Level") + "\x05" +
            QByteArray("\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x3F", 10) + QByteArray(1, '\0');
    want += QByteArray("\x01") + Short("Scheduled") + "\x09" + QByteArray(1, '\0'); // row 2
    want += QByteArray("\x01\x00", 2);                                                 // row 3: defaults only
    want += QByteArray(3, '\0');
    EXPECT_EQ(vctest::readFile(list + QStringLiteral(".state")).toHex(' '), want.toHex(' '));

    // Read back by the playlist: the marks come back with the rows.
    auto back = std::make_unique<TPlaylistFr>();
    ASSERT_TRUE(back->LoadFromPlaylist(list, lfLoadPlayed | lfLoadScheduled, false, false, false));
    EXPECT_EQ(back->LastLoadedPlaylist(), list);
    // as the remote status reads it, through the frame interface
    EXPECT_EQ(static_cast<const IPlaylistFrame *>(back.get())->LastLoadedPlaylist(), list);
    ASSERT_EQ(back->Playlist()->Count(), 3);
    EXPECT_TRUE(back->Playlist()->GetPlaylistItem(0)->Played);
    EXPECT_EQ(back->Playlist()->GetPlaylistItem(0)->CueIn, 300);
    EXPECT_DOUBLE_EQ(back->Playlist()->GetPlaylistItem(0)->Level, 1.5);
    EXPECT_TRUE(back->Playlist()->GetPlaylistItem(1)->Scheduled);

    // ".M3U" in upper case is written without a byte-order mark unless UTF-8 is forced.
    const QString ansi = Dir.filePath(QStringLiteral("Music/LIST.M3U"));
    Fr->SavePlaylist(ansi, 0);
    EXPECT_TRUE(vctest::readFile(ansi).startsWith("#EXTM3U\r\n"));
    Fr->SavePlaylist(ansi, spForceUTF8);
    EXPECT_TRUE(vctest::readFile(ansi).startsWith("\xEF\xBB\xBF#EXTM3U"));
    EXPECT_FALSE(QFile::exists(ansi + QStringLiteral(".state")));
}

TEST_F(PlaylistFrame, CommonFolderIsExactOnPosixPaths)
{
    struct
    {
        QStringList Files;
        QString Common;
    } const cases[] = {
        {{QStringLiteral("/srv/Music/a.mp3"), QStringLiteral("/srv/Music/Sub/b.mp3")}, QStringLiteral("/srv/Music/")},
        {{QStringLiteral("/srv/Music/a.mp3"), QStringLiteral("/srv/Musicx/b.mp3")}, QStringLiteral("/srv/")},
        {{QStringLiteral("/srv/Music/a.mp3"), QStringLiteral("/srv/music/b.mp3")}, QStringLiteral("/srv/")},
        {{QStringLiteral("/srv/Music/a.mp3"), QStringLiteral("Talk.comment")}, QString()},
        {{}, QString()},
    };
    for (const auto &c : cases) {
        L().ClearPlaylist(TPlaylistClearFlag::cfAll);
        for (const QString &f : c.Files)
            AddRow(f);
        EXPECT_EQ(GetCommonPath(L()), c.Common) << c.Files.join(QLatin1Char(' ')).toStdString();
    }
    // Saved beside them, names are relative; saved elsewhere, full.
    L().ClearPlaylist(TPlaylistClearFlag::cfAll);
    AddRow(QStringLiteral("/srv/Music/a.mp3"), 1000, QStringLiteral("A"));
    AddRow(QStringLiteral("/srv/Musicx/b.mp3"), 1000, QStringLiteral("B"));
    QDir().mkpath(Dir.filePath(QStringLiteral("srv")));
    const QString m = Dir.filePath(QStringLiteral("srv/list.m3u8"));
    Fr->SavePlaylist(m, spUseCommonPath);
    EXPECT_TRUE(vctest::readFile(m).contains("\r\n/srv/Music/a.mp3\r\n"));
}

TEST_F(PlaylistFrame, OnlyTheRowsAfterThePlayingOneWithFlag8)
{
    for (const char *t : {"A", "B", "C"})
        AddRow(QStringLiteral("/music/%1.mp3").arg(QLatin1String(t)), 2000, QLatin1String(t));
    const QString all = Fr->SavePlaylist(QString(), spFromPlaying);
    EXPECT_EQ(all, QStringLiteral("#EXTM3U\r\n#EXTINF:2,A\r\n/music/A.mp3\r\n#EXTINF:2,B\r\n/music/B.mp3\r\n"
                                  "#EXTINF:2,C\r\n/music/C.mp3\r\n"));
    EXPECT_EQ(Fr->SavePlaylist(QString(), 0), all);
    L().SetCurrentTrack(L().GetPlaylistItem(0));
    EXPECT_EQ(Fr->SavePlaylist(QString(), spFromPlaying),
              QStringLiteral("#EXTM3U\r\n#EXTINF:2,B\r\n/music/B.mp3\r\n#EXTINF:2,C\r\n/music/C.mp3\r\n"));
    L().SetCurrentTrack(L().GetPlaylistItem(2));
    EXPECT_EQ(Fr->SavePlaylist(QString(), spFromPlaying), QStringLiteral("#EXTM3U\r\n"));
    // A stream has no title unless it has a broadcast title.
    AddRow(QStringLiteral("http://radio.example/live"), 0);
    EXPECT_TRUE(Fr->SavePlaylist(QString(), 0).endsWith(QStringLiteral("#EXTINF:0,\r\nhttp://radio.example/live\r\n")));
}

TEST_F(PlaylistFrame, ARefusedWriteIsReportedAndGivesNothing)
{
    AddRow(QStringLiteral("/music/a.mp3"), 2000, QStringLiteral("A"));
    const QString locked = Dir.filePath(QStringLiteral("locked"));
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    const bool rootBypasses = QFile(locked + QStringLiteral("/probe")).open(QIODevice::WriteOnly);
    const QString target = rootBypasses ? Dir.filePath(QStringLiteral("no/such/folder/list.m3u8"))
                                        : locked + QStringLiteral("/list.m3u8");
    QFile::remove(locked + QStringLiteral("/probe"));
    BoxRecorder boxes;
    EXPECT_TRUE(Fr->SavePlaylist(target, spSaveState).isEmpty());
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral("Error: Error saving playlist [")))
        << boxes.Texts[0].toStdString();
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".state")));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(PlaylistFrame, ThePrintPageEscapesTagValuesOnce)
{
    const QString tmpl = QStringLiteral("<html><body><table>\r\n<!--PLAYLISTITEMSTART-->\r\n"
                                        "  <tr><td>%index</td><td>%artist</td><td>%title</td>"
                                        "<td>%tracktitle</td></tr>\r\n"
                                        "<!--PLAYLISTITEMEND-->\r\n</table></body></html>");
    TPlaylistItem *a = AddRow(QStringLiteral("/music/a.mp3"), 2000, QStringLiteral("<b>Hit</b> & %title"));
    a->T.Artist = QStringLiteral("Tom & <Jerry>");
    a->T.Title = QStringLiteral("%title %index");
    TPlaylistItem *b = AddRow(QStringLiteral("/music/b.mp3"), 2000, QStringLiteral("Plain"));
    b->T.Artist = QStringLiteral("A<B");
    b->T.Title = QStringLiteral("x&amp;y");
    QString page;
    ASSERT_TRUE(BuildPrintPage(L(), tmpl, page));
    EXPECT_FALSE(BuildPrintPage(L(), QStringLiteral("<html>no block</html>"), page));
    ASSERT_TRUE(BuildPrintPage(L(), tmpl, page));
    const QString file = Dir.filePath(QStringLiteral("page.htm"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(page.toUtf8());
    f.close();
    // The cells' text as a browser reads it, one row a line, cells joined by "|".
    QByteArray out;
    ASSERT_EQ(vctest::runProgram(paneltest::Python(),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("import sys, html.parser\n"
                                                 "class P(html.parser.HTMLParser):\n"
                                                 "  def __init__(s):\n"
                                                 "    super().__init__(convert_charrefs=True); s.rows=[]; s.cell=None\n"
                                                 "  def handle_starttag(s, t, a):\n"
                                                 "    if t=='tr': s.rows.append([])\n"
                                                 "    elif t=='td': s.cell=''\n"
                                                 "    else: s.rows.append(['TAG '+t])\n"
                                                 "  def handle_endtag(s, t):\n"
                                                 "    if t=='td': s.rows[-1].append(s.cell); s.cell=None\n"
                                                 "  def handle_data(s, d):\n"
                                                 "    if s.cell is not None: s.cell+=d\n"
                                                 "p=P(); p.feed(open(sys.argv[1], encoding='utf-8').read())\n"
                                                 "rows=[r for r in p.rows if r and not r[0].startswith('TAG ')]\n"
                                                 "print('\\n'.join('|'.join(r) for r in rows))\n"),
                                  file},
                                 &out),
              0);
    EXPECT_EQ(QString::fromUtf8(out).trimmed(),
              QStringLiteral("1|Tom & <Jerry>|%title %index|<b>Hit</b> & %title\n2|A<B|x&amp;y|Plain"));
}

TEST_F(PlaylistFrame, PrintingOpensThePrintWindowOnThePageOrSaysTheTemplateIsMissing)
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    AddRow(QStringLiteral("/music/a.mp3"), 2000, QStringLiteral("R&B"));
    const QString templ = UsrDir() + QStringLiteral("Templates/PrintPlaylist.htm");
    const QString pageFile = UsrDir() + QStringLiteral("Temp/Playlist.htm");
    ASSERT_FALSE(UsrDir().isEmpty());
    QFile::remove(templ);
    {
        BoxRecorder boxes;
        Fr->PrintPlaylist();
        EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Error: Template file not found!")});
    }
    QDir().mkpath(UsrDir() + QStringLiteral("Templates"));
    {
        QFile t(templ);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("<html><!--PLAYLISTITEMSTART--><p>%tracktitle</p><!--PLAYLISTITEMEND--></html>");
    }
    QString shownFN, shownTemplate;
    QTimer::singleShot(100, [&] {
        if (auto *w = qobject_cast<TPrintFrm *>(QApplication::activeModalWidget())) {
            shownFN = w->FN;
            shownTemplate = w->TemplateFN;
            w->reject();
        }
    });
    {
        BoxRecorder boxes;
        Fr->PrintPlaylist();
        EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(shownFN, QStringLiteral("file://") + pageFile);
    EXPECT_EQ(shownTemplate, templ);
    EXPECT_EQ(vctest::readFile(pageFile), QByteArray("\xEF\xBB\xBF<html>\r\n<p>R&amp;B</p>\r\n</html>"));
    QFile::remove(templ);
    QFile::remove(pageFile);
}

} // namespace
