#include "core/formatting.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "core/utils.h"
#include "playback/commands.h"
#include "playback/m3u.h"
#include "player/playout/tests/tagstorage_testutil.h"
#include "player/scheduler/vc_eventoverview.h"
#include "player/scheduler/vc_scheduler.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace vc;

namespace {

TDateTime Tod(int h, int m, int s = 0)
{
    return ToTDateTime(QDateTime(QDate(1899, 12, 30), QTime(h, m, s)));
}

// 8 kHz mono 8-bit silence of the given length.
bool WriteSilence(const QString &APath, int ASeconds)
{
    return vctest::writeWavFile(APath, QByteArray(ASeconds * 8000, char(0x80)), 1, 1, 8000, 8);
}

class EventOverviewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Storage.Start();
        InitSupportedExtensions();
    }
    static void TearDownTestSuite() { Storage.Stop(); }
    void SetUp() override
    {
        ClearAllEvents(false);
        SetFilter({});
    }
    void TearDown() override
    {
        SetFilter({});
        ClearAllEvents(false);
    }
    static void SetFilter(const TEventOverview::TFilter &F)
    {
        TProfileStd *p = Profile();
        p->EOIsFilterName = F.IsFilterName;
        p->EOFilterName = F.FilterName;
        p->EOIsFilterAction = F.IsFilterAction;
        p->EOFilterAction = F.FilterAction;
        p->EOFilterGroupsType = F.GroupsType;
        p->EOFilterGroups = F.Groups;
    }
    TSchedule *Add(const QString &AAction, int h, int m, int s = 0)
    {
        auto e = std::make_unique<TSchedule>();
        e->FileName = AAction;
        e->Time = Tod(h, m, s);
        return ScheduleList().Add(std::move(e));
    }
    // Analyses the day and waits for the end (a watchdog against hangs only).
    static void Analyse(TEventOverview &O, const QDate &ADay)
    {
        ASSERT_TRUE(O.DoProcessDay(ToTDateTime(ADay)));
        ASSERT_TRUE(vctest::waitUntil([&] { return O.Done(); }, 120000));
    }
    // Starts per action, as seconds of the day.
    static std::map<QString, std::vector<int>> Starts(const TEventOverview &O)
    {
        std::map<QString, std::vector<int>> r;
        for (const auto &it : O.Items())
            r[O.CopyOf(it).FileName].push_back(int(std::llround(EventFrac(it.Time) * 86400.0)));
        for (auto &[k, v] : r)
            std::sort(v.begin(), v.end());
        return r;
    }
    QTemporaryDir Dir;
    static playouttest::TTagStorage Storage;
};
playouttest::TTagStorage EventOverviewTest::Storage;

// A mixed set of rules; every action is a distinct command.
void AddMixedRules(const std::function<TSchedule *(const QString &, int, int, int)> &AAdd, const QDate &ADay)
{
    AAdd("setvol 1", 8, 0, 0);                              // single start
    TSchedule *grid = AAdd("setvol 2", 0, 0, 0);            // hour grid
    grid->TimeType = 1;
    grid->Hours = QStringLiteral("000000110000000000100000");
    grid->Minutes = QStringLiteral("0,30");
    grid->Seconds = QStringLiteral("15");
    TSchedule *custom = AAdd("setvol 3", 0, 0, 0);          // custom times, one on other days
    custom->TimeType = 2;
    custom->AdditionalTime = QStringLiteral("1899-12-30 10:15:00;0;1111111|1899-12-30 22:45:30;1;0000000");
    TSchedule *rep = AAdd("setvol 4", 11, 0, 0);            // limited repeat
    rep->bRepeat = true;
    rep->nRepeatPer = 7;
    rep->RepeatLimit = true;
    rep->nRepeat = 5;
    TSchedule *rep2 = AAdd("setvol 5", 0, 10, 0);           // repeat filling the day
    rep2->bRepeat = true;
    rep2->nRepeatPer = 90;
    TSchedule *late = AAdd("setvol 6", 23, 30, 0);          // a series begun the day before
    late->bRepeat = true;
    late->nRepeatPer = 60;
    late->RepeatLimit = true;
    late->nRepeat = 3;
    TSchedule *other = AAdd("setvol 7", 9, 0, 0);           // not on this weekday
    other->Days = {'0', '0', '0', '0', '0', '0', '0'};
    other->Days[size_t((ADay.dayOfWeek() + 1) % 7)] = '1';
    TSchedule *dated = AAdd("setvol 8", 13, 20, 5);         // on this date only
    dated->UseDate = true;
    dated->Time = ToTDateTime(QDateTime(ADay, QTime(13, 20, 5)));
    TSchedule *ends = AAdd("setvol 9", 0, 5, 0);            // repeats until noon
    ends->bRepeat = true;
    ends->nRepeatPer = 45;
    ends->DelTaskAction = 3;
    ends->DelTaskTime = Tod(12, 0, 0);
    AAdd("setvol 10", 23, 59, 58);                          // at the end of the day
    TSchedule *off = AAdd("setvol 11", 14, 0, 0);
    off->EnabledEvent = false;
}

} // namespace

