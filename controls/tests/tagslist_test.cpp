// The tag chips: master-list order, tags the list does not know, the file behind the
// list, the two dialogs, the buttons and the chip layout.
#include "controls/tagslist.h"
#include "core/exception.h"
#include "testsupport/testutil.h"

#include <QFile>
#include <QTest>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A tags list file as the database layer reads it: one section per tag.
QList<TTagDef> ReadTagsFile(const QString &AFileName)
{
    QList<TTagDef> defs;
    QFile f(AFileName);
    // A file that cannot be opened gives an empty list, not an error.
    if (!f.open(QIODevice::ReadOnly))
        return defs;
    for (const QByteArray &line : f.readAll().split('\n')) {
        // Trimming also takes off a carriage return, so lists with Windows line ends read the
        // same.
        const QString s = QString::fromUtf8(line).trimmed();
        // The first and last characters are cut off, so "[b]" gives "b". A tag is white until a
        // Color line, written as a decimal number, follows in its section; a Color line before the
        // first section is skipped.
        if (s.startsWith('['))
            defs.append({s.mid(1, s.size() - 2), 0xFFFFFF});
        else if (s.startsWith("Color=") && !defs.isEmpty())
            defs.last().Color = s.mid(6).toUInt();
    }
    return defs;
}

// Fixture with a fresh chip control and a temporary folder for each test. The loader and the
// dialogs are set on the class, not on Chips, so they would carry over into the next test if they
// were not reset.
class TagsList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TTagsList::SetTagListLoader(ReadTagsFile);
        TTagsList::SetTagDialogs({}, {});
    }
    // The dialogs that tests install capture their local variables by reference. Those are gone
    // once the test body returns, so the hooks are emptied here.
    void TearDown() override
    {
        TTagsList::SetTagListLoader({});
        TTagsList::SetTagDialogs({}, {});
    }
    QString WriteList(const QString &AText)
    {
        // The name is the same on each call, so a second call overwrites the first list and leaves
        // the path given to SetTagsFN valid.
        const QString fn = Dir.filePath("tagslist.lst");
        // EXPECT rather than ASSERT, since the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(vctest::writeFile(fn, AText.toUtf8()));
        return fn;
    }
    QTemporaryDir Dir;
    TTagsList Chips;
};

TEST_F(TagsList, KnownTagsInMasterOrderUnknownOnesKeptAfterThem)
{
    Chips.SetMasterTags({{"alpha", 0x0000FF}, {"beta", 0x00FF00}, {"zeta", 0xFF0000}});
    // Names match the master list whatever their case and take its spelling: "Alpha" and "ALPHA"
    // become one "alpha". The empty and the blank entry vanish, and "polka", which the list does
    // not know, goes last. "beta" is in the list but was not set, so it does not appear.
    Chips.SetTagsString("zeta\tAlpha\tpolka\t\tALPHA\t  ");
    EXPECT_EQ(Chips.TagsString(), "alpha\tzeta\tpolka");
    EXPECT_EQ(Chips.toolTip(), "alpha zeta polka ");
}

TEST_F(TagsList, TagsSetBeforeTheMasterListAreNotDropped)
{
    Chips.SetTagsString("slow\tRock");
    EXPECT_EQ(Chips.TagsString(), "slow\tRock");
    // The new master list alone reorders and respells the tags already held; SetTagsString is not
    // called again.
    Chips.SetMasterTags({{"rock", 0}, {"slow", 0}});
    EXPECT_EQ(Chips.TagsString(), "rock\tslow");
}

