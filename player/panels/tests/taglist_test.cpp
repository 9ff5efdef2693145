// The tag dialogs over a real tags list file, read back by Python's configparser.
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "data/tags_vctags.h"
#include "player/panels/frm_taglist.h"
#include "player/panels/tests/panel_testutil.h"

#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using vc::TTagListEditFrm;

// Gives each test its own temporary directory and a fresh list file. The tests drive the real
// dialog, then check the saved file through an independent parser, so a mistake shared by the
// dialog's own reader and writer cannot cancel itself out.
class TagDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FN = Dir.filePath(QStringLiteral("tagslist.lst"));
        QFile f(FN);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Colours are decimal with red in the low byte: 255 is red, 65280 green, 16711680 blue.
        // Rap has no Color key, which covers the default: after a save it reads back as 16777215,
        // white. The stream is flushed when f goes out of scope, before any dialog opens the file.
        f.write("\xEF\xBB\xBF[Rock]\r\nColor=255\r\n[Pop]\r\nColor=65280\r\n[Jazz]\r\nColor=16711680\r\n"
                "[Folk]\r\nColor=0\r\n[Rap]\r\n");
    }
    // Section names and colours in file order, as Python reads them.
    QString PythonRead() const
    {
        // The script checks for the byte order mark and cuts it off, since configparser would not
        // recognise the first section header behind it. optionxform=str keeps the case of keys, so
        // Color must be spelled exactly so. A duplicate section raises an error and shows up as a
        // non-zero exit code.
        QProcess py;
        py.start(paneltest::Python(),
                 {QStringLiteral("-c"),
                  QStringLiteral("import configparser,sys\n"
                                 "b=open(sys.argv[1],'rb').read()\n"
                                 "assert b[:3]==b'\\xef\\xbb\\xbf'\n"
                                 "c=configparser.ConfigParser(); c.optionxform=str\n"
                                 "c.read_string(b[3:].decode('utf-8'))\n"
                                 "print(';'.join(s+'='+c[s].get('Color','-') for s in c.sections()))"),
                  FN});
        EXPECT_TRUE(py.waitForFinished(60000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
    }
    // Lists the rows now shown, in display order, with "*" after a checked one; rows hidden by the
    // filter do not appear.
    QStringList Rows(const TTagListEditFrm &F) const
    {
        QStringList l;
        for (int i = 0; i < F.LV->count(); ++i)
            l << F.LV->item(i)->text() + (F.LV->item(i)->checkState() == Qt::Checked ? QStringLiteral("*") : QString());
        return l;
    }
    QTemporaryDir Dir;
    QString FN;
};

TEST_F(TagDialogs, MarksFollowTheSelectionUnderTheFilterAndOkReturnsTheShownChecks)
{
    TTagListEditFrm f;
    f.SetTagsFN(FN);
    // The selection is tab-separated and is matched after trimming and without regard to case, so
    // " rock " marks Rock. Unknown has no row to mark.
    f.SetSelectedTags(QStringLiteral(" rock \tJAZZ\tUnknown"));
    EXPECT_EQ(Rows(f), QStringList({"Rock*", "Pop", "Jazz*", "Folk", "Rap"}));
    // This hand-set check on Pop is not part of the selection, so the rebuild caused by the filter
    // loses it.
    f.LV->item(1)->setCheckState(Qt::Checked);
    f.edFilter->setText(QStringLiteral("o"));
    EXPECT_EQ(Rows(f), QStringList({"Rock*", "Pop", "Folk"})) << "a filter resets the boxes to the selection";
    // With some shown box unchecked, CheckAll checks every shown row; called again when all are
    // checked, it clears them.
    f.CheckAll();
    EXPECT_EQ(Rows(f), QStringList({"Rock*", "Pop*", "Folk*"}));
    f.CheckAll();
    EXPECT_EQ(Rows(f), QStringList({"Rock", "Pop", "Folk"}));
    f.LV->item(2)->setCheckState(Qt::Checked);
    f.accept();
    // Jazz was selected too, but the filter hides it, so it is dropped from the result. The file
    // below still keeps all five tags.
    EXPECT_EQ(f.SelectedTags(), QStringLiteral("Folk")) << "only shown, checked rows; the unknown tag is dropped";
    EXPECT_EQ(PythonRead(), QStringLiteral("Rock=255;Pop=65280;Jazz=16711680;Folk=0;Rap=16777215"));
}

TEST_F(TagDialogs, CancelAfterAnAddKeepsTheTagInTheFileAndTheEditorRefusesBadNames)
{
    TTagListEditFrm f;
    f.SetTagsFN(FN);
    f.SetSelectedTags(QStringLiteral("Pop"));
    paneltest::BoxRecorder boxes;
    auto typed = [&](const QString &AName) {
        // The callback plays the user in the edit dialog and returns whether the name was
        // accepted. AName is copied because the callback outlives the call to typed.
        return [&, AName](vc::TEditTagFrm &E) {
            E.edName->setText(AName);
            return !E.AcceptedName().isEmpty();
        };
    };
    // Stripping the brackets from "[]" leaves an empty name; "POP" then collides with Pop, as
    // names are compared without case.
    f.AddOrEdit(false, typed(QStringLiteral("[]")));
    f.AddOrEdit(false, typed(QStringLiteral("POP")));
    EXPECT_EQ(boxes.Texts, QStringList({QStringLiteral("Add tag: Tag name can not be empty."),
                                        QStringLiteral("Add tag: A tag with this name already exists.")}));
    f.AddOrEdit(false, typed(QStringLiteral("[Soul]")));
    f.LV->setCurrentRow(1);
    f.AddOrEdit(true, typed(QStringLiteral("POP")));
    EXPECT_EQ(boxes.Texts.size(), 2) << "its own name in another case is accepted";
    f.LV->setCurrentRow(1);
    f.AddOrEdit(true, typed(QStringLiteral("rock")));
    EXPECT_EQ(boxes.Texts.size(), 3);
    // The check mark follows the renamed tag, and the refused "rock" leaves the row as it was.
    EXPECT_EQ(Rows(f), QStringList({"Rock", "POP*", "Jazz", "Folk", "Rap", "Soul"}));
    f.reject();
    // The result is the string passed in, with the old spelling, although the file already holds
    // POP.
    EXPECT_EQ(f.SelectedTags(), QStringLiteral("Pop")) << "the caller's tags stay";
    EXPECT_EQ(PythonRead(), QStringLiteral("Rock=255;POP=65280;Jazz=16711680;Folk=0;Rap=16777215;Soul=16711680"))
        << "a new tag without a selected row is blue; no brackets";
}

TEST_F(TagDialogs, DraggingUnderAFilterMovesInTheMasterOrder)
{
    TTagListEditFrm f;
    f.SetTagsFN(FN);
    f.edFilter->setText(QStringLiteral("o")); // Rock, Pop, Folk shown
    // Rows are indexes into the filtered view. Rock lands just behind Folk in the full list, and
    // the hidden Jazz keeps its place between Pop and Folk.
    f.DropRow(0, 2);
    EXPECT_EQ(f.LV->currentItem()->text(), QStringLiteral("Rock"));
    QStringList order;
    for (const TVcTrackTag &t : f.Tags())
        order << t.Name;
    EXPECT_EQ(order, QStringList({"Pop", "Jazz", "Folk", "Rock", "Rap"}));
    // Dropping a row on itself changes nothing. The next drop puts Pop behind Rock, the last shown
    // row, and not behind the hidden Rap.
    f.DropRow(0, 0);
    f.DropRow(0, -1); // below the last row
    order.clear();
    for (const TVcTrackTag &t : f.Tags())
        order << t.Name;
    EXPECT_EQ(order, QStringList({"Jazz", "Folk", "Rock", "Pop", "Rap"}));
}

TEST_F(TagDialogs, AFileThatCannotBeReadIsNeverWrittenOver)
{
    const QString fifo = Dir.filePath(QStringLiteral("fifo.lst"));
    // A FIFO exists at its path but is no regular file, so loading fails whatever the user's
    // permissions are.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    paneltest::BoxRecorder boxes;
    TTagListEditFrm f;
    f.SetTagsFN(fifo);
    EXPECT_EQ(f.LV->count(), 0);
    f.AddOrEdit(false, [](vc::TEditTagFrm &E) {
        E.edName->setText(QStringLiteral("New"));
        return true;
    });
    f.accept();
    ASSERT_EQ(boxes.Texts.size(), 2);
    EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral("Error: Unable to load list of tags: ")));
    EXPECT_TRUE(boxes.Texts[1].contains(QStringLiteral("not saved")));
    struct stat st{};
    ASSERT_EQ(::stat(fifo.toLocal8Bit().constData(), &st), 0);
    // A save that replaced the path would have left a regular file here.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_THROW(TTagListEditFrm().SetTagsFN(QString()), Exception);
}

