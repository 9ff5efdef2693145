/*
 * Checks two small scheduler windows: the list of running jobs, and the dialog that shows or hides
 * columns of the event list. The first is fed through the global AddRunningEvent and
 * RemoveRunningEvent and picks up changes by Refresh or its own timer. The second is opened by the
 * frame itself, with its modal run replaced by a hook.
 */
#include "controls/suvirtualtree.h"
#include "player/scheduler/ui/fr_scheduler.h"
#include "player/scheduler/ui/frm_runningtasks.h"
#include "player/scheduler/ui/frm_schedulercolumns.h"
#include "player/scheduler/vc_schedulelist.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace vc;

namespace {

QStringList Lines(const QListWidget &AList)
{
    QStringList l;
    for (int i = 0; i < AList.count(); ++i)
        l << AList.item(i)->text();
    return l;
}

class RunningTasksTest : public ::testing::Test
{
protected:
    // Running events are global, so they are removed here even if the test stopped early; ids the
    // test has already removed are simply passed again.
    void TearDown() override
    {
        for (int id : Ids)
            RemoveRunningEvent(id);
    }
    QList<int> Ids;
};

} // namespace

TEST_F(RunningTasksTest, AFinishedJobGoesAndTheSelectionKeepsItsLine)
{
    TRunningTasksFrm f;
    f.show();
    EXPECT_EQ(f.ListBox1->count(), 0) << "no job, no line";
    EXPECT_EQ(f.Timer1.interval(), 1000);
    EXPECT_TRUE(f.Timer1.isActive());
    for (const char *a : {"generate 1", "library build", "download x"})
        Ids << AddRunningEvent(QString::fromLatin1(a));
    f.Refresh();
    EXPECT_EQ(Lines(*f.ListBox1), (QStringList{"generate 1", "library build", "download x"}));
    f.ListBox1->setCurrentRow(1);
    RemoveRunningEvent(Ids[1]);
    // The window's own timer takes it away (watchdog well past the second).
    QElapsedTimer t;
    t.start();
    // Events must be processed for the timer to fire; the 10 second limit turns a missing refresh
    // into a failed check instead of a hang.
    while (f.ListBox1->count() != 2 && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(Lines(*f.ListBox1), (QStringList{"generate 1", "download x"}));
    EXPECT_EQ(f.ListBox1->currentRow(), 1);
    // A selection past the new end is dropped.
    RemoveRunningEvent(Ids[2]);
    // One line is left, so row 1 no longer exists and the current row becomes -1.
    f.Refresh();
    EXPECT_EQ(Lines(*f.ListBox1), QStringList{"generate 1"});
    EXPECT_EQ(f.ListBox1->currentRow(), -1);
}

TEST(SchedulerColumnsTest, ListedByIndexTicksApplyOnOkOnly)
{
    TSchedulerFr fr;
    QHeaderView *h = fr.EventList->header();
    // "Time" (index 2) is shown second; the dialog lists by index all the same.
    ASSERT_EQ(h->visualIndex(2), 1);
    // One column hidden beforehand gives the dialog an unticked box to show and the Cancel check a
    // state to preserve.
    h->setSectionHidden(8, true);
    // The hook stands in for the modal run: it acts on the dialog and returns the result its
    // buttons set. The cast holds because ColumnsClick opens this dialog. The host is reset
    // afterwards, since the hook refers to AAct, which ends with the call.
    auto run = [&](const std::function<void(TSchedulerColumnsFrm &)> &AAct) {
        SchedulerFrameHost().ExecDialog = [&](QDialog &D) {
            auto &c = static_cast<TSchedulerColumnsFrm &>(D);
            AAct(c);
            return c.result();
        };
        fr.ColumnsClick();
        SchedulerFrameHost() = TSchedulerFrameHost();
    };
    run([&](TSchedulerColumnsFrm &c) {
        ASSERT_EQ(c.CL->count(), SchedulerColumnCount);
        EXPECT_EQ(c.CL->item(2)->text(), "Time");
        EXPECT_EQ(c.CL->item(1)->text(), "Date");
        EXPECT_EQ(c.CL->item(8)->checkState(), Qt::Unchecked);
        EXPECT_EQ(c.CL->item(0)->checkState(), Qt::Checked);
        // Everything is unticked before Cancel, so column 8 alone being hidden afterwards proves
        // that the ticks were dropped.
        for (int i = 0; i < c.CL->count(); ++i)
            c.CL->item(i)->setCheckState(Qt::Unchecked);
        c.Button2->click(); // Cancel
    });
    for (int i = 0; i < SchedulerColumnCount; ++i)
        EXPECT_EQ(h->isSectionHidden(i), i == 8) << i;
    run([&](TSchedulerColumnsFrm &c) {
        for (int i = 0; i < c.CL->count(); ++i)
            c.CL->item(i)->setCheckState(Qt::Unchecked);
        c.Button1->click(); // OK
    });
    for (int i = 0; i < SchedulerColumnCount; ++i)
        EXPECT_TRUE(h->isSectionHidden(i)) << i;
    EXPECT_EQ(h->visualIndex(2), 1) << "positions stay";
    run([&](TSchedulerColumnsFrm &c) {
        // From all columns hidden, ticking 6 makes it the sole visible one, and the tree column
        // has to follow it.
        c.CL->item(6)->setCheckState(Qt::Checked);
        c.Button1->click();
    });
    EXPECT_FALSE(h->isSectionHidden(6));
    EXPECT_EQ(fr.EventList->treePosition(), 6) << "the first visible column becomes the main one";
}