TEST_F(TagsList, AnEditedTagsFileIsPickedUpOnTheNextWrite)
{
    // Section order in the file is the master order, so b comes before a. The colours are decimal:
    // 255 is 0x0000FF and 65280 is 0x00FF00.
    const QString fn = WriteList("[b]\nColor=255\n[a]\nColor=65280\n");
    Chips.SetTagsFN(fn);
    Chips.SetTagsString("a\tb");
    EXPECT_EQ(Chips.TagsString(), "b\ta");
    WriteList("[a]\nColor=16711680\n[b]\nColor=255\n");
    // A file time that surely differs from the first write.
    QFile f(fn);
    // ReadWrite leaves the new text in place, where WriteOnly would empty the file. The file has
    // to be open for its time to be set.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime));
    f.close();
    // The same string as before, yet the order flips: the write itself makes the control read the
    // changed file.
    Chips.SetTagsString("a\tb");
    EXPECT_EQ(Chips.TagsString(), "a\tb");
    // Wide enough for both chips; the layout returns only those that fit.
    Chips.resize(300, 21);
    const QList<TTagsList::TChip> chips = Chips.ChipLayout();
    ASSERT_EQ(chips.size(), 2);
    // The first chip is now "a", whose colour went from 65280 to 16711680, which is 0xFF0000:
    // colours are read again along with the order.
    EXPECT_EQ(chips[0].Color, 0xFF0000u);
}

TEST_F(TagsList, EmptyTagsSourceIsAnError)
{
    // Caught by hand instead of with EXPECT_THROW so that the message can be compared too.
    try {
        Chips.SetTagsFN("");
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Tags list source is not set");
    }
}

TEST_F(TagsList, AddDialogAddsToOrReplacesTheTags)
{
    Chips.SetMasterTags({{"a", 0}, {"b", 0}, {"c", 0}});
    Chips.SetTagsString("a");
    TTagSelectRequest seen;
    int changed = 0, addClicks = 0;
    Chips.OnTagsChanged.connect([&](QObject *) { ++changed; });
    Chips.OnAddButtonClick.connect([&](QObject *) { ++addClicks; });
    TTagsList::SetTagDialogs(
        [&](TTagsList *, const TTagSelectRequest &r, TTagSelectResult &res) {
            // The request is copied out so that it can be checked after the dialog has returned.
            seen = r;
            res.SelectedTags = "b";
            res.Exclude = true;
            return true;
        },
        {});
    Chips.SetShowIncludeExclude(true);
    // A listener on the add button does not replace the dialog: one click runs both. The delete
    // button differs, see OwnDeleteHandlerReplacesTheDialog.
    Chips.AddButton()->click();
    EXPECT_EQ(addClicks, 1);
    EXPECT_EQ(seen.SelectedTags, "a");
    EXPECT_TRUE(seen.ShowIncludeExclude);
    EXPECT_FALSE(seen.Exclude);
    EXPECT_EQ(Chips.TagsString(), "a\tb");
    EXPECT_TRUE(Chips.Exclude());
    EXPECT_EQ(changed, 1);
    // From here the dialog's answer takes the place of the old tags: "b" alone, not "a" and "b".
    Chips.SetReplaceOnSelect(true);
    Chips.AddButtonClick();
    EXPECT_EQ(Chips.TagsString(), "b");
    // The Exclude answer of the first dialog was stored in the control and is handed to the second
    // one as its starting state.
    EXPECT_TRUE(seen.Exclude);
}

TEST_F(TagsList, CancelledDialogChangesNothing)
{
    Chips.SetTagsString("a");
    int changed = 0;
    Chips.OnTagsChanged.connect([&](QObject *) { ++changed; });
    // Returning false stands for Cancel: the tags stay and no change is reported.
    TTagsList::SetTagDialogs([](TTagsList *, const TTagSelectRequest &, TTagSelectResult &) { return false; }, {});
    Chips.AddButtonClick();
    EXPECT_EQ(Chips.TagsString(), "a");
    EXPECT_EQ(changed, 0);
}

TEST_F(TagsList, DeleteDialogRemovesTheChosenTags)
{
    Chips.SetMasterTags({{"a", 0x111111}, {"b", 0}});
    Chips.SetTagsString("a\tb\tlegacy");
    QHash<QString, TColor> colours;
    TTagsList::SetTagDialogs({}, [&](TTagsList *, const QFont &, const QStringList &tags,
                                     const QHash<QString, TColor> &c, QStringList &remove) {
        colours = c;
        EXPECT_EQ(tags, QStringList({"a", "b", "legacy"}));
        // "A" removes the tag "a", so removal ignores case as well, and a tag unknown to the
        // master list can be removed like the others.
        remove = {"A", "legacy"};
        return true;
    });
    int changed = 0;
    Chips.OnTagsChanged.connect([&](QObject *) { ++changed; });
    Chips.DelButtonClick();
    EXPECT_EQ(Chips.TagsString(), "b");
    // Two tags went, but the change is reported once.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(colours.value("a"), 0x111111u);
}

