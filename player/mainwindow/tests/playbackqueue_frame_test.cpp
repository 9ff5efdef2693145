// The playback-queue frame over a real playback's queue of playlist items.
#include "core/sysutils.h"
#include "playback/tests/playout_fixture.h"
#include "player/mainwindow/fr_playbackqueue.h"
#include "controls/supagecontrol.h"
#include "core/settingscollections.h"
#include "player/mainwindow/vc_tabstrip.h"
#include "player/mainwindow/vc_zones.h"
#include "player/playout/dm_player.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Checks the queue frame against a real playback queue, from the duration text up to the frame
// inside a zone tab. The fixture builds frame A on its playback, and Queue() puts titled items
// with set durations into the playlist and then the queue. Rows() reads what a frame's list shows
// while Titles() reads the queue itself, so a test can check the display and the data apart.
TEST(QueueDuration, Formats)
{
    // 3725000 ms is 3725 s, or 1 h 2 min 5 s; the hour has no leading zero, and without an hour
    // the minutes keep two digits.
    EXPECT_EQ(vc::QueueDurationText(3725000), QStringLiteral("1:02:05"));
    EXPECT_EQ(vc::QueueDurationText(59000), QStringLiteral("00:59"));
    // Part seconds are cut, not rounded: 59999 ms stays at 59 s.
    EXPECT_EQ(vc::QueueDurationText(59999), QStringLiteral("00:59"));
    EXPECT_EQ(vc::QueueDurationText(36000000), QStringLiteral("10:00:00"));
    EXPECT_EQ(vc::QueueDurationText(0), QStringLiteral("\u2013\u2013:\u2013\u2013"));
    EXPECT_EQ(vc::QueueDurationText(-1), QStringLiteral("\u2013\u2013:\u2013\u2013"));
    // With the second argument true, zero reads as a real length instead of an unknown one, as the
    // total of an empty queue does.
    EXPECT_EQ(vc::QueueDurationText(0, true), QStringLiteral("00:00"));
}

class QueueFrame : public vctest::PlayoutFixture
{
protected:
    void SetUp() override
    {
        PlayoutFixture::SetUp();
        // Answers Yes to each box, so a confirmed clear goes through. The lambda holds this
        // fixture, so TearDown must put the earlier presenter back.
        Previous = vc::SetMessageBoxPresenter([this](const QString &AText, const QString &, int) {
            Boxes << AText;
            return IDYES;
        });
        A = std::make_unique<TPlaybackQueueFr>(nullptr, Pb.get());
        A->Init();
    }
    void TearDown() override
    {
        // The frames were built on a raw pointer to Pb, so they go before the base fixture is torn
        // down.
        B.reset();
        A.reset();
        vc::SetMessageBoxPresenter(Previous);
        PlayoutFixture::TearDown();
    }
    // Queues items titled by AItems with their durations (ms).
    void Queue(const QList<QPair<QString, int>> &AItems)
    {
        for (const auto &[title, ms] : AItems) {
            Add(Track(title + QStringLiteral(".wav"), 0.1, 440));
            TPlaylistItem *it = Pl.GetPlaylistItem(Pl.Count() - 1);
            it->TrackTitle = title;
            // Replaces the track's own length before the item is queued, so rows and totals follow
            // from the test's numbers.
            it->T.Duration = ms;
            Pb->PlaybackQueue().Add(&Pl, it);
        }
    }
    static QStringList Rows(const TPlaybackQueueFr &F)
    {
        QStringList r;
        for (int i = 0; i < F.ListView1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = F.ListView1->topLevelItem(i);
            r << it->text(0) + QLatin1Char(' ') + it->text(1) + QLatin1Char(' ') + it->text(2);
        }
        return r;
    }
    void Select(TPlaybackQueueFr &F, int ARow)
    {
        F.ListView1->clearSelection();
        F.ListView1->topLevelItem(ARow)->setSelected(true);
    }
    // Sent straight to A's list, so neither focus nor a visible window is needed; B gets no keys.
    void Key(int AKey, Qt::KeyboardModifiers AMods)
    {
        QKeyEvent k(QEvent::KeyPress, AKey, AMods);
        QCoreApplication::sendEvent(A->ListView1, &k);
    }
    QStringList Titles() const
    {
        QStringList t;
        for (int i = 0; i < Pb->PlaybackQueue().Count(); ++i)
            t << Pb->PlaybackQueue().GetItem(i).Item->TrackTitle;
        return t;
    }

    std::unique_ptr<TPlaybackQueueFr> A, B;
    QStringList Boxes;
    vc::TMessageBoxPresenter Previous;
};

