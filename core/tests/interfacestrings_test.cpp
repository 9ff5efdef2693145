// Interface strings over the language file, gender names and column layouts kept in the
// settings collections.
#include "core/interfacestrings.h"
#include "testsupport/testutil.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

class InterfaceStrings : public ::testing::Test
{
protected:
    void TearDown() override { vc::ResetInterfaceStrings(); }
};

// A tree with three columns 10, 20, 30 pixels wide.
struct TTree
{
    QStandardItemModel Model{0, 3};
    QTreeView Tree;
    TTree()
    {
        Tree.setModel(&Model);
        for (int i = 0; i < 3; ++i)
            Tree.header()->resizeSection(i, 10 * (i + 1));
    }
    QList<int> Visual() const
    {
        QList<int> r;
        for (int i = 0; i < 3; ++i)
            r << Tree.header()->visualIndex(i);
        return r;
    }
};

void Fill(TMyColumns &C, const QList<int> &APos)
{
    C.Clear();
    for (int p : APos) {
        TMyColumn *c = C.Add();
        c->Pos = p;
        c->Width = 50;
        c->Visible = true;
    }
}

} // namespace

TEST_F(InterfaceStrings, BuiltInDefaults)
{
    // Cyrillic "В", not a Latin "B".
    EXPECT_EQ(InterfaceString(7), QStringLiteral("\u0412\u043a\u043b"));
    EXPECT_EQ(InterfaceString(8), QStringLiteral("\u0412\u044b\u043a\u043b"));
    EXPECT_FALSE(InterfaceString(7).contains(QLatin1Char('B')));
    EXPECT_EQ(InterfaceString(34), QStringLiteral("S|M|T|W|T|F|S"));
    EXPECT_EQ(InterfaceString(29), QStringLiteral("Error playing file (code %d: \"%s\"). Please check \"Prelisten\" "
                                                  "device settings. Do you want to open Settings window now?"));
    EXPECT_TRUE(InterfaceString(45).contains(QStringLiteral("configuration.\r\nClick \"Yes\" to use")));
    EXPECT_EQ(InterfaceString(46), QStringLiteral("> right-click: seek \r\n> middle-click: switch mode"));
    EXPECT_EQ(InterfaceString(17), QString());
    EXPECT_EQ(InterfaceString(82), QString());
    EXPECT_EQ(InterfaceString(-1), QString());
}

TEST_F(InterfaceStrings, LanguageFileOverDefaults)
{
    QTemporaryDir dir;
    const QString fn = dir.filePath(QStringLiteral("lang.ini"));
    vctest::writeFile(fn, "[Strings]\r\ns31=Are you\tsure?\r\ns7='On '\r\ns18=Mann\r\n");
    vc::LoadLanguageStringsFrom(fn);
    EXPECT_EQ(InterfaceString(31), QStringLiteral("Are you\r\nsure?"));
    EXPECT_EQ(InterfaceString(7), QStringLiteral("On "));
    EXPECT_EQ(InterfaceString(30), QStringLiteral("Not found."));
    EXPECT_EQ(GetGenderName(1, false), QStringLiteral("Mann"));
    EXPECT_EQ(GetGenderName(1, true), QStringLiteral("Male"));
    EXPECT_EQ(GetGenderName(6, false), QStringLiteral("Duet"));
    EXPECT_EQ(GetGenderName(0, true), QString());
    EXPECT_EQ(GetGenderName(7, false), QString());
    // A missing file keeps what is there.
    vc::LoadLanguageStringsFrom(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_EQ(InterfaceString(18), QStringLiteral("Mann"));
}

TEST_F(InterfaceStrings, TreeColumnsRoundTrip)
{
    TTree t;
    t.Tree.header()->moveSection(2, 0);
    t.Tree.header()->setSectionHidden(1, true);
    TMyColumns saved;
    SaveTreeColumns(&t.Tree, &saved);
    ASSERT_EQ(saved.Count(), 3);
    EXPECT_EQ(saved.GetOrderArray(), QList<int>({1, 2, 0}));
    EXPECT_FALSE(saved.GetItem(1)->Visible);

    TTree u;
    ASSERT_TRUE(RestoreTreeColumns(&u.Tree, &saved));
    EXPECT_EQ(u.Visual(), QList<int>({1, 2, 0}));
    EXPECT_TRUE(u.Tree.header()->isSectionHidden(1));
    EXPECT_EQ(u.Tree.header()->sectionSize(2), 30);
}

TEST_F(InterfaceStrings, RestoreRejectsBadPositions)
{
    struct Case
    {
        QList<int> Pos;
        bool Applied;
        QList<int> Visual;
    } cases[] = {
        {{0, 2, 2}, false, {0, 1, 2}},
        {{1, 0, 2}, true, {1, 0, 2}},
        {{1, 0}, true, {1, 0, 2}},      // the third column is filled in from the view
        {{0, 1, 2, 3}, false, {0, 1, 2}}, // more columns than the view
        {{0, 1, 5}, false, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        TTree t;
        TMyColumns cols;
        Fill(cols, c.Pos);
        EXPECT_EQ(RestoreTreeColumns(&t.Tree, &cols), c.Applied);
        EXPECT_EQ(t.Visual(), c.Visual);
    }
}