TEST_F(TagsList, OwnDeleteHandlerReplacesTheDialog)
{
    bool dialog = false, handler = false;
    // The assignment sets the flag and also returns true, so a dialog that ran by mistake would be
    // noticed.
    TTagsList::SetTagDialogs({}, [&](TTagsList *, const QFont &, const QStringList &, const QHash<QString, TColor> &,
                                     QStringList &) { return dialog = true; });
    Chips.OnDelButtonClick.connect([&](QObject *) { handler = true; });
    Chips.DelButton()->click();
    EXPECT_TRUE(handler);
    EXPECT_FALSE(dialog);
}

TEST_F(TagsList, HiddenDeleteButtonStaysHidden)
{
    Chips.SetHideDelButton(true);
    Chips.ShowButtons(false);
    // isHidden() tells the button's own state. isVisible() would be false throughout, because
    // Chips itself is never shown in this test.
    EXPECT_TRUE(Chips.AddButton()->isHidden());
    Chips.ShowButtons(true);
    EXPECT_FALSE(Chips.AddButton()->isHidden());
    EXPECT_TRUE(Chips.DelButton()->isHidden());
    Chips.SetHideDelButton(false);
    Chips.ShowButtons(true);
    EXPECT_FALSE(Chips.DelButton()->isHidden());
}

TEST_F(TagsList, ButtonsSitAtTheRightEdge)
{
    Chips.resize(200, 21);
    Chips.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Chips));
    // Both buttons are 22 wide and stacked from the right: 200 - 22 = 178 for delete, 178 - 22 =
    // 156 for add. The chips get the 156 pixels left over.
    EXPECT_EQ(Chips.DelButton()->geometry(), QRect(178, 0, 22, 21));
    EXPECT_EQ(Chips.AddButton()->geometry(), QRect(156, 0, 22, 21));
    EXPECT_EQ(Chips.ChipArea(), QRect(0, 0, 156, 21));
    EXPECT_EQ(Chips.AddButton()->text(), "+");
    // The minus is an en dash, not the hyphen of the keyboard.
    EXPECT_EQ(Chips.DelButton()->text(), QString(QChar(0x2013)));
    EXPECT_EQ(Chips.AddButton()->font().pixelSize(), 10);
}

TEST_F(TagsList, ChipsThatDoNotFitEndWithAnEllipsis)
{
    Chips.resize(120, 21);
    // Without the buttons the chips have the whole 120 pixels.
    Chips.ShowButtons(false);
    Chips.SetTagsString("one\ttwo\tthree\tfour\tfive\tsix");
    QPoint ellipsis;
    const QList<TTagsList::TChip> chips = Chips.ChipLayout(&ellipsis);
    ASSERT_FALSE(chips.isEmpty());
    ASSERT_LT(chips.size(), 6);
    // A null point is what the variable started as, so this shows that the layout filled it in.
    ASSERT_FALSE(ellipsis.isNull());
    const QFontMetrics fm(Chips.font());
    // Chips must stop early enough for the dots and a margin of 3 at the right edge.
    // QRect::right() is the last pixel inside, hence the + 1 in the checks below.
    const int roomEnd = 120 - 3 - fm.horizontalAdvance("...");
    EXPECT_LE(chips.last().Rect.right() + 1, roomEnd);
    EXPECT_EQ(chips[0].Rect.left(), 3);
    EXPECT_EQ(chips[1].Rect.left(), chips[0].Rect.right() + 1 + 5);
    EXPECT_EQ(chips[0].Text, " one ");
    EXPECT_EQ(chips[0].Color, Chips.Color()); // unknown tags take the control's colour
    EXPECT_EQ(ellipsis.x(), chips.last().Rect.right() + 1 + 5);
}

} // namespace
