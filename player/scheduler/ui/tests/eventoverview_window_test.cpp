/*
 * Drives the event overview window and its filter dialog through their real controls, over the
 * global schedule list, the profile and a station clock fixed by the fixture. An analysis runs on
 * after the click that starts it, so the tests poll Done() before they read Items(). The mouse
 * tests first paint the chart, since painting builds the map from bars to events, and then send
 * mouse events at a point taken from that map. Clicks leave the window through EventOverviewHooks,
 * which the tests replace with recorders. Profile, clock, hooks and list outlive a test, so SetUp
 * and TearDown reset them.
 */
#include "core/formatting.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/uihelpers.h"
#include "core/utils.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/scheduler/ui/frm_eventfilter.h"
#include "player/scheduler/ui/frm_eventoverview.h"
#include "player/scheduler/ui/tests/editor_testutil.h"
#include "player/scheduler/vc_schedulelist.h"
#include "player/scheduler/vc_scheduletiming.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QDateEdit>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

using namespace vc;

namespace {

// Puts the time on 30 December 1899, day zero of the TDateTime count, so the value is a bare day
// fraction: 6:00 gives 0.25 and 12:00 gives 0.5.
TDateTime Tod(int h, int m, int s = 0)
{
    return ToTDateTime(QDateTime(QDate(1899, 12, 30), QTime(h, m, s)));
}

class EventOverviewWindowTest : public ::testing::Test
{
protected:
    // Creates a profile just when none is installed, and remembers it in OwnProfile so that the
    // suite later deletes its own object and leaves a foreign one alone.
    static void SetUpTestSuite()
    {
        playouttest::EnsureSettingsModule();
        if (!Profile()) {
            OwnProfile = new TProfileStd;
            SetProfile(OwnProfile);
        }
    }
    static void TearDownTestSuite()
    {
        if (OwnProfile) {
            // The global pointer is cleared before the delete, so Profile() does not return a
            // freed object.
            SetProfile(nullptr);
            delete OwnProfile;
            OwnProfile = nullptr;
        }
    }
    void SetUp() override
    {
        // Starts from an empty list and switched-off filters; a filter left in the shared profile
        // by an earlier test would hide events here.
        ClearAllEvents(false);
        TProfileStd *p = Profile();
        p->EOIsFilterName = p->EOIsFilterAction = false;
        p->EOFilterName = p->EOFilterAction = p->EOFilterGroups = QString();
        p->EOFilterGroupsType = 0;
        // Station time stands still at 10:00 on Today, so "today" in the window does not depend on
        // the date of the machine.
        SchedulerClock().Station = [] { return QDateTime(Today, QTime(10, 0)); };
        EventOverviewHooks() = {};
    }
    void TearDown() override
    {
        // Hooks set in a test capture its local variables by reference, so they must be gone once
        // the test body has ended.
        EventOverviewHooks() = {};
        SchedulerClock().Station = nullptr;
        ClearAllEvents(false);
    }
    // The list takes ownership; the returned pointer is a plain reference for changing the event,
    // usable as long as the event stays in the list.
    TSchedule *Add(const QString &AName, int h, int m, const QString &AGroup = {})
    {
        auto e = std::make_unique<TSchedule>();
        e->FileName = QStringLiteral("setvol ") + AName;
        e->TaskName = AName;
        e->GroupName = AGroup;
        e->Time = Tod(h, m);
        return ScheduleList().Add(std::move(e));
    }
    // A failed ASSERT here leaves this helper, not the calling test, which goes on and reports its
    // own failures.
    static void WaitDone(TEventOverviewFrm &F)
    {
        ASSERT_TRUE(vctest::waitUntil([&] { return F.Events().Done(); }, 120000));
    }
    // Builds the event as Qt does: a press or double click has the left button as cause and as
    // held, a release has it as cause but no longer held, and a move has neither.
    static void Mouse(QWidget *W, QEvent::Type AType, const QPointF &APos)
    {
        QMouseEvent e(AType, APos, W->mapToGlobal(APos), AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      AType == QEvent::MouseButtonRelease || AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(W, &e);
    }
    // The centre of the topmost bar of the event named AName.
    static QPointF BarOf(TEventOverviewFrm &F, const QString &AName)
    {
        F.PaintBox1->grab(); // paints, which builds the map
        const auto *map = F.Events().PaintMap();
        if (!map)
            return {};
        // Searches from the end of the map, so of several bars with this name the last entry wins.
        // The point lies one pixel inside the left and bottom edges of the bar. Without a map or a
        // match the result is a null point, which callers check with isNull().
        for (auto it = map->rbegin(); it != map->rend(); ++it)
            if (F.Events().CopyOf(it->E).TaskName == AName)
                return QPointF(it->R.left() + 1, it->R.bottom() - 1);
        return {};
    }
    // 12 May 2027 is a Wednesday; tomorrow is therefore the 13th, with no month change involved.
    static inline const QDate Today{2027, 5, 12};
    // Non-null just while a profile made by this suite is installed.
    static inline TProfileStd *OwnProfile = nullptr;
};

} // namespace

TEST_F(EventOverviewWindowTest, DayChoiceAndAnalysis)
{
    Add("A", 9, 0);
    TEventOverviewFrm f;
    f.show();
    EXPECT_EQ(f.windowTitle(), "Events");
    EXPECT_EQ(f.cbDay->currentText(), "Today");
    EXPECT_EQ(f.dpDate->date(), Today);
    EXPECT_FALSE(f.dpDate->isEnabled());
    // Done() is already true before the first analysis, so it takes the empty Items() to show that
    // opening the window started none.
    EXPECT_TRUE(f.Events().Done());
    EXPECT_TRUE(f.Events().Items().empty()); // shown without analysing

    f.btAnalyze->click();
    WaitDone(f);
    EXPECT_EQ(FromTDateTime(f.Events().LastDate()).date(), Today);
    EXPECT_EQ(f.Events().Items().size(), 1u);

    // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so the
    // signal is sent by hand. Index 2 is the custom date: it unlocks the date field and waits for
    // a date.
    f.cbDay->setCurrentIndex(2);
    emit f.cbDay->activated(2);
    EXPECT_TRUE(f.dpDate->isEnabled());
    EXPECT_TRUE(f.Events().Done()); // no analysis
    // Setting the date in code does not count as finished editing; the emitted editingFinished is
    // what starts the analysis of 1 June.
    f.dpDate->setDate(QDate(2027, 6, 1));
    emit f.dpDate->editingFinished();
    WaitDone(f);
    EXPECT_EQ(FromTDateTime(f.Events().LastDate()).date(), QDate(2027, 6, 1));
    EXPECT_TRUE(f.dpDate->isEnabled());

    // Index 1 is tomorrow. Unlike the custom choice it starts the analysis at once, without the
    // button, and locks the date field again.
    f.cbDay->setCurrentIndex(1);
    emit f.cbDay->activated(1);
    EXPECT_EQ(f.dpDate->date(), Today.addDays(1));
    WaitDone(f);
    EXPECT_EQ(FromTDateTime(f.Events().LastDate()).date(), Today.addDays(1));
    EXPECT_FALSE(f.dpDate->isEnabled());
}

TEST_F(EventOverviewWindowTest, ControlsWhileAnalysingAndStop)
{
    // Sixty repeating events, from 0:00 to 0:59, give the analysis enough work to be still running
    // during the checks that follow the click.
    for (int i = 0; i < 60; ++i) {
        TSchedule *e = Add(QString::number(i), 0, i);
        e->bRepeat = true;
        e->nRepeatPer = 2;
    }
    TEventOverviewFrm f;
    f.show();
    f.btAnalyze->click();
    EXPECT_FALSE(f.Events().Done());
    EXPECT_FALSE(f.cbDay->isEnabled());
    EXPECT_FALSE(f.btAnalyze->isEnabled());
    EXPECT_FALSE(f.dpDate->isEnabled());
    EXPECT_FALSE(f.btStop->isHidden());
    EXPECT_FALSE(f.ProgressBar1->isHidden());
    // Stopping waits for the first progress, because the test then expects a partial result: some
    // items, yet a progress below its maximum.
    ASSERT_TRUE(vctest::waitUntil([&] { return f.Events().ProgressCur() > 0; }, 60000));
    f.btStop->click();
    WaitDone(f);
    EXPECT_LT(f.Events().ProgressCur(), f.Events().ProgressMax());
    EXPECT_FALSE(f.Events().Items().empty());
    EXPECT_TRUE(f.btStop->isHidden());
    EXPECT_TRUE(f.ProgressBar1->isHidden());
    EXPECT_TRUE(f.cbDay->isEnabled());
    EXPECT_TRUE(f.btAnalyze->isEnabled());

    // Closing while analysing stops it and only hides the window.
    f.btAnalyze->click();
    EXPECT_FALSE(f.Events().Done());
    f.Button1->click();
    EXPECT_FALSE(f.isVisible());
    // The window is hidden but the object still lives on the stack, so its analysis can be polled
    // until the stop has taken effect.
    WaitDone(f);
    EXPECT_LT(f.Events().ProgressCur(), f.Events().ProgressMax());
}

TEST_F(EventOverviewWindowTest, HoverClickAndDoubleClick)
{
    Add("Morning", 6, 0);
    TSchedule *noon = Add("Noon", 12, 0);
    // Two commands on two lines; the hover label is expected to join them with " / ".
    noon->FileName = "setvol 2\r\nsetvol 3";
    // The Id is copied now because the event itself is deleted further down.
    const QString noonId = noon->Id;
    TEventOverviewFrm f;
    f.resize(1000, 300);
    f.show();
    f.btAnalyze->click();
    WaitDone(f);
    // Lets waiting layout and paint events run before positions are taken from the chart.
    QApplication::processEvents();
    const QPointF at = BarOf(f, "Noon");
    ASSERT_FALSE(at.isNull());

    Mouse(f.PaintBox1, QEvent::MouseMove, at);
    const QLocale loc;
    // The expected time is formatted with the default locale, so the check holds on a machine with
    // a 12-hour clock as well.
    EXPECT_EQ(f.lbEvent->text(), loc.toString(QTime(12, 0), LongTimeFormat(loc)) + " Noon (setvol 2 / setvol 3)");
    EXPECT_GE(f.Events().HoverItem(), 0);
    // Same x as the bar but on the last pixel row, so the change comes from leaving the bars
    // vertically.
    Mouse(f.PaintBox1, QEvent::MouseMove, QPointF(at.x(), f.PaintBox1->height() - 1));
    EXPECT_EQ(f.lbEvent->text(), QString()); // the time axis
    EXPECT_EQ(f.Events().HoverItem(), -1);

    // No list behind the window: a click selects nothing, a double click edits nothing.
    Mouse(f.PaintBox1, QEvent::MouseButtonRelease, at);
    EXPECT_TRUE(f.LastClickEvent().IsNull());

    QStringList selected, edited;
    bool found = true;
    // The hook reads found by reference; flipping the variable later makes the same hook report a
    // missing event.
    EventOverviewHooks().SelectEventInFrame = [&](const QString &AId) {
        selected << AId;
        return found;
    };
    EventOverviewHooks().EditEventById = [&](const QString &AId) { edited << AId; };
    // Qt delivers a double click as press, release, double click, release. The whole sequence must
    // give two selections and one edit, not an edit for the closing release.
    Mouse(f.PaintBox1, QEvent::MouseButtonPress, at);
    Mouse(f.PaintBox1, QEvent::MouseButtonRelease, at);
    Mouse(f.PaintBox1, QEvent::MouseButtonDblClick, at);
    Mouse(f.PaintBox1, QEvent::MouseButtonRelease, at);
    EXPECT_EQ(selected, QStringList({noonId, noonId}));
    EXPECT_EQ(edited, QStringList({noonId}));

    // The list does not find it: nothing is edited.
    found = false;
    Mouse(f.PaintBox1, QEvent::MouseButtonRelease, at);
    Mouse(f.PaintBox1, QEvent::MouseButtonDblClick, at);
    EXPECT_EQ(edited.size(), 1);

    // The event deleted: its bar selects nothing and the result turns stale.
    found = true;
    // The index is looked up while the event still exists; noon is not used after this line.
    DeleteEvent(ScheduleList().IndexOf(noon), true);
    selected.clear();
    Mouse(f.PaintBox1, QEvent::MouseButtonRelease, at);
    Mouse(f.PaintBox1, QEvent::MouseButtonDblClick, at);
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_EQ(edited.size(), 1);
    EXPECT_TRUE(f.Events().NeedProcess());
    // Grabbing paints the chart again: the pixel that lay on the bar is now white, so the stale
    // result is no longer drawn there.
    const QImage img = f.PaintBox1->grab().toImage();
    EXPECT_EQ(img.pixelColor(int(at.x()), int(at.y())), QColor(Qt::white));
}

TEST_F(EventOverviewWindowTest, FilterDialogRoundTrip)
{
    // "News[#Red]" and "news" differ by tag and case yet fold into one entry of the dialog.
    // Together with "Sport" that makes two entries, and the event without a group adds none.
    Add("One", 6, 0, "News[#Red]");
    Add("Two", 7, 0, "news");
    Add("Three", 8, 0, "Sport");
    Add("Four", 9, 0);
    TProfileStd *p = Profile();
    p->EOFilterGroupsType = 1;
    // Stored in capitals on purpose: the entry "Sport" must come up checked regardless of case.
    p->EOFilterGroups = "SPORT";
    p->EOIsFilterName = true;
    p->EOFilterName = "o";
    {
        // Each dialog lives in its own block, so the next one is built anew from what the profile
        // holds by then.
        TEventFilterFrm f;
        EXPECT_EQ(f.windowTitle(), "Filters");
        ASSERT_EQ(f.ListView1->count(), 2);
        EXPECT_EQ(f.ListView1->item(0)->text(), "News");
        EXPECT_EQ(f.ListView1->item(1)->text(), "Sport");
        EXPECT_EQ(f.ListView1->item(0)->checkState(), Qt::Unchecked);
        EXPECT_EQ(f.ListView1->item(1)->checkState(), Qt::Checked);
        EXPECT_TRUE(f.rbSelect->isChecked());
        EXPECT_TRUE(f.chFilterName->isChecked());
        EXPECT_EQ(f.edFilterName->text(), "o");
        // Cancel stores nothing.
        f.ListView1->item(0)->setCheckState(Qt::Checked);
        f.chFilterName->setChecked(false);
        f.Button2->click();
        EXPECT_EQ(p->EOFilterGroups, "SPORT");
        EXPECT_TRUE(p->EOIsFilterName);
    }
    {
        TEventFilterFrm f;
        f.ListView1->item(0)->setCheckState(Qt::Checked);
        f.ListView1->item(1)->setCheckState(Qt::Checked);
        f.chFilterName->setChecked(false);
        f.chFilterAction->setChecked(true);
        f.edFilterAction->setText("SETVOL");
        f.Button1->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    EXPECT_EQ(p->EOFilterGroupsType, 1);
    // The chosen groups are stored in list order, joined by a tab and without the colour tag.
    EXPECT_EQ(p->EOFilterGroups, "News\tSport");
    EXPECT_FALSE(p->EOIsFilterName);
    EXPECT_TRUE(p->EOIsFilterAction);
    EXPECT_EQ(p->EOFilterAction, "SETVOL");

    // The tagged group chosen keeps its events in the next analysis.
    auto names = [] {
        // A new window per call analyses with the filters now in the profile. The names are
        // sorted, so the comparison does not depend on the order of the items.
        TEventOverviewFrm w;
        w.show();
        w.btAnalyze->click();
        WaitDone(w);
        QStringList r;
        for (const auto &it : w.Events().Items())
            r << w.Events().CopyOf(it).TaskName;
        r.sort();
        return r;
    };
    // "SETVOL" matches the "setvol ..." action of all four events, so the group choice decides:
    // "Four" has no group and drops out.
    EXPECT_EQ(names(), QStringList({"One", "Three", "Two"}));

    // No group checked under "Select": no event.
    {
        TEventFilterFrm f;
        f.ListView1->item(0)->setCheckState(Qt::Unchecked);
        f.ListView1->item(1)->setCheckState(Qt::Unchecked);
        f.Button1->click();
    }
    EXPECT_EQ(p->EOFilterGroups, QString());
    EXPECT_EQ(names(), QStringList());
    {
        TEventFilterFrm f;
        f.rbAll->setChecked(true);
        f.Button1->click();
    }
    EXPECT_EQ(p->EOFilterGroupsType, 0);
    // "Four" returns because groups no longer count, and the action filter text fits it too.
    EXPECT_EQ(names(), QStringList({"Four", "One", "Three", "Two"}));
}

// One window: a second opening shows the same window with the result it kept.
TEST_F(EventOverviewWindowTest, OneWindowKeepsItsResult)
{
    Add("A", 9, 0);
    // The owner is passed to both calls, so the second one differs from the first just in finding
    // a window that was closed before.
    QWidget owner;
    TEventOverviewFrm *f = ShowEventOverview(&owner);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->isModal());
    f->btAnalyze->click();
    WaitDone(*f);
    f->close();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(ShowEventOverview(&owner), f);
    EXPECT_TRUE(f->isVisible());
    // Still one item although nothing was analysed after reopening.
    EXPECT_EQ(f->Events().Items().size(), 1u);
}

// The chart: bars in the palette colour of the event's place in the list, outlined in
// black, nothing blended (no antialiasing), hour labels on the axis; white while analysing.
TEST_F(EventOverviewWindowTest, PaintsBarsWithoutBlending)
{
    Add("1", 1, 0);
    Add("2", 12, 0);
    TEventOverview o;
    // 1000 pixels for 1440 minutes: bar edges fall between pixels.
    QImage img(1000, 200, QImage::Format_RGB32);
    {
        // DoProcessDay returns before the work is finished, so the paint right after it catches
        // the white chart of a running analysis.
        ASSERT_TRUE(o.DoProcessDay(ToTDateTime(Today)));
        QPainter p(&img);
        o.PaintTo(p, img.rect());
        p.end();
        EXPECT_EQ(img.pixel(502, 100), qRgb(255, 255, 255));
        ASSERT_TRUE(vctest::waitUntil([&] { return o.Done(); }, 60000));
    }
    // The image is painted again with a new painter, which is possible because the first one was
    // ended.
    QPainter p(&img);
    o.PaintTo(p, img.rect());
    p.end();
    const QColor second = TColorToQColor(TEventOverview::PaletteColor(1));
    EXPECT_EQ(second, QColor(0x12, 0x39, 0xDC));
    // 12:00 is minute 720 of 1440, thus x = 500 on 1000 pixels. Pixel 500 holds the black outline
    // and 502 lies inside the bar. For 1:00, 60 / 1440 * 1000 = 41.67, so 43 is inside.
    EXPECT_EQ(img.pixelColor(502, 100), second);
    EXPECT_EQ(img.pixelColor(43, 100), TColorToQColor(TEventOverview::PaletteColor(0)));
    EXPECT_EQ(img.pixelColor(500, 100), QColor(Qt::black)); // the outline
    // Blending would create shades between these four colours, so any other value near a bar
    // counts as an error.
    const std::set<QRgb> allowed = {qRgb(255, 255, 255), qRgb(0, 0, 0), second.rgb(),
                                    TColorToQColor(TEventOverview::PaletteColor(0)).rgb()};
    int others = 0;
    // Checks 30 columns around each of the two bars, wide enough to include both side edges.
    for (int x = 30; x < 60; ++x)
        for (int y = 0; y < 150; ++y)
            others += !allowed.count(img.pixel(x, y));
    for (int x = 490; x < 520; ++x)
        for (int y = 0; y < 150; ++y)
            others += !allowed.count(img.pixel(x, y));
    EXPECT_EQ(others, 0);
    // Hour ticks below the chart.
    const int axisTop = img.height() - (QFontMetrics(QFont()).height() + ScaleByDPI(5));
    EXPECT_EQ(img.pixelColor(250, axisTop + 1), QColor(Qt::black));
}

// A click on the day of the custom date and two digits typed set the day.
TEST_F(EventOverviewWindowTest, TheDatePickerTakesTypedDigits)
{
    TEventOverviewFrm f;
    f.show();
    f.cbDay->setCurrentIndex(2);
    emit f.cbDay->activated(2);
    ASSERT_TRUE(f.dpDate->isEnabled());
    // A fixed format puts the day first whatever the locale, and starting from 1 May shows that
    // typing 15 changes the day alone.
    f.dpDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    f.dpDate->setDate(QDate(2027, 5, 1));
    editortest::ClickPartAndType(f.dpDate, QString(), QStringLiteral("15"));
    EXPECT_EQ(f.dpDate->date(), QDate(2027, 5, 15)) << f.dpDate->text().toStdString();
    f.close();
}