// The independent reference: the real run loop ticked through the same day on the
// settable clock starts each event at the moments the overview finds.
TEST_F(EventOverviewTest, StartsEqualThoseOfTheRunLoop)
{
    const QDate day(2027, 5, 12);
    auto add = [this](const QString &a, int h, int m, int s) { return Add(a, h, m, s); };
    AddMixedRules(add, day);

    TEventOverview o;
    Analyse(o, day);
    const auto found = Starts(o);

    // The run loop: 240 ms ticks from midnight. The live test looks 1 s back, and the due
    // window opens less than a second before the start, so the moment it tests (the tick
    // less 1 s) rounded up to a whole second is the second the overview finds.
    const QTimeZone zone = QTimeZone::utc();
    int64_t ms = QDateTime(day, QTime(0, 0), zone).toMSecsSinceEpoch();
    const int64_t dayStart = ms;
    std::map<QString, std::vector<int>> ran;
    SchedulerClock().Station = [&] { return QDateTime::fromMSecsSinceEpoch(ms, zone); };
    SchedulerClock().System = SchedulerClock().Station;
    SchedulerHost().ExecCmd = [&](const QString &c, int32_t) {
        const int sec = int(std::ceil((ms - dayStart - 1000) / 1000.0));
        if (sec >= 0 && sec < 86400)
            ran[c].push_back(sec);
        TScheduleCmdRes r;
        r.Code = GetCommandKind(c);
        return r;
    };
    SchedulerState().SetSchedulerOn(TSchedulerOnState::cbChecked);
    for (const int64_t end = dayStart + (86400 + 6) * 1000; ms < end; ms += 240)
        SchedulerTick();
    SchedulerState().SetSchedulerOn(TSchedulerOnState::cbUnchecked);
    SchedulerHost() = TSchedulerHost();
    SchedulerClock().Station = nullptr;
    SchedulerClock().System = nullptr;

    EXPECT_EQ(found, ran);
    // The reference is not empty by accident.
    EXPECT_EQ(found.at("setvol 5").size(), 16u);
    EXPECT_EQ(found.at("setvol 6"), (std::vector<int>{1800, 5400, 84600}));
    EXPECT_EQ(found.at("setvol 2").size(), 6u);
    EXPECT_EQ(found.count("setvol 7"), 0u);
    EXPECT_EQ(found.count("setvol 11"), 0u);
}

