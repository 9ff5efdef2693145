/*
 * Runs the scheduler frame over the real global event list, with the clock, command execution,
 * dialogs and file choice replaced by hooks. A test fills the list, calls UpdateSchedulerFrames to
 * rebuild the rows, selects rows and calls the frame's command. Where that opens the event editor,
 * the ExecDialog hook hands the real form to the test's Editor function, which plays the user.
 * Results are then read from three places: the list itself, the rows of the model, and the
 * recorded commands and message boxes.
 */
#include "controls/suvirtualtree.h"
#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/inifile.h"
#include "core/interfacestrings.h"
#include "core/settingscollections.h"
#include "core/settingsstore.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "playback/commands.h"
#include "player/playout/vc_uac.h"
#include "player/scheduler/ui/fr_scheduler.h"
#include "player/scheduler/ui/frm_event.h"
#include "player/scheduler/ui/tests/editor_testutil.h"
#include "player/scheduler/vc_scheduler.h"
#include "player/scheduler/vc_schedulelist.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimeEdit>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace vc;
using editortest::AnsweredBoxes;

namespace {

// Returns the fraction of a day: 10:30:05 is 37805 seconds, and 37805 / 86400 is about 0.4376.
TDateTime TimeOfDay(int h, int m, int s = 0) { return (h * 3600 + m * 60 + s) / 86400.0; }

// A frame over the real event list, with the real editor run by the test instead of the
// user (the dialog is shown, changed through its controls and closed with its own buttons).
class SchedulerFrameTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!PlayerIni()) {
            // The folder is static because the settings module started here stays in use by later
            // tests; it is removed when the program ends.
            static QTemporaryDir prog;
            StartSettingsModule(prog.filePath(QStringLiteral("player")), {});
        }
    }
    void SetUp() override
    {
        // One base folder for the run and a numbered subfolder per test (t1, t2, ...), so presets
        // and event files written by one test are not found by another.
        static QTemporaryDir base(QDir::tempPath() + QStringLiteral("/vc-schedfr-XXXXXX"));
        static int n = 0;
        const QString dir = base.filePath(QStringLiteral("t%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(dir));
        SetupDataFolder(dir + QLatin1Char('/'), {});
        Prof.AllowScheduleSort = true;
        // The expected cell texts contain times such as 17:30:15, which need the 24-hour form.
        Prof.ForceClock24h = true;
        SetProfile(&Prof);
        ClearAllEvents(false);
        // The clocks read Ms at each call, so a test moves time just by changing Ms. Both clocks
        // share one function and cannot drift apart.
        SchedulerClock().Station = [this] { return QDateTime::fromMSecsSinceEpoch(Ms, Qt::UTC); };
        SchedulerClock().System = SchedulerClock().Station;
        // Wednesday, 12 May 2027, 10:00:00 UTC; the weekday and start time tests rely on it.
        Ms = QDateTime(QDate(2027, 5, 12), QTime(10, 0, 0), Qt::UTC).toMSecsSinceEpoch();
        // Commands are recorded instead of carried out; the answer holds the kind of the command,
        // so the scheduler can go on as after a real run.
        SchedulerHost().ExecCmd = [this](const QString &c, int32_t) {
            Runs << c;
            TScheduleCmdRes r;
            r.Code = GetCommandKind(c);
            return r;
        };
        // Counts the dialogs and, without an Editor, answers as if cancelled. The cast assumes an
        // event editor, so a test that opens another dialog through this hook must install its
        // own.
        SchedulerFrameHost().ExecDialog = [this](QDialog &D) {
            ++Dialogs;
            if (!Editor)
                return int(QDialog::Rejected);
            auto &f = static_cast<TEventFrm &>(D);
            f.show();
            const int r = Editor(f);
            f.hide();
            return r;
        };
        // Created last, when profile, clocks and hooks are already in place for it.
        Fr = std::make_unique<TSchedulerFr>();
        Fr->resize(800, 400);
    }
    void TearDown() override
    {
        // The frame goes first, while the list and the profile it works with still exist. The
        // hooks and clocks capture this fixture, so they are reset before it is destroyed, as is
        // the pointer to Prof.
        Fr.reset();
        ClearAllEvents(false);
        SchedulerFrameHost() = TSchedulerFrameHost();
        SchedulerHost() = TSchedulerHost();
        SchedulerClock().Station = nullptr;
        SchedulerClock().System = nullptr;
        SchedulerState().SetSchedulerOn(TSchedulerOnState::cbUnchecked);
        SetProfile(nullptr);
    }
    TSchedule *Add(const QString &AAction, const QString &AName = QString(), const QString &AGroup = QString())
    {
        auto e = std::make_unique<TSchedule>();
        e->FileName = AAction;
        e->TaskName = AName;
        e->GroupName = AGroup;
        return ScheduleList().Add(std::move(e));
    }
    QAbstractItemModel *M() const { return Fr->Model(); }
    QString Text(int ARow, int ACol, const QModelIndex &AParent = {}) const
    {
        return M()->data(M()->index(ARow, ACol, AParent), Qt::DisplayRole).toString();
    }
    // Null for a group row, since such a node carries no event; TopRows uses that to tell the two
    // kinds apart.
    TSchedule *EventAt(int ARow, const QModelIndex &AParent = {}) const
    {
        const TSchedulerNode *n = Fr->Model()->Node(M()->index(ARow, 0, AParent));
        return n ? n->Event : nullptr;
    }
    // The top-level rows: event names, or "[group]".
    QStringList TopRows() const
    {
        QStringList l;
        for (int i = 0; i < M()->rowCount(); ++i)
            l << (EventAt(i) ? EventAt(i)->TaskName : QStringLiteral("[%1]").arg(Fr->GroupRowName(i)));
        return l;
    }
    // Replaces the selection. The indexes are taken from the model as it is now, so a test asks
    // for Row() again after the rows have changed.
    void Select(const QList<QModelIndex> &ARows)
    {
        Fr->EventList->selectionModel()->clearSelection();
        for (const QModelIndex &i : ARows)
            Fr->EventList->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QModelIndex Row(int ARow, const QModelIndex &AParent = {}) const { return M()->index(ARow, 0, AParent); }
    // Names in the order of the stored list, independent of the filter, grouping and sorting that
    // TopRows reflects.
    QStringList ListNames() const
    {
        QStringList l;
        for (int i = 0; i < ScheduleList().Count(); ++i)
            l << ScheduleList()[i]->TaskName;
        return l;
    }

    // Installed as the global profile by address, so it must stay alive until TearDown has cleared
    // that pointer.
    TProfileStd Prof;
    // Current time in milliseconds since 1970, UTC.
    int64_t Ms = 0;
    // Command texts in the order in which they were started.
    QStringList Runs;
    int Dialogs = 0;
    // Acts on the open editor and returns its dialog result; the frame treats that value as the
    // user's answer.
    std::function<int(TEventFrm &)> Editor;
    std::unique_ptr<TSchedulerFr> Fr;
    // Answers message boxes with its Answer value and keeps their texts, so no test waits for a
    // click.
    AnsweredBoxes Boxes;
};

// ---- texts, images, colours -------------------------------------------------------------------

struct TextCase
{
    const char *Name;
    // Changes a fresh default event into the case under test.
    std::function<void(TSchedule &)> Set;
    int Column;
    std::function<QString()> Expected;
};

TEST_F(SchedulerFrameTest, CellTexts)
{
    const QDate d(2027, 3, 4);
    // Whole days; adding 0.5 gives noon and 0.75 gives 18:00 of the same day.
    const TDateTime day = ToTDateTime(d);
    TScheduleTimeArray times(2);
    times[0].Time = TimeOfDay(8, 0);
    times[1].Time = TimeOfDay(17, 30, 15);
    // Built with the same locale and pattern as the cell, so the order of day and month may differ
    // between machines; the last check makes sure the pattern contains "**".
    const QString yearly = QLocale().toString(d, GetEveryYearDateFormat());
    // The hour grid is a string of 24 digits, one per hour: ones at positions 0 and 12 read as "H
    // (0,12)". Cells with nothing to show hold a single blank, not an empty text. Several cases
    // set a value without its switch, such as an expiry time without the delete action, and must
    // stay blank.
    const TextCase cases[] = {
        {"hour grid", [](TSchedule &e) { e.TimeType = 1; e.Hours = "100000000000100000000000"; e.Minutes = "0,30"; e.Seconds = "0"; },
         2, [] { return QStringLiteral("H (0,12) M (0,30) S (0)"); }},
        {"hour grid without hours", [](TSchedule &e) { e.TimeType = 1; e.Hours = QString(24, '0'); e.Minutes = "5"; e.Seconds = "0"; },
         2, [] { return QStringLiteral("H () M (5) S (0)"); }},
        {"custom times", [&](TSchedule &e) { e.TimeType = 2; e.AdditionalTime = FormatAdditionalTimes(times); },
         2, [] { return QStringLiteral("(2) 08:00:00 17:30:15"); }},
        {"plain time", [](TSchedule &e) { e.Time = TimeOfDay(10, 30, 5); }, 2, [] { return QStringLiteral("10:30:05"); }},
        {"yearly date", [&](TSchedule &e) { e.UseDate = true; e.EveryYear = true; e.Time = day + 0.5; }, 1,
         [&] { return yearly; }},
        {"no date", [](TSchedule &) {}, 1, [] { return QStringLiteral(" "); }},
        {"DTMF-only time", [](TSchedule &e) { e.DTMFOn = e.DTMFOnly = true; e.DTMFString = "12#"; }, 2,
         [] { return QStringLiteral("12#"); }},
        {"DTMF-only run in", [](TSchedule &e) { e.DTMFOn = e.DTMFOnly = true; e.TimeToStart = "00:00:05"; }, 0,
         [] { return QStringLiteral("00:00:05*"); }},
        {"empty run in", [](TSchedule &e) { e.DTMFOn = e.DTMFOnly = true; }, 0, [] { return QStringLiteral(" "); }},
        {"several actions", [](TSchedule &e) { e.FileName = "a\r\nb"; }, 5, [] { return QStringLiteral("multiple: a | b"); }},
        {"file action", [](TSchedule &e) { e.FileName = "/music/x.mp3"; }, 5, [] { return QStringLiteral("x.mp3 (/music/x.mp3)"); }},
        {"expiry with date", [&](TSchedule &e) { e.DelTaskAction = 1; e.DelTaskUseDate = true; e.DelTaskTime = day + 0.75; },
         11, [&] { return QLocale().toString(d, QLocale::ShortFormat) + QStringLiteral(" 18:00:00"); }},
        {"no expiry", [&](TSchedule &e) { e.DelTaskTime = day + 0.75; }, 11, [] { return QStringLiteral(" "); }},
        {"overlay level", [](TSchedule &e) { e.Above = true; e.MuteLev = 35; }, 9, [] { return QStringLiteral("35"); }},
        {"level without overlay", [](TSchedule &e) { e.MuteLev = 35; }, 9, [] { return QStringLiteral(" "); }},
        {"manual start", [](TSchedule &e) { e.ManualStart = TimeOfDay(9, 1, 2); }, 10, [] { return QStringLiteral("09:01:02"); }},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSchedule e;
        c.Set(e);
        EXPECT_EQ(SchedulerCellText(e, c.Column), c.Expected());
    }
    EXPECT_TRUE(yearly.contains(QStringLiteral("**")));
}

TEST_F(SchedulerFrameTest, ImagesByAction)
{
    // Image numbers for kinds of action. Repeating moves several actions from 5 to 6 and a command
    // from 2 to 3. A playlist file gives 8 but a playlist from the web 11, and for the same audio
    // file the event name alone can decide the image.
    struct Case
    {
        const char *Action;
        bool Repeat;
        const char *Name;
        int Image;
    } cases[] = {
        {"a\r\nb", false, "", 5}, {"a\r\nb", true, "", 6},       {"setvol 5", false, "", 2},
        {"setvol 5", true, "", 3}, {"/x/list.m3u8", false, "", 8}, {"http://h/list.m3u", false, "", 11},
        {"/a.mp3", true, "", 12},  {"/a.mp3", false, "[Spotwright]", 13},
    };
    for (const Case &c : cases) {
        TSchedule e;
        e.FileName = QString::fromUtf8(c.Action);
        e.bRepeat = c.Repeat;
        e.TaskName = QString::fromUtf8(c.Name);
        EXPECT_EQ(EventImageIndex(e), c.Image) << c.Action;
    }
}

TEST_F(SchedulerFrameTest, RowAndTextColours)
{
    // The event is not in the list; the colour functions work from the object they are given and
    // the state of the switch.
    TSchedule e;
    e.BackColor = RGBToColor(200, 10, 10);
    const QColor base = Fr->EventList->palette().color(QPalette::Base);
    Fr->cbSchedule->setChecked(true);
    EXPECT_EQ(Fr->RowColor(e, false), QColor(200, 10, 10));
    // While flashing, the two colours trade places by the second argument: false paints the row in
    // the flash colour, true keeps the event's own background and flashes the text.
    e.Flashing = true;
    SchedulerFrameHost().FlashColor = [] { return QColor(Qt::red); };
    EXPECT_EQ(Fr->RowColor(e, false), QColor(Qt::red));
    EXPECT_EQ(Fr->RowColor(e, true), QColor(200, 10, 10));
    EXPECT_EQ(Fr->TextColor(e, true), QColor(Qt::red));
    // Flashing is still set here, so this also shows that a disabled event wins over it: plain
    // base colour and grey text.
    e.EnabledEvent = false;
    EXPECT_EQ(Fr->RowColor(e, false), base);
    EXPECT_EQ(Fr->TextColor(e, false), QColor(128, 128, 128));
    Fr->cbSchedule->setChecked(false);
    // Enabled again, so the grey text now comes from the scheduler being off, not from the event.
    // The row colour is invalid, meaning none is set.
    e.EnabledEvent = true;
    EXPECT_FALSE(Fr->RowColor(e, false).isValid());
    EXPECT_EQ(Fr->TextColor(e, false), QColor(128, 128, 128));
    // Suspended shows the rows as off too.
    Fr->cbSchedule->setCheckState(Qt::PartiallyChecked);
    EXPECT_FALSE(Fr->RowColor(e, false).isValid());
}

// ---- groups, filter, sort -----------------------------------------------------------------------

TEST_F(SchedulerFrameTest, GroupsShareNodesRegardlessOfCaseAndShowTheTagColour)
{
    // "News" and "news" share one node, which takes the spelling and the place of the first of
    // them; so the group stands before "two" although "three" comes later in the list.
    Add("/1.mp3", "one", "News");
    Add("/2.mp3", "two");
    Add("/3.mp3", "three", "news");
    Add("/4.mp3", "four", "Music[#Red]");
    UpdateSchedulerFrames(false);
    EXPECT_EQ(TopRows(), (QStringList{"[News]", "two", "[Music[#Red]]"}));
    EXPECT_EQ(M()->rowCount(Row(0)), 2);
    // The group caption sits in the tree column, not in column 0. It shows "Music" without the
    // tag, while GroupRowName keeps the full "Music[#Red]".
    const QModelIndex music = M()->index(2, Fr->EventList->treePosition(), {});
    EXPECT_EQ(M()->data(music, Qt::DisplayRole).toString(), "Music");
    EXPECT_TRUE(M()->data(music, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(M()->data(music, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // Without groups every event is a top-level row.
    Fr->SetShowGroups(false);
    UpdateSchedulerFrames(false);
    EXPECT_EQ(TopRows(), (QStringList{"one", "two", "three", "four"}));
}

TEST_F(SchedulerFrameTest, CollapsedGroupIsKeptAndDroppedWithItsLastEvent)
{
    Add("/1.mp3", "one", "News");
    Add("/2.mp3", "two", "Music");
    UpdateSchedulerFrames(false);
    Fr->EventList->collapse(Row(0));
    EXPECT_EQ(Fr->MinimizedGroups(), QStringList{"News"});
    // A rebuild creates the rows anew, so the collapsed state has to be restored from the
    // remembered names, and for "News" alone.
    UpdateSchedulerFrames(false);
    EXPECT_FALSE(Fr->EventList->isExpanded(Row(0)));
    EXPECT_TRUE(Fr->EventList->isExpanded(Row(1)));
    // Removes the one event of "News"; the name must leave the remembered list too, or it would
    // linger there for a group that is gone.
    DeleteEvent(0, true);
    UpdateSchedulerFrames(false);
    EXPECT_TRUE(Fr->MinimizedGroups().isEmpty());
}

TEST_F(SchedulerFrameTest, DisabledThroughThePopupStaysListedUntilTheNextRebuild)
{
    Fr->Init();
    Add("/a.mp3", "a");
    Add("/b.mp3", "b");
    Fr->SetFilterVisible(true);
    // With the filter active, both rows are listed because both events are enabled at this moment.
    Fr->chFilterEnabled->click();
    ASSERT_EQ(TopRows(), (QStringList{"a", "b"}));
    Select({Row(0)});
    Fr->EnableSelected(false);
    EXPECT_FALSE(ScheduleList()[0]->EnabledEvent);
    EXPECT_EQ(TopRows(), (QStringList{"a", "b"}));
    EXPECT_EQ(Fr->TextColor(*ScheduleList()[0], false), QColor(128, 128, 128));
    // This rebuild applies the filter again and now drops the disabled event.
    UpdateSchedulerFrames(false);
    EXPECT_EQ(TopRows(), (QStringList{"b"}));
}

TEST_F(SchedulerFrameTest, WeekdayFilter)
{
    // Without weekdays and without a date the event is tied to no day, so it passes the filter as
    // soon as one day is ticked.
    TSchedule *none = Add("/n.mp3", "none");
    none->UseDaysOfWeek = false;
    TSchedule *monday = Add("/m.mp3", "monday");
    // The digits start with Sunday, so the 1 at index 1 means Monday.
    monday->Days = {'0', '1', '0', '0', '0', '0', '0'};
    TSchedule *dated = Add("/d.mp3", "dated"); // a Wednesday
    dated->UseDaysOfWeek = false;
    dated->UseDate = true;
    // The date stands for its weekday: Wednesday, index 3 of the day boxes.
    dated->Time = ToTDateTime(QDate(2027, 5, 12));
    TSchedule *off = Add("/o.mp3", "off");
    off->EnabledEvent = false;
    // The option is ticked while the filter bar is hidden, so it must have no effect until the bar
    // is shown; then "off" disappears.
    Fr->chFilterEnabled->setChecked(true);
    UpdateSchedulerFrames(false);
    EXPECT_EQ(M()->rowCount(), 4) << "a hidden bar filters nothing";
    Fr->SetFilterVisible(true);
    EXPECT_EQ(TopRows(), (QStringList{"none", "monday", "dated"}));
    struct Case
    {
        // In the order of cb_day, Sunday first. With no day ticked nothing is listed, not even the
        // event without weekdays.
        std::array<bool, 7> Days;
        QStringList Rows;
    } cases[] = {
        {{false, false, false, false, false, false, false}, {}},
        {{false, true, false, false, false, false, false}, {"none", "monday"}},
        {{false, false, false, true, false, false, false}, {"none", "dated"}},
        {{false, false, true, false, false, false, false}, {"none"}},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < 7; ++i)
            Fr->cb_day[size_t(i)]->setChecked(c.Days[size_t(i)]);
        // Ticking the boxes in code sends no clicked signal, so the rebuild is asked for
        // explicitly.
        UpdateSchedulerFrames(false);
        EXPECT_EQ(TopRows(), c.Rows);
    }
    // "all" ticks every box; a day box then unticks "all".
    Fr->cb_all->click();
    Fr->cb_all->click();
    EXPECT_TRUE(Fr->cb_day[3]->isChecked());
    Fr->cb_day[3]->click();
    EXPECT_FALSE(Fr->cb_all->isChecked());
    EXPECT_EQ(SchedulerActiveFrame(), Fr.get());
}

TEST_F(SchedulerFrameTest, SortByRunInKeepsEnabledFirstAndGroupsLast)
{
    // Adds an event with a given time to start, in days. No tick runs in this test, so the values
    // stay as set.
    auto ev = [&](const char *AName, double ATts, bool AEnabled, const char *AGroup = "") {
        TSchedule *e = Add("/a.mp3", AName, AGroup);
        e->IntTimeToStart = ATts;
        e->EnabledEvent = AEnabled;
    };
    ev("late", 0.5, true);
    ev("grouped", 0.01, true, "G");
    ev("off", 0.2, false);
    ev("soon", 0.1, true);
    ev("Abc", 0.3, true, "Alpha");
    UpdateSchedulerFrames(false);
    Fr->HeaderClick(0);
    EXPECT_EQ(Fr->SortColumn(), 0);
    // Ascending: 0.1 before 0.5, then the disabled event although its 0.2 lies between them, then
    // the groups by name although "grouped" has the smallest time.
    EXPECT_EQ(TopRows(), (QStringList{"soon", "late", "off", "[Alpha]", "[G]"}));
    Fr->HeaderClick(0);
    EXPECT_EQ(Fr->SortDirection(), 1);
    // Reversing swaps the enabled events alone; the disabled one and the groups keep their places.
    // A third click switches sorting off, shown as column -1.
    EXPECT_EQ(TopRows(), (QStringList{"late", "soon", "off", "[Alpha]", "[G]"}));
    Fr->HeaderClick(0);
    EXPECT_EQ(Fr->SortColumn(), -1);
    // By name both ways.
    Fr->HeaderClick(6);
    // By name the disabled event is sorted among the others, unlike in the sort by time. Groups
    // still come last, in both directions.
    EXPECT_EQ(TopRows(), (QStringList{"late", "off", "soon", "[Alpha]", "[G]"}));
    Fr->HeaderClick(6);
    EXPECT_EQ(TopRows(), (QStringList{"soon", "off", "late", "[Alpha]", "[G]"}));
}

// The sort timer keeps a sort by time to start current as the times run down; other
// columns are left alone.
TEST_F(SchedulerFrameTest, SortTimerResortsOnlyTimeColumns)
{
    EXPECT_EQ(Fr->tmrScheduleListSort.interval(), 5000);
    TSchedule *a = Add("/a.mp3", "a");
    TSchedule *b = Add("/b.mp3", "b");
    a->IntTimeToStart = 0.1;
    b->IntTimeToStart = 0.2;
    UpdateSchedulerFrames(false);
    // Shortened from 5 seconds to 5 milliseconds, so the 60 milliseconds in waitTicks leave room
    // for several ticks.
    Fr->tmrScheduleListSort.setInterval(5);
    auto waitTicks = [] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    Fr->HeaderClick(6); // by name
    // Moves "a" behind "b" in time, from 0.1 to 0.3 against 0.2; a list sorted by name must not
    // react.
    a->IntTimeToStart = 0.3;
    waitTicks();
    EXPECT_EQ(TopRows(), (QStringList{"a", "b"}));
    // "Run in": ascending, descending, off, ascending again.
    for (int i = 0; i < 4; ++i)
        Fr->HeaderClick(0);
    ASSERT_EQ(Fr->SortColumn(), 0);
    ASSERT_EQ(Fr->SortDirection(), 0);
    ASSERT_EQ(TopRows(), (QStringList{"b", "a"}));
    // No rebuild is requested after this change, so the new order can come from the timer alone.
    a->IntTimeToStart = 0.05;
    waitTicks();
    EXPECT_EQ(TopRows(), (QStringList{"a", "b"}));
}

// ---- commands through the real editor -----------------------------------------------------------

TEST_F(SchedulerFrameTest, AddTakesTheDefaultEventAndIsNotStartedAtOnce)
{
    // The default event the editor's "Set default" writes.
    TSchedule def;
    // 23 is a value to recognise in the editor: it shows that the default event was read.
    def.MuteLev = 23;
    // The file name is stored in the default event as well but must not be taken over; the editor
    // has to open with an empty action.
    def.FileName = QStringLiteral("/never/taken.mp3");
    TIniFile ini;
    WriteEventToIni(ini, QStringLiteral("DefaultEvent"), def);
    // The data folder is new for this test, so the presets folder has to be made before the file
    // can be written.
    QDir().mkpath(UsrDir() + QStringLiteral("Presets"));
    WriteFileAtomically(TEventFrm::DefaultEventFileName(), ScheduleFileBytes(ini));

    // Start values the editor would not give, so an editor that never ran is noticed.
    int muteSeen = -1;
    QString fileSeen = QStringLiteral("unset");
    Editor = [&](TEventFrm &f) {
        muteSeen = f.tbgain->value();
        fileSeen = f._file->currentText();
        f._file->setEditText(QStringLiteral("setvol 7"));
        f.edTaskName->setText(QStringLiteral("new one"));
        // One second after the fixed clock, the moment at which a new event could start while it
        // is just being entered.
        f._time->setTime(QTime(10, 0, 1));
        f.Button1->click(); // OK
        return f.result();
    };
    SchedulerState().SetSchedulerOn(TSchedulerOnState::cbChecked);
    // The counterpart: same time, but put into the list directly. Its run proves that the ticks
    // below do start due events.
    TSchedule *control = Add("setvol 8", "control");
    control->Time = TimeOfDay(10, 0, 1);
    Fr->AddClick();
    ASSERT_EQ(ScheduleList().Count(), 2);
    TSchedule *e = ScheduleList()[1];
    EXPECT_EQ(e->TaskName, "new one");
    EXPECT_EQ(e->MuteLev, 23);
    EXPECT_TRUE(fileSeen.isEmpty());
    // A new event counts as already started and has no next start yet, which is what keeps it from
    // running at once.
    EXPECT_TRUE(e->StartFlag);
    EXPECT_EQ(e->IntTimeToStart, SchedulerNever);
    EXPECT_EQ(TopRows(), (QStringList{"control", "new one"}));
    // Both are due at 10:00:01: only the old one starts in the next seconds.
    for (int i = 0; i < 12; ++i, Ms += 240)
        SchedulerTick();
    EXPECT_TRUE(Runs.contains("setvol 8"));
    EXPECT_FALSE(Runs.contains("setvol 7"));
}

TEST_F(SchedulerFrameTest, EditDuplicateSaveAsNewCancelAndDeleteInEditor)
{
    // The pointer is kept to show that an edit changes this very object.
    TSchedule *a = Add("/a.mp3", "a");
    Add("/b.mp3", "b", "G");
    UpdateSchedulerFrames(false);
    // Edit changes the event in place.
    Select({Row(0)});
    Editor = [](TEventFrm &f) {
        f.edTaskName->setText(QStringLiteral("a2"));
        f.Button1->click();
        return f.result();
    };
    Fr->EditClick();
    EXPECT_EQ(a->TaskName, "a2");
    EXPECT_EQ(ScheduleList().Count(), 2);
    // Two rows or a group row: no editor.
    Dialogs = 0;
    // Row 1 is the group "G", so the first call has two rows selected and the second a row without
    // an event; neither may open the editor.
    Select({Row(0), Row(1)});
    Fr->EditClick();
    Select({Row(1)});
    Fr->EditClick();
    EXPECT_EQ(Dialogs, 0);
    EXPECT_FALSE(Fr->btsedit->isEnabled());
    // Duplicate: a copy appended, its run state reset.
    a->StartFlag = true;
    // Run state is set on the source, so the zero found in the copy shows a reset and not merely a
    // default.
    a->Cooldown = 5;
    Select({Row(0)});
    Editor = [](TEventFrm &f) {
        f.Button1->click();
        return f.result();
    };
    Fr->DuplicateClick();
    ASSERT_EQ(ScheduleList().Count(), 3);
    EXPECT_EQ(ScheduleList()[2]->TaskName, "a2");
    EXPECT_EQ(ScheduleList()[2]->Cooldown, 0);
    // The copy needs an Id of its own, since events are looked up by Id.
    EXPECT_NE(ScheduleList()[2]->Id, a->Id);
    // Save as new leaves the edited event as it was.
    Select({Row(0)});
    Editor = [](TEventFrm &f) {
        f.edTaskName->setText(QStringLiteral("copy"));
        f.SaveAsNewClicked();
        return f.result();
    };
    Fr->EditClick();
    // "a2" at the front is unchanged and the renamed version is appended as a new event.
    EXPECT_EQ(ListNames(), (QStringList{"a2", "b", "a2", "copy"}));
    // Cancelling a new event changes nothing.
    Editor = [](TEventFrm &f) {
        f.edTaskName->setText(QStringLiteral("cancelled"));
        f.reject();
        return f.result();
    };
    Fr->AddClick();
    EXPECT_EQ(ScheduleList().Count(), 4);
    // "Delete Event" in the editor of an existing event deletes it.
    Select({Row(0)});
    // Confirms the question that the editor asks before it deletes.
    Boxes.Answer = IDYES;
    Editor = [](TEventFrm &f) {
        f.DeleteEventClicked();
        return f.result();
    };
    Fr->EditClick();
    EXPECT_EQ(ListNames(), (QStringList{"b", "a2", "copy"}));
}

// The list changes while the editor is open (the run loop, the remote API, an import).
TEST_F(SchedulerFrameTest, EditorSurvivesChangesOfTheListWhileOpen)
{
    Add("/a.mp3", "a");
    Add("/b.mp3", "b");
    UpdateSchedulerFrames(false);
    // The edited event is deleted meanwhile: nothing is written anywhere, the user is told.
    Select({Row(0)});
    Editor = [](TEventFrm &f) {
        // Takes the edited event out of the list while its editor is open, as a background change
        // would; OK then has no event to write to.
        DeleteEvent(0, true);
        f.edTaskName->setText(QStringLiteral("edited"));
        f.Button1->click();
        return f.result();
    };
    Fr->EditClick();
    EXPECT_EQ(ListNames(), (QStringList{"b"}));
    EXPECT_EQ(Boxes.Texts.last(), "The event was deleted while it was being edited.");
    // An event inserted before it meanwhile: "Delete Event" still deletes the edited one.
    UpdateSchedulerFrames(false);
    Select({Row(0)});
    Editor = [this](TEventFrm &f) {
        auto e = std::make_unique<TSchedule>();
        e->TaskName = QStringLiteral("inserted");
        // Shifts the edited event from index 0 to 1. A delete by the index known at opening would
        // hit "inserted" instead.
        ScheduleList().Insert(0, std::move(e));
        Boxes.Answer = IDYES;
        f.DeleteEventClicked();
        return f.result();
    };
    Fr->EditClick();
    EXPECT_EQ(ListNames(), (QStringList{"inserted"}));
}

TEST_F(SchedulerFrameTest, DeleteWithNamePartAndRunNow)
{
    Add("setvol 3", "A name of twenty-five ch");
    Add("/b.mp3", "b", "G");
    Add("/c.mp3", "c");
    UpdateSchedulerFrames(false);
    // A global setting, so it is put back at the end of the test.
    PlayerIni()->DeleteEventShowName = true;
    Select({Row(0)});
    Boxes.Answer = IDNO;
    Fr->DeleteClick();
    ASSERT_FALSE(Boxes.Texts.isEmpty());
    // The name has 24 characters; the question shows the first 20 followed by "...".
    EXPECT_EQ(Boxes.Texts.last(), InterfaceString(31) + QStringLiteral(" (Event: A name of twenty-fiv...)"));
    EXPECT_EQ(ScheduleList().Count(), 3);
    // Run Now starts the first selected event.
    Fr->RunNowClick();
    // The refused delete has left the selection in place, so Run Now still has its event.
    EXPECT_EQ(Runs, QStringList{"setvol 3"});
    // Ctrl+U does the same; Delete removes the selected events, a group row alone is no event.
    QKeyEvent ctrlU(QEvent::KeyPress, Qt::Key_U, Qt::ControlModifier);
    QApplication::sendEvent(Fr->EventList, &ctrlU);
    EXPECT_EQ(Runs.size(), 2);
    Boxes.Answer = IDYES;
    // The two ungrouped events and the group row between them. The group row does not stand for
    // its members, so "b" survives.
    Select({Row(0), Row(2), Row(1)});
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(Fr->EventList, &del);
    EXPECT_EQ(ListNames(), (QStringList{"b"}));
    PlayerIni()->DeleteEventShowName = false;
}

TEST_F(SchedulerFrameTest, GroupCommandsActOnTheExactName)
{
    // The three events share one row, but a group command touches just those whose name equals the
    // row's name exactly, so "news" is left out.
    Add("/1.mp3", "one", "News");
    Add("/2.mp3", "two", "news");
    Add("/3.mp3", "three", "News");
    UpdateSchedulerFrames(false);
    ASSERT_EQ(Fr->GroupRowName(0), "News");
    Select({Row(0)});
    Fr->EnableGroup(false);
    EXPECT_FALSE(ScheduleList()[0]->EnabledEvent);
    EXPECT_TRUE(ScheduleList()[1]->EnabledEvent);
    EXPECT_FALSE(ScheduleList()[2]->EnabledEvent);
    Select({Row(0)});
    Fr->EnableGroup(true);
    EXPECT_TRUE(ScheduleList()[0]->EnabledEvent);
    // The prompt must open with the current group name; the value written back becomes the new
    // name.
    SchedulerFrameHost().InputQuery = [](const QString &, const QString &, QString &AValue) {
        EXPECT_EQ(AValue, "News");
        AValue = QStringLiteral("Talk");
        return true;
    };
    Select({Row(0)});
    Fr->RenameGroup();
    EXPECT_EQ(ScheduleList()[0]->GroupName, "Talk");
    EXPECT_EQ(ScheduleList()[1]->GroupName, "news");
    EXPECT_EQ(ScheduleList()[2]->GroupName, "Talk");
}

TEST_F(SchedulerFrameTest, FindWalksTheTreeAndStartsOverAfterTheLast)
{
    Add("/x.mp3", "Morning NEWS");
    Add("/y.mp3", "Weather", "News");
    Add("/z.mp3", "Sport");
    UpdateSchedulerFrames(false);
    // Gives "?" unless exactly one node is selected, so a search that leaves an old selection
    // behind fails.
    auto selectedText = [&] {
        const QList<TSchedulerNode *> s = Fr->SelectedNodes();
        if (s.size() != 1)
            return QStringLiteral("?");
        return s.first()->Event ? s.first()->Event->TaskName : QStringLiteral("[%1]").arg(s.first()->GroupName);
    };
    // In tree order the nodes are "Morning NEWS", the group "News", "Weather" and "Sport". The
    // search ignores case and also stops at group rows.
    Fr->FindEvent(QStringLiteral("news"), true);
    EXPECT_EQ(selectedText(), "Morning NEWS");
    Fr->FindEvent(QStringLiteral("news"), true);
    EXPECT_EQ(selectedText(), "[News]");
    EXPECT_TRUE(Boxes.Texts.isEmpty());
    Fr->FindEvent(QStringLiteral("news"), true);
    // Nothing matches after the group row: being inside "News" does not make "Weather" a hit. The
    // message appears once, and the next search begins at the top.
    EXPECT_EQ(Boxes.Texts, QStringList{"No more items found."});
    Fr->FindEvent(QStringLiteral("news"), true);
    EXPECT_EQ(selectedText(), "Morning NEWS");
    // Through the find box, upwards from the end.
    Fr->ResetFind();
    QDialog *box = Fr->FindDialog();
    // The input is found by its object name, the direction and the button by their captions, so a
    // changed caption would break this part.
    box->findChild<QLineEdit *>(QStringLiteral("edFind"))->setText(QStringLiteral("NEWS"));
    for (QRadioButton *r : box->findChildren<QRadioButton *>())
        if (r->text() == QLatin1String("Up"))
            r->setChecked(true);
    for (QPushButton *b : box->findChildren<QPushButton *>())
        if (b->text() == QLatin1String("Find Next"))
            b->click();
    // Going up from the end, "Sport" and "Weather" do not match, so the group row is the first
    // hit.
    EXPECT_EQ(selectedText(), "[News]");
}

TEST_F(SchedulerFrameTest, DropOnGroupAndOnFirstEvent)
{
    Add("/t.mp3", "target");
    for (int i = 1; i <= 5; ++i)
        Add("/e.mp3", QStringLiteral("e%1").arg(i));
    Add("/g.mp3", "member", "G");
    UpdateSchedulerFrames(false);
    ASSERT_EQ(TopRows(), (QStringList{"target", "e1", "e2", "e3", "e4", "e5", "[G]"}));
    Select({Row(1), Row(2), Row(3), Row(4), Row(5)});
    // Dropping on a group row changes the group name and nothing else: the order of the list stays
    // the same.
    Fr->DropSelectedOn(Row(6));
    // Lets queued work of the drop run before the list is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(ListNames(), (QStringList{"target", "e1", "e2", "e3", "e4", "e5", "member"}));
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(ScheduleList()[i]->GroupName, "G");
    // Dropped on the first event: out of the group, each moved to its place in turn.
    ASSERT_EQ(TopRows(), (QStringList{"target", "[G]"}));
    // The group index is the parent for the five child rows; "member" is the sixth child and is
    // not selected.
    const QModelIndex g = Row(1);
    Select({Row(0, g), Row(1, g), Row(2, g), Row(3, g), Row(4, g)});
    Fr->DropSelectedOn(Row(0));
    QCoreApplication::processEvents();
    // Each event goes in front of the whole list in turn: e1, then e2 before e1, and so on, which
    // leaves them in reverse order ahead of "target".
    EXPECT_EQ(ListNames(), (QStringList{"e5", "e4", "e3", "e2", "e1", "target", "member"}));
    EXPECT_EQ(TopRows(), (QStringList{"e5", "e4", "e3", "e2", "e1", "target", "[G]"}));
}

TEST_F(SchedulerFrameTest, SaveSelectedNumbersAroundAGroupRow)
{
    Add("/a.mp3", "a");
    Add("/g.mp3", "in group", "G");
    Add("/b.mp3", "b");
    UpdateSchedulerFrames(false);
    ASSERT_EQ(TopRows(), (QStringList{"a", "[G]", "b"}));
    const QString fn = UsrDir() + QStringLiteral("selected.sdl");
    // Answers just the save request, so a wrongly asked open dialog would get no name.
    SchedulerFrameHost().PickFile = [&](bool ASave, const QString &) { return ASave ? fn : QString(); };
    Select({Row(0), Row(1), Row(2)});
    Fr->SaveClick(true);
    const TIniFile ini(fn);
    EXPECT_EQ(ini.ReadString("event0", "TaskName", "?"), "a");
    // The group row uses up number 1 without writing a section, so the file jumps from event0 to
    // event2. "?" is the default for a missing key.
    EXPECT_EQ(ini.ReadString("event1", "TaskName", "?"), "?");
    EXPECT_EQ(ini.ReadString("event2", "TaskName", "?"), "b");
    // Loading it appended ("Import...") brings the two back.
    SchedulerFrameHost().PickFile = [&](bool, const QString &) { return fn; };
    // Loading must cope with the gap in the numbers: "b" from event2 has to arrive too.
    Fr->LoadClick(true);
    EXPECT_EQ(ListNames(), (QStringList{"a", "in group", "b", "a", "b"}));
}

TEST_F(SchedulerFrameTest, AnUnreadableEventFileIsShownToTheUser)
{
    const QString fn = UsrDir() + QStringLiteral("broken.sdl");
    QFile f(fn);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // After the UTF-8 byte order mark come the bytes FF and FE, which do not occur in valid UTF-8,
    // so the text cannot be decoded.
    f.write("\xEF\xBB\xBF[event0]\r\nTaskName=\xFF\xFE\r\n");
    // Closed before loading, so that the bytes have reached the disk.
    f.close();
    SchedulerFrameHost().PickFile = [&](bool, const QString &) { return fn; };
    Fr->LoadClick(false);
    ASSERT_FALSE(Boxes.Texts.isEmpty());
    EXPECT_TRUE(Boxes.Texts.first().startsWith("Unable to load scheduled events!"));
}

TEST_F(SchedulerFrameTest, CopyIdSelectByIdAndPostedAdd)
{
    TSchedule *a = Add("/a.mp3", "a");
    TSchedule *b = Add("/b.mp3", "b");
    UpdateSchedulerFrames(false);
    EXPECT_TRUE(Fr->DoSelectEvent(b->Id));
    Fr->CopyEventId();
    EXPECT_EQ(QApplication::clipboard()->text(), b->Id);
    EXPECT_FALSE(Fr->DoSelectEvent(QStringLiteral("NOSUCHID")));
    // The hand-over of another program: the action waits in the editor that "Add..." opens.
    PendingEventAction() = QStringLiteral("/handed/over.mp3");
    QString seen;
    Editor = [&](TEventFrm &f) {
        seen = f._file->currentText();
        f.Button1->click();
        return f.result();
    };
    // Returns before the editor opens; the event loop below runs the queued command.
    Fr->PostAdd();
    EXPECT_EQ(Dialogs, 0) << "queued, not run at once";
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, "/handed/over.mp3");
    EXPECT_EQ(ScheduleList().Count(), 3);
    // The action given beforehand shows up in the editor's field and, after OK, in the appended
    // event.
    EXPECT_EQ(ScheduleList()[2]->FileName, "/handed/over.mp3");
    (void)a;
}

TEST_F(SchedulerFrameTest, RefusedRightEndsSilentlyAfterTheMessage)
{
    // Users are global settings, so the stored text is kept and put back at the end.
    const QString oldSettings = SystemIni()->Settings;
    TUACUsers *users = UAC::Users();
    users->Clear();
    TUACUser *u = users->Add();
    u->Username = QStringLiteral("listener");
    u->Password = QStringLiteral("p");
    // Grants playback alone, so the scheduler commands below are refused.
    u->Permissions = UACPermBit(ucPlayback);
    ASSERT_TRUE(UAC::Login(QStringLiteral("listener"), QStringLiteral("p")));
    Add("/a.mp3", "a");
    UpdateSchedulerFrames(false);
    Select({Row(0)});
    Editor = [](TEventFrm &f) {
        f.Button1->click();
        return f.result();
    };
    Fr->AddClick();
    Fr->EditClick();
    Fr->DeleteClick();
    Fr->RunNowClick();
    Fr->EnableSelected(false);
    EXPECT_EQ(Dialogs, 0);
    EXPECT_EQ(ScheduleList().Count(), 1);
    EXPECT_TRUE(ScheduleList()[0]->EnabledEvent);
    EXPECT_TRUE(Runs.isEmpty());
    // Five commands give five messages, one each, and no dialog, run or change of the list.
    EXPECT_EQ(Boxes.Texts.size(), 5) << Boxes.Texts.join('|').toStdString();
    SystemIni()->Settings.clear();
    // Has to run between clearing the settings and restoring them: the users are read again from
    // the cleared text, not from the saved one.
    UAC::ReadUsers();
    SystemIni()->Settings = oldSettings;
}

// The switches every frame shows alike, pushed by the state and sent back by the boxes.
TEST_F(SchedulerFrameTest, SwitchesFollowTheStateInEveryFrame)
{
    // A second live frame shows whether a change of the shared state reaches frames other than the
    // one clicked.
    TSchedulerFr second;
    TSchedulerState &st = SchedulerState();
    st.SetSchedulerOn(TSchedulerOnState::cbGrayed);
    for (TSchedulerFr *f : {Fr.get(), &second}) {
        EXPECT_EQ(f->cbSchedule->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(f->cbSchedule->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        const QColor back = f->EventList->palette().color(QPalette::Base);
        // Suspended has a grey list background, light or dark depending on the theme in use, so
        // either value is accepted.
        EXPECT_TRUE(back == QColor(0xF4, 0xF4, 0xF4) || back == QColor(0x25, 0x25, 0x25));
    }
    second.cbSchedule->setCheckState(Qt::Checked);
    // setCheckState sends no clicked signal, so it is emitted by hand to act like the user's
    // click.
    second.cbSchedule->clicked();
    EXPECT_EQ(st.SchedulerOn(), TSchedulerOnState::cbChecked);
    EXPECT_EQ(Fr->cbSchedule->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    // Manual mode from a box clears the manual start times.
    TSchedule *e = Add("/a.mp3", "a");
    // A manual start time from before, at noon; switching manual mode on must set it to zero.
    e->ManualStart = 0.5;
    Fr->chManual->click();
    EXPECT_TRUE(st.Manual());
    EXPECT_TRUE(second.chManual->isChecked());
    EXPECT_EQ(e->ManualStart, 0);
    st.SetManual(false);
    // Without the right both boxes are disabled everywhere.
    st.SetAllowOnSwitch(true);
    EXPECT_TRUE(second.cbSchedule->isEnabled());
    st.SetUACAllowed(false);
    EXPECT_FALSE(second.cbSchedule->isEnabled());
    EXPECT_FALSE(second.chManual->isEnabled());
    // The rights and switches belong to the global state, and TearDown resets just the on/off
    // state, so the test restores these itself.
    st.SetUACAllowed(true);
    st.SetAllowOnSwitch(false);
    // The skip option reaches the profile and the other frame.
    Fr->mSkipNextRun->trigger();
    // One trigger in the first frame has to arrive in three places: the state, the second frame's
    // menu and the profile.
    EXPECT_TRUE(st.SkipNextRun());
    EXPECT_TRUE(second.mSkipNextRun->isChecked());
    EXPECT_TRUE(Prof.SkipNextRunChecked);
    st.SetSkipNextRun(false);
}

TEST_F(SchedulerFrameTest, ItemHeightReachesEveryFrameAndIsRemembered)
{
    Add("/a.mp3", "a");
    TSchedulerFr::SetItemHeight(31);
    // Created after the height was set, so it must take the remembered value, while the first
    // frame already existed and must be updated.
    TSchedulerFr later;
    later.resize(400, 300);
    later.show();
    Fr->show();
    // A negative height does not replace the remembered one: both frames still measure 31
    // afterwards.
    TSchedulerFr::SetItemHeight(-1);
    EXPECT_EQ(Fr->EventList->visualRect(Row(0)).height(), 31);
    EXPECT_EQ(later.EventList->visualRect(later.Model()->index(0, 0)).height(), 31);
}

TEST_F(SchedulerFrameTest, TabStateRoundTrip)
{
    Add("/1.mp3", "one", "News");
    UpdateSchedulerFrames(false);
    Fr->EventList->collapse(Row(0));
    Fr->SetFilterVisible(true);
    Fr->cb_day[2]->click();
    Fr->HeaderClick(6);
    // The second click on the same column turns the order to descending, direction 1.
    Fr->HeaderClick(6);
    TPlaylistTab tab;
    Fr->SaveTabState(tab);
    EXPECT_EQ(tab.ScheduleSortColumn, 6);
    EXPECT_EQ(tab.ScheduleSortDirection, 1);
    EXPECT_TRUE(tab.ScheduleShowFilters);
    const std::array<bool, 7> days = Fr->FilterDays();
    // Clicking box 2 unticked Tuesday; the other six days stay on.
    EXPECT_EQ(days, (std::array<bool, 7>{true, true, false, true, true, true, true}));
    EXPECT_EQ(tab.GetScheduleMinGroups(), QStringList{"News"});
    TSchedulerFr other;
    // The days are handed over apart from the tab, before the rest of the state is restored.
    other.SetFilterDays(days);
    other.RestoreTabState(tab);
    EXPECT_EQ(other.SortColumn(), 6);
    EXPECT_EQ(other.SortDirection(), 1);
    EXPECT_TRUE(other.FilterVisible());
    EXPECT_FALSE(other.FilterDay(2));
    // With one day off, "all" must not be ticked in the restored frame.
    EXPECT_FALSE(other.cb_all->isChecked());
    EXPECT_EQ(other.MinimizedGroups(), QStringList{"News"});
    // Restoring has to collapse the row itself, not just remember the group name.
    EXPECT_FALSE(other.EventList->isExpanded(other.Model()->index(0, 0)));
}

} // namespace
