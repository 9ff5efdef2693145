// The broadcasting statistics window offscreen: one window at a time, the period and column
// widths taken from the profile and given back on close, the OK button and the
// demonstration-data keys.
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "player/mainwindow/frm_broadstats.h"
#include "player/reports/ui/fr_stats.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Gives each case a profile of its own. The window reads its period and column widths from the
// current profile when shown and writes them back on close, so P has to stay current until the
// window is gone.
class BroadStatsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Prev = Profile();
        SetProfile(&P);
        P.StatPeriodIndex = 3;
        // Seven widths, one for each column of the list. Stored widths are applied only when the
        // counts agree.
        for (int w : {1, 150, 90, 70, 70, 120, 30})
            P.StatCols->Add()->Width = w;
    }
    void TearDown() override
    {
        // Closing writes to the current profile, so it comes before Prev is put back. Handling
        // events next lets work posted by the close run while P is still current.
        if (TBroadStatsFrm *f = TBroadStatsFrm::Instance())
            f->close();
        QApplication::processEvents();
        SetProfile(Prev);
    }
    TProfileStd P;
    TProfileStd *Prev = nullptr;
};

TEST_F(BroadStatsWindow, OneWindowWithTheProfilesPeriodAndColumns)
{
    TBroadStatsFrm *f = TBroadStatsFrm::ShowBroadStatsWindow(nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(TBroadStatsFrm::ShowBroadStatsWindow(nullptr), f);
    ASSERT_NE(f->Stats, nullptr);
    EXPECT_EQ(f->Stats->StatPeriodIdx(), 3);
    EXPECT_EQ(f->Stats->ListView1->columnWidth(1), 150);
    EXPECT_TRUE(f->Stats->btOK->isVisible());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Broadcasting statistics"));

    QKeyEvent press(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    // Sent straight to the window and handled before the call returns, so the case needs no
    // keyboard focus.
    QApplication::sendEvent(f, &press);
    EXPECT_TRUE(f->Stats->FFakeData);

    f->Stats->cbStatPeriod->setCurrentIndex(5);
    f->Stats->ListView1->setColumnWidth(2, 111);
    // The click closes the window synchronously: Instance() is already null on the next line and P
    // holds the new values. Column 2 went from 90 to 111, column 1 keeps its 150.
    f->Stats->btOK->click();
    EXPECT_EQ(TBroadStatsFrm::Instance(), nullptr);
    EXPECT_EQ(P.StatPeriodIndex, 5);
    ASSERT_EQ(P.StatCols->Count(), 7);
    EXPECT_EQ(P.StatCols->Items(2)->Width, 111);
    EXPECT_EQ(P.StatCols->Items(1)->Width, 150);
    // A new window after the close.
    QApplication::processEvents();
    TBroadStatsFrm *g = TBroadStatsFrm::ShowBroadStatsWindow(nullptr);
    ASSERT_NE(g, nullptr);
    // 5 is what the first window stored on closing, not the 3 from SetUp.
    EXPECT_EQ(g->Stats->StatPeriodIdx(), 5);
}

TEST_F(BroadStatsWindow, StoredColumnsOfAnotherCountAreNotApplied)
{
    P.StatCols->Clear();
    // One stored column against the list's seven. Had it been applied anyway, column 0 would be
    // 999 wide.
    P.StatCols->Add()->Width = 999;
    TBroadStatsFrm *f = TBroadStatsFrm::ShowBroadStatsWindow(nullptr);
    ASSERT_NE(f->Stats, nullptr);
    EXPECT_NE(f->Stats->ListView1->columnWidth(0), 999);
}

} // namespace