TEST_F(EventOverviewTest, DurationsHalvesToEvenAtLeastFive)
{
    const QString m3u150 = Dir.filePath("a.m3u"), m3u450 = Dir.filePath("b.m3u8"), m3u630 = Dir.filePath("c.m3u");
    auto m3u = [](const QString &APath, int ASeconds) {
        return vctest::writeFile(APath, QStringLiteral("#EXTM3U\r\n#EXTINF:%1,X\r\n/x.mp3\r\n").arg(ASeconds).toUtf8());
    };
    ASSERT_TRUE(m3u(m3u150, 150) && m3u(m3u450, 450) && m3u(m3u630, 630));
    const QString w209 = Dir.filePath("short.wav"), w450 = Dir.filePath("long.wav");
    ASSERT_TRUE(WriteSilence(w209, 209) && WriteSilence(w450, 450));
    const struct
    {
        QString Action;
        int Minutes;
    } cases[] = {
        {w209, 5},                            // 3:29
        {w450, 8},                            // 7:30, half to even upwards
        {m3u150, 5},                          // 2.5 -> 2 -> at least 5
        {m3u450, 8},                          // 7.5 -> 8
        {m3u630, 10},                         // 10.5 -> 10
        {w450 + "\r\n" + w450, 5},            // several actions are not measured
        {QStringLiteral("setvol 10"), 5},     // a command
        {Dir.filePath("missing.wav"), 5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TEventOverview::EstimateDuration(c.Action, Tod(12, 0)), c.Minutes) << c.Action.toStdString();
}

TEST_F(EventOverviewTest, EveryMinuteRowsAndBars)
{
    const QDate day(2027, 5, 12);
    TSchedule *never = Add("setvol 1", 6, 0);
    never->EnabledEvent = false;
    TSchedule *minute = Add("setvol 2", 0, 0);
    minute->bRepeat = true;
    minute->nRepeatPer = 1;
    Add("setvol 3", 23, 55); // its bar is cut at the right edge
    TSchedule *early = Add("setvol 4", 0, 0, 30);
    early->Time = Tod(0, 0, 30);

    TEventOverview o;
    Analyse(o, day);
    const auto found = Starts(o);
    EXPECT_EQ(found.at("setvol 2").size(), 1440u);
    EXPECT_EQ(found.count("setvol 1"), 0u);
    // Rows in the order of the first starts.
    std::map<QString, int> rows;
    for (const auto &it : o.Items())
        rows[o.CopyOf(it).FileName] = o.CopyOf(it).TestIdx;
    EXPECT_EQ(rows["setvol 2"], 0);
    EXPECT_EQ(rows["setvol 4"], 1);
    EXPECT_EQ(rows["setvol 3"], 2);

    const int W = 1440, H = 300;
    o.BuildPaintMap(W, H);
    const auto &map = *o.PaintMap();
    ASSERT_EQ(map.size(), o.Items().size());
    for (const auto &m : map) {
        const TSchedule &e = o.CopyOf(m.E);
        EXPECT_GE(m.E.Duration, 5);
        EXPECT_EQ(m.R.bottom(), H - 1);
        EXPECT_LE(m.R.right(), W - 1);
        EXPECT_EQ(m.R.top(), std::min(e.TestIdx * ScaleByDPI(6), (2 * H) / 3));
        if (e.FileName == "setvol 3") {
            EXPECT_NEAR(m.R.left(), 23 * 60 + 55, 1e-6);
            EXPECT_DOUBLE_EQ(m.R.right(), W - 1);
        }
    }
    // Longer bars lie underneath: the first in the map is not shorter than the last.
    EXPECT_GE(map.front().E.Duration, map.back().E.Duration);

    // The topmost bar at a point wins; a point outside all bars finds nothing.
    int idx = -1;
    const auto hit = o.FindEventXY(23 * 60 + 57, H - 2, idx);
    ASSERT_FALSE(hit.IsNull());
    const QPointF at(23 * 60 + 57, H - 2);
    int topmost = -1;
    for (int i = 0; i < int(map.size()); ++i)
        if (map[size_t(i)].R.contains(at))
            topmost = i;
    EXPECT_EQ(idx, topmost);
    EXPECT_TRUE(o.FindEventXY(5, H, idx).IsNull());
    EXPECT_EQ(idx, -1);
}

TEST_F(EventOverviewTest, Filters)
{
    const QDate day(2027, 5, 12);
    auto ev = [this](const char *AName, const char *AAction, const char *AGroup, int h) {
        TSchedule *e = Add(QString::fromUtf8(AAction), h, 0);
        e->TaskName = QString::fromUtf8(AName);
        e->GroupName = QString::fromUtf8(AGroup);
    };
    ev("Morning NEWS", "setvol 1", "News[#Red]", 6);
    ev("Weather", "setvol 2 news", "news", 7);
    ev("Ad Block", "setvol 3", "", 8);
    ev("Ärger", "setvol 4", "Other", 9);
    using F = TEventOverview::TFilter;
    const struct
    {
        F Filter;
        std::set<QString> Expected;
    } cases[] = {
        {F{}, {"setvol 1", "setvol 2 news", "setvol 3", "setvol 4"}},
        {F{true, QString(), false, {}, 0, {}}, {}},                              // empty name text: none
        {F{true, QStringLiteral("news"), false, {}, 0, {}}, {"setvol 1"}},
        {F{true, QStringLiteral("äRG"), false, {}, 0, {}}, {"setvol 4"}},
        {F{false, {}, true, QStringLiteral("NEWS"), 0, {}}, {"setvol 2 news"}},
        {F{true, QStringLiteral("e"), true, QStringLiteral("setvol"), 1, QStringLiteral("NEWS\t\tnothing")},
         {"setvol 1", "setvol 2 news"}},
        {F{false, {}, false, {}, 1, QString()}, {}},                             // no group chosen
    };
    for (const auto &c : cases) {
        SetFilter(c.Filter);
        TEventOverview o;
        Analyse(o, day);
        std::set<QString> got;
        for (const auto &[k, v] : Starts(o))
            got.insert(k);
        EXPECT_EQ(got, c.Expected) << c.Filter.FilterName.toStdString() << "|" << c.Filter.Groups.toStdString();
    }
}

// The analysis works on copies: an event deleted while it runs is never read again and
// makes the result stale; one deleted afterwards does so at the next hover or paint.
TEST_F(EventOverviewTest, EventDeletedDuringAndAfterAnalysis)
{
    const QDate day(2027, 5, 12);
    for (int i = 0; i < 40; ++i) {
        TSchedule *e = Add(QStringLiteral("setvol %1").arg(i), i % 24, i);
        e->bRepeat = true;
        e->nRepeatPer = 3 + i;
    }
    {
        TEventOverview o;
        int progress = 0;
        bool deleted = false;
        o.OnProgress.connect([&] { ++progress; });
        ASSERT_TRUE(o.DoProcessDay(ToTDateTime(day)));
        EXPECT_FALSE(o.Done());
        EXPECT_FALSE(o.DoProcessDay(ToTDateTime(day))); // one at a time
        // Delete (and free) events between two slices of the analysis.
        ASSERT_TRUE(vctest::waitUntil(
            [&] {
                if (!deleted && o.ProgressCur() > 0 && !o.Done()) {
                    DeleteEvent(0, true);
                    DeleteEvent(5, true);
                    deleted = true;
                }
                return o.Done();
            },
            120000));
        ASSERT_TRUE(deleted);
        EXPECT_TRUE(o.NeedProcess());
        QImage img(400, 100, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        o.PaintTo(p, img.rect());
        p.end();
        EXPECT_EQ(img.pixel(200, 50), qRgb(255, 255, 255)); // stale: white
    }
    {
        TEventOverview o;
        Analyse(o, day);
        EXPECT_FALSE(o.NeedProcess());
        o.BuildPaintMap(1440, 300);
        // Deleting the event under a bar: the next hit test there marks the result stale.
        const auto &first = o.PaintMap()->back();
        const QString id = first.E.Id;
        const QPointF at = first.R.center();
        for (int i = 0; i < ScheduleList().Count(); ++i)
            if (ScheduleList().At(i)->Id == id)
                DeleteEvent(i, true);
        int idx = 7;
        EXPECT_TRUE(o.FindEventXY(int(at.x()), int(at.y()), idx).IsNull());
        EXPECT_EQ(idx, -1);
        EXPECT_TRUE(o.NeedProcess());
        // And a new analysis is fresh again.
        Analyse(o, day);
        EXPECT_FALSE(o.NeedProcess());
        // A paint-map build after a deletion marks it stale too.
        DeleteEvent(0, true);
        o.NeedRepaint();
        o.BuildPaintMap(1440, 300);
        EXPECT_TRUE(o.NeedProcess());
    }
}

TEST_F(EventOverviewTest, StopKeepsThePartialResult)
{
    for (int i = 0; i < 30; ++i) {
        TSchedule *e = Add(QStringLiteral("setvol %1").arg(i), 0, i);
        e->bRepeat = true;
        e->nRepeatPer = 2;
    }
    TEventOverview o;
    int ends = 0;
    o.OnProgressEnd.connect([&] { ++ends; });
    ASSERT_TRUE(o.DoProcessDay(ToTDateTime(QDate(2027, 5, 12))));
    ASSERT_TRUE(vctest::waitUntil([&] { return o.ProgressCur() > 0; }, 60000));
    o.Stop();
    ASSERT_TRUE(vctest::waitUntil([&] { return o.Done(); }, 60000));
    EXPECT_EQ(ends, 1);
    EXPECT_LT(o.ProgressCur(), o.ProgressMax());
    EXPECT_FALSE(o.Items().empty());
    EXPECT_LT(o.Items().size(), 30u * 720u);
}

// The export read back by Python's csv module.
TEST_F(EventOverviewTest, CsvReadBackByPython)
{
    if (!vctest::haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is not installed";
    TSchedule *quiz = Add(QStringLiteral("a.mp3\r\nb.mp3"), 9, 30);
    quiz->TaskName = QStringLiteral("Quiz");
    TSchedule *comma = Add(QStringLiteral("setvol 1"), 7, 0, 5);
    comma->TaskName = QStringLiteral("Müller, \"Früh\" – ☕");
    Add(QStringLiteral("setvol 2"), 18, 45);

    TEventOverview o;
    Analyse(o, QDate(2027, 5, 12));
    const QString csv = Dir.filePath("day.csv");
    ASSERT_TRUE(o.ExportCSV(csv));
    const QByteArray raw = vctest::readFile(csv);
    ASSERT_TRUE(raw.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(raw.contains("Name,Start time,Action\r\n"));

    QByteArray out;
    ASSERT_EQ(vctest::runProgram(QStringLiteral("python3"),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("import csv,sys,json\n"
                                                 "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                                 "    print(json.dumps(list(csv.reader(f))))\n"),
                                  csv},
                                 &out),
              0);
    const QString fmt = LongTimeFormat(QLocale());
    auto t = [&](int h, int m, int s) { return QLocale().toString(QTime(h, m, s), fmt); };
    const QString expected = QStringLiteral("[[\"Name\", \"Start time\", \"Action\"], "
                                            "[\"M\\u00fcller, \\\"Fr\\u00fch\\\" \\u2013 \\u2615 (setvol 1)\", "
                                            "\"%1\", \"setvol 1\"], "
                                            "[\"Quiz (a.mp3 / b.mp3)\", \"%2\", \"a.mp3 / b.mp3\"], "
                                            "[\"setvol 2\", \"%3\", \"setvol 2\"]]\n")
                                 .arg(t(7, 0, 5), t(9, 30, 0), t(18, 45, 0));
    EXPECT_EQ(QString::fromUtf8(out), expected);
}

TEST_F(EventOverviewTest, CsvThatCannotBeWrittenIsReported)
{
    Add(QStringLiteral("setvol 1"), 7, 0);
    TEventOverview o;
    Analyse(o, QDate(2027, 5, 12));
    QStringList shown;
    const auto old = SetMessageBoxPresenter([&](const QString &T, const QString &C, int) {
        shown << C + ": " + T;
        return IDOK;
    });
    EXPECT_FALSE(o.ExportCSV(Dir.filePath("no/such/folder/day.csv")));
    SetMessageBoxPresenter(old);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Error: "));
}
