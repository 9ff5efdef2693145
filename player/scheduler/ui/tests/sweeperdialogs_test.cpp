#include "core/playerini.h"
#include "core/schedule.h"
#include "core/settingsstartup.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/scheduler/ui/frm_sweepers.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vc;

namespace {

// Picks "2 days" for the track's minutes in the open modal dialog and presses AButton.
void PickTwoDaysAndPress(bool AOk)
{
    QTimer::singleShot(0, [AOk] {
        auto *f = qobject_cast<TSweeperRptFrm *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        for (QAction *a : f->btTrackInterval->menu()->actions())
            if (a->text() == QStringLiteral("2 days"))
                a->trigger();
        EXPECT_EQ(f->uNoRptTrack->value(), 2880);
        f->cbNoRptArtist->setChecked(true);
        (AOk ? f->btOK : f->btCancel)->click();
    });
}

} // namespace

TEST(SweeperDialogs, RepeatDialogStoresOnOkOnly)
{
    playouttest::EnsureSettingsModule();
    TPlayerIni *p = PlayerIni();
    p->SwDoNotRepeatArtist = false;
    p->SwDoNotRepeatTrackTime = 360;
    PickTwoDaysAndPress(false);
    ShowSweeperRepeatDialog(nullptr);
    EXPECT_FALSE(p->SwDoNotRepeatArtist);
    EXPECT_EQ(p->SwDoNotRepeatTrackTime, 360);
    PickTwoDaysAndPress(true);
    ShowSweeperRepeatDialog(nullptr);
    EXPECT_TRUE(p->SwDoNotRepeatArtist);
    EXPECT_EQ(p->SwDoNotRepeatTrackTime, 2880);
}

TEST(SweeperDialogs, FillersDialogRoundTripsTheEvent)
{
    TSchedule a;
    a.FillersSource = QStringLiteral("/sweepers/ids.m3u8");
    a.FillersRecurse = false;
    a.FillerMaxAmount = 300;
    a.FillerMinAmount = 15;
    a.FillerAllowMax = true;
    a.FillerMultiple = true;
    TFillersFrm f;
    f.LoadFromEvent(a);
    TSchedule b;
    f.StoreToEvent(b);
    EXPECT_EQ(b.FillersSource, a.FillersSource);
    EXPECT_EQ(b.FillersRecurse, false);
    EXPECT_EQ(b.FillerMaxAmount, 300);
    EXPECT_EQ(b.FillerMinAmount, 15);
    EXPECT_TRUE(b.FillerAllowMax);
    EXPECT_TRUE(b.FillerMultiple);
    // The boxes keep to 0..1800 s.
    f.uFillerAmt->setValue(5000);
    f.StoreToEvent(b);
    EXPECT_EQ(b.FillerMaxAmount, 1800);
}