TEST_F(TagDialogs, TheDeleteDialogListsTheTagsInTheirColours)
{
    // "rock" supplies the colour for "Rock": the lookup ignores case.
    vc::TTagDeleteFrm d({QStringLiteral("Rock"), QStringLiteral("Other")}, {{QStringLiteral("rock"), 255}});
    ASSERT_EQ(d.LV->count(), 2);
    d.resize(208, 243);
    d.show();
    const QImage shot = d.LV->viewport()->grab().toImage();
    const int one = ScaleByDPI(1);
    auto chip = [&](int ARow) {
        const QRect r = d.LV->visualItemRect(d.LV->item(ARow));
        // Samples just inside the chip's top left corner, clear of the text.
        return QColor(shot.pixel(r.left() + one + 1, r.top() + one));
    };
    EXPECT_EQ(chip(0), QColor(255, 0, 0));
    EXPECT_EQ(chip(1), QColor(255, 255, 255)) << "no colour known: white";
    EXPECT_EQ(d.LV->visualItemRect(d.LV->item(0)).height(), ScaleByDPI(18));
    d.LV->item(1)->setSelected(true);
    EXPECT_EQ(d.SelectedTags(), QStringList{QStringLiteral("Other")});
}

// Rows are drawn as chips in the tag's colour behind a check picture that suits the list's
// background; a double-click just after a box was toggled does not close the dialog.
TEST_F(TagDialogs, RowsAreChipsWithCheckPicturesForTheBackground)
{
    TTagListEditFrm f;
    f.SetTagsFN(FN);
    f.SetSelectedTags(QStringLiteral("Rock"));
    f.resize(300, 320);
    f.show();
    const int one = ScaleByDPI(1);
    // Frame is the grey expected on the Base background; OtherFrame belongs to the opposite
    // background and must not occur at all.
    struct TCase { QColor Base; QColor Frame, OtherFrame; };
    for (const TCase &c : {TCase{Qt::white, QColor(0x50, 0x50, 0x50), QColor(0xC8, 0xC8, 0xC8)},
                           TCase{QColor(20, 20, 20), QColor(0xC8, 0xC8, 0xC8), QColor(0x50, 0x50, 0x50)}}) {
        SCOPED_TRACE(c.Base.name().toStdString());
        QPalette pal = f.LV->palette();
        pal.setColor(QPalette::Base, c.Base);
        f.LV->setPalette(pal);
        const QImage shot = f.LV->viewport()->grab().toImage();
        for (int row : {0, 1}) {
            const QRect r = f.LV->visualItemRect(f.LV->item(row));
            EXPECT_EQ(r.height(), ScaleByDPI(18));
            // Width of the check picture's column; the chip starts right after it.
            const int box = f.LV->fontMetrics().height() + ScaleByDPI(2);
            // Rock is red ($0000FF), Pop green ($00FF00).
            EXPECT_EQ(QColor(shot.pixel(r.left() + box + one + 1, r.top() + one)),
                      row == 0 ? QColor(255, 0, 0) : QColor(0, 255, 0));
            int frame = 0, other = 0, tick = 0;
            for (int x = r.left(); x < r.left() + box; ++x)
                for (int y = r.top(); y < r.bottom(); ++y) {
                    const QColor px(shot.pixel(x, y));
                    frame += px == c.Frame;
                    other += px == c.OtherFrame;
                    const QColor t = c.Base == Qt::white ? QColor(0x00, 0x5A, 0xB4) : QColor(0x8C, 0xD2, 0xFF);
                    // The three channel differences may add up to 59, so that smoothed edges of
                    // the tick still count.
                    tick += std::abs(px.red() - t.red()) + std::abs(px.green() - t.green()) +
                                std::abs(px.blue() - t.blue()) < 60;
                }
            EXPECT_GT(frame, 4) << row;
            EXPECT_EQ(other, 0) << row;
            EXPECT_EQ(tick > 0, row == 0) << "only the checked row has the tick";
        }
    }

    // A click on the picture toggles the row's box; one on the chip does not.
    const QRect folk = f.LV->visualItemRect(f.LV->item(3));
    const int box = f.LV->fontMetrics().height() + ScaleByDPI(2);
    QTest::mouseClick(f.LV->viewport(), Qt::LeftButton, {}, QPoint(folk.left() + box / 2, folk.center().y()));
    EXPECT_EQ(f.LV->item(3)->checkState(), Qt::Checked);
    QTest::mouseClick(f.LV->viewport(), Qt::LeftButton, {}, QPoint(folk.left() + box + 8, folk.center().y()));
    EXPECT_EQ(f.LV->item(3)->checkState(), Qt::Checked);

    // The injected clock: a box toggled at 1000, double-clicks at 1200 and 1201.
    int64_t now = 1000;
    // The lambda holds now by reference, so assigning to it moves the dialog's clock.
    f.TickCount = [&] { return now; };
    f.LV->item(1)->setCheckState(Qt::Checked);
    f.LV->setCurrentRow(2);
    // 200 after the toggle the double-click is still ignored; at 1201, 201 after it, the dialog
    // accepts.
    now = 1200;
    f.RowDoubleClicked();
    EXPECT_TRUE(f.isVisible()) << "the double-click hit the box";
    EXPECT_EQ(f.result(), 0);
    now = 1201;
    f.RowDoubleClicked();
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    // Rock came from the selection, Pop from the toggle, Jazz from the double-click and Folk from
    // the mouse click.
    EXPECT_EQ(f.SelectedTags(), QStringLiteral("Rock\tPop\tJazz\tFolk")) << "the row double-clicked is checked too";
}

} // namespace