TEST_F(QueueFrame, RowsAndTotal)
{
    EXPECT_TRUE(Rows(*A).isEmpty());
    EXPECT_EQ(A->lbTotalDuration->text(), QStringLiteral("00:00"));
    A->btClearClick(); // empty: asks nothing
    EXPECT_TRUE(Boxes.isEmpty());
    Queue({{QStringLiteral("Long"), 3725000}, {QStringLiteral("Short"), 59000}, {QStringLiteral("Zero"), 0},
           {QStringLiteral("Unknown"), -1}});
    EXPECT_EQ(Rows(*A), (QStringList{QStringLiteral("1 Long 1:02:05"), QStringLiteral("2 Short 00:59"),
                                     QString::fromUtf8("3 Zero ––:––"), QString::fromUtf8("4 Unknown ––:––")}));
    // 3725 s + 59 s = 3784 s. The unknown -1 must not be summed: one ms less would be cut to
    // 1:03:03.
    EXPECT_EQ(A->lbTotalDuration->text(), QStringLiteral("1:03:04"));
    Pb->PlaybackQueue().SetPause(true);
    UpdatePlaybackQueueFrames();
    EXPECT_TRUE(A->chPauseQueue->isChecked());
    A->btClearClick();
    EXPECT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Rows(*A).isEmpty());
}

TEST_F(QueueFrame, CtrlUpDownAtTheEndsAndDropsOntoItselfChangeNothing)
{
    Queue({{QStringLiteral("a"), 1000}, {QStringLiteral("b"), 2000}, {QStringLiteral("c"), 3000}});
    const QStringList start{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    Select(*A, 0);
    Key(Qt::Key_Up, Qt::ControlModifier);
    Select(*A, 2);
    Key(Qt::Key_Down, Qt::ControlModifier);
    Select(*A, 1);
    A->ListView1DragDrop(1); // onto itself
    A->ListView1DragDrop(-1); // below the last row
    EXPECT_EQ(Titles(), start);
    // Row 1 is still selected after the two drops, so b trades places with c and the selection
    // moves along to row 2.
    Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Titles(), (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")}));
    EXPECT_EQ(A->SelectedRow(), 2);
    // A drop moves the selected row to the target: b goes from row 2 to 0 and pushes a and c down.
    A->ListView1DragDrop(0);
    EXPECT_EQ(Titles(), (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(A->SelectedRow(), 0);
}

TEST_F(QueueFrame, TwoFramesAgreeAfterADelete)
{
    B = std::make_unique<TPlaybackQueueFr>(nullptr, Pb.get());
    B->Init();
    Queue({{QStringLiteral("a"), 1000}, {QStringLiteral("b"), 2000}, {QStringLiteral("c"), 3000}});
    EXPECT_EQ(Rows(*A), Rows(*B));
    // Each frame keeps its own selection; B's is on the last row, whose index vanishes once A
    // deletes b.
    Select(*B, 2);
    Select(*A, 1);
    Key(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(Rows(*A), (QStringList{QStringLiteral("1 a 00:01"), QStringLiteral("2 c 00:03")}));
    EXPECT_EQ(Rows(*B), Rows(*A));
    EXPECT_EQ(B->SelectedRow(), -1); // row 2 is gone
    EXPECT_EQ(A->SelectedRow(), 1);  // the same index stays selected
    EXPECT_EQ(B->lbTotalDuration->text(), QStringLiteral("00:04"));
}

TEST_F(QueueFrame, AQueueTabShowsTheMainPlaybacksQueue)
{
    TPlayback *const before = MainPlayback;
    // The tab's frame is made without being handed a playback, so the global must point at the
    // fixture's before the tabs are built.
    MainPlayback = Pb.get();
    vc::RegisterPlaybackQueueFrame();
    QWidget window;
    auto *strip = new TrkSmartTabs(&window);
    auto *pages = new TSuPageControl2(&window);
    TPlaylistTabs tabs;
    tabs.Add()->TabType = vc::ttPlaybackQueue;
    vc::RebuildZoneTabs(tabs, *strip, *pages, false);
    Queue({{QStringLiteral("a"), 1000}});
    auto *fr = dynamic_cast<TPlaybackQueueFr *>(vc::ZonePageFrame(*pages, 0));
    ASSERT_NE(fr, nullptr);
    // Compares addresses: the tab must show this very queue, not a copy.
    EXPECT_EQ(fr->PlaybackQueue(), &Pb->PlaybackQueue());
    EXPECT_EQ(Rows(*fr), Rows(*A));
    vc::RegisterZoneFrame(vc::ttPlaybackQueue, {});
    MainPlayback = before;
}

} // namespace
