/*
 * Tests the text form of a schedule event, enabling events by group or name, random playlists,
 * serial port lines and the start and stop of the DTMF detector. ScheduleToStrings turns an event
 * into "Name=value" lines and StringsToSchedule applies such lines to an existing event. The
 * schedule list, port map, log service, hooks and default locale are shared by the whole process,
 * so a test that changes one puts it back before it ends.
 */
#include "core/utils.h"
#include "player/scheduler/vc_schedulefields.h"
#include "player/scheduler/vc_schedulelist.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace vc;

namespace {

QString Value(const QStringList &L, const QString &AName)
{
    for (const QString &l : L)
        if (l.startsWith(AName + "="))
            return l.mid(AName.size() + 1);
    return "<none>";
}

// Each entry is stored as the kind, a blank and the text, so an expected line beginning with "0 "
// also checks the kind.
struct TKeptLog : IMainLogService
{
    QStringList Lines;
    void WriteMainLog(const QString &AText, int AKind) override { Lines << QString::number(AKind) + " " + AText; }
};

} // namespace

TEST(ScheduleFields, NewEventAsAList)
{
    TSchedule e;
    const QStringList l = ScheduleToStrings(e);
    EXPECT_EQ(Value(l, "EnabledEvent"), "True");
    EXPECT_EQ(Value(l, "MuteLev"), "50");
    EXPECT_EQ(Value(l, "nRepeatPer"), "10");
    EXPECT_EQ(Value(l, "Days"), "1111111");
    EXPECT_EQ(Value(l, "Weeks"), "00000");
    EXPECT_EQ(Value(l, "Id"), e.Id);
    // These two names must be absent from the list altogether, not merely empty.
    EXPECT_EQ(Value(l, "StartFlag"), "<none>");
    EXPECT_EQ(Value(l, "FillerData"), "<none>");
    // The generic part, then the four special names in this order.
    ASSERT_GE(l.size(), 4);
    EXPECT_TRUE(l[l.size() - 4].startsWith("Days="));
    EXPECT_TRUE(l[l.size() - 1].startsWith("DelTaskTime="));
    EXPECT_TRUE(l[0].startsWith("EnabledEvent="));
    EXPECT_TRUE(l[1].startsWith("UseDate="));
}

TEST(ScheduleFields, ReadBack)
{
    TSchedule e;
    const QString oldId = e.Id;
    // A number that cannot be read becomes 0, not the default of 50. "Days=01" sets just the first
    // two flags and the other five stay on, which gives 0111111.
    StringsToSchedule(e, {"EnabledEvent=false", "MuteLev=abc", "Time=2027-03-01 10:30:00", "Id=BBBBBBBBBBBBBBBBBBBB",
                          "IntTimeToStart=0.5", "Days=01"});
    EXPECT_FALSE(e.EnabledEvent);
    EXPECT_EQ(e.MuteLev, 0);
    EXPECT_EQ(DateTimeToISOStr(e.Time), "2027-03-01 10:30:00");
    EXPECT_EQ(e.Id, "BBBBBBBBBBBBBBBBBBBB");
    EXPECT_EQ(e.IntTimeToStart, 0.5);
    EXPECT_EQ(FlagText(e.Days), "0111111");
    // A field list without "Days" leaves the flags.
    StringsToSchedule(e, {"TaskName=x"});
    EXPECT_EQ(FlagText(e.Days), "0111111");
    EXPECT_EQ(e.TaskName, "x");
    EXPECT_NE(oldId, e.Id);
}

// The valid MuteLev stands before the bad boolean, yet it stays at 50: either the whole list is
// applied or none of it.
TEST(ScheduleFields, BadBooleanChangesNothing)
{
    TSchedule e;
    EXPECT_THROW(StringsToSchedule(e, {"MuteLev=7", "Imm=yes"}), EScheduleFieldError);
    EXPECT_EQ(e.MuteLev, 50);
    EXPECT_FALSE(e.Imm);
}

// With a German default locale a number could come out as "1,25". The text must use a point
// whatever the locale, and both values are exact in binary, so they can be compared directly.
TEST(ScheduleFields, CommaLocaleKeepsThePoint)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TSchedule e;
    e.IntTimeToStart = 1.25;
    e.ManualStart = 46447.5;
    const QStringList l = ScheduleToStrings(e);
    EXPECT_EQ(Value(l, "IntTimeToStart"), "1.25");
    TSchedule f;
    StringsToSchedule(f, l);
    EXPECT_EQ(f.ManualStart, 46447.5);
    EXPECT_EQ(f.Id, e.Id);
    // The default locale holds for the whole process and would otherwise reach later tests.
    QLocale::setDefault(QLocale::c());
}

TEST(ScheduleFields, EnablingByGroupAndName)
{
    ClearAllEvents(false);
    const char *groups[] = {"News[#Red]", "news", "Sport", ""};
    const char *names[] = {"Top", "top of hour", "Weather", "Top"};
    for (int i = 0; i < 4; ++i) {
        auto e = std::make_unique<TSchedule>();
        e->GroupName = groups[i];
        e->TaskName = names[i];
        e->EnabledEvent = false;
        ScheduleList().Add(std::move(e));
    }
    int rebuilds = 0;
    // Declared after the counter, so it is destroyed before the variable its callback refers to.
    ScopedConnection c = SchedulerFrameHooks().UpdateSchedulerFrames.connect([&](bool) { ++rebuilds; });
    // "News" matches both "News[#Red]" and "news": the bracketed part, the case and the blanks
    // around a listed name do not count. A name without a match is ignored.
    SetEventGroupsEnabled(" News , nothing", true);
    EXPECT_TRUE(ScheduleList()[0]->EnabledEvent);
    EXPECT_TRUE(ScheduleList()[1]->EnabledEvent);
    EXPECT_FALSE(ScheduleList()[2]->EnabledEvent);
    // Names are matched over all groups, so the event without a group, at index 3, is enabled as
    // well.
    SetEventsEnabledByName("TOP", true);
    EXPECT_TRUE(ScheduleList()[3]->EnabledEvent);
    EXPECT_FALSE(ScheduleList()[2]->EnabledEvent);
    SetEventsEnabledByName("top of hour,weather", false);
    EXPECT_FALSE(ScheduleList()[1]->EnabledEvent);
    EXPECT_FALSE(ScheduleList()[2]->EnabledEvent);
    // One signal for each of the three calls, however many events a call changes.
    EXPECT_EQ(rebuilds, 3);
    ClearAllEvents(false);
}

// A round hands out each playlist once before any comes again, and the first pick of the next
// round differs from the last of this one. The mp3 file and the folder named sub.m3u must not be
// picked.
TEST(ScheduleFields, RandomPlaylistsPlayEachOnceAndNeverRepeatAcrossRounds)
{
    ClearAllEvents(false);
    QTemporaryDir dir;
    for (const char *n : {"A.m3u", "B.M3U8", "C.m3u8", "x.mp3"}) {
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir().mkpath(dir.filePath("sub.m3u"));
    const QString cmd = "getrandomplaylist " + dir.path();
    ScheduleList().Add(std::make_unique<TSchedule>());
    for (int round = 0; round < 20; ++round) {
        // The memory of earlier picks lives in the event, so both fields are cleared to start each
        // round afresh. Twenty rounds make a wrong random order unlikely to slip through.
        ScheduleList()[0]->RndPlaylist.reset();
        ScheduleList()[0]->LastRndPlaylist.clear();
        QStringList picks;
        for (int i = 0; i < 3; ++i)
            picks << PickRandomPlaylist(cmd, 0);
        const QString third = picks.last();
        EXPECT_NE(PickRandomPlaylist(cmd, 0), third);
        picks.sort();
        EXPECT_EQ(picks.join("|"), QStringList({dir.filePath("A.m3u"), dir.filePath("B.M3U8"), dir.filePath("C.m3u8")}).join("|"));
    }
    // Index -1 names no event, so the result is checked only for being one of the playlists.
    const QString any = PickRandomPlaylist(cmd, -1);
    EXPECT_TRUE(any.endsWith(".m3u") || any.endsWith(".M3U8") || any.endsWith(".m3u8"));
    QTemporaryDir empty;
    EXPECT_EQ(PickRandomPlaylist("getrandomplaylist " + empty.path(), 0), "");
    EXPECT_EQ(ScheduleList()[0]->LastRndPlaylist, "");
    ClearAllEvents(false);
}

namespace {
// Opens a pseudo-terminal pair to stand in for a serial port. Name stays empty if openpty fails,
// so tests check it first. The object owns both descriptors and must not be copied, or they would
// be closed twice.
struct TPty
{
    int Master = -1;
    int Slave = -1;
    QString Name;
    TPty()
    {
        char name[256] = {};
        if (openpty(&Master, &Slave, name, nullptr, nullptr) == 0)
            Name = QString::fromLocal8Bit(name);
    }
    ~TPty()
    {
        if (Master >= 0)
            close(Master);
        if (Slave >= 0)
            close(Slave);
    }
};
} // namespace

TEST(ScheduleComPorts, PortTableAndOneHandlePerPort)
{
    // Without a map entry the number counts from one and the device from zero, so COM12 becomes
    // /dev/ttyS11. A name without a number gives an empty device.
    EXPECT_EQ(ComPortDevice("com1"), "/dev/ttyS0");
    EXPECT_EQ(ComPortDevice("COM12"), "/dev/ttyS11");
    EXPECT_EQ(ComPortDevice("comx"), "");
    TPty a, b;
    ASSERT_FALSE(a.Name.isEmpty());
    ASSERT_FALSE(b.Name.isEmpty());
    // An entry in the map takes the place of the computed device.
    ComPortMap()["com1"] = a.Name;
    ComPortMap()["com2"] = b.Name;
    EXPECT_EQ(ComPortDevice("com2"), b.Name);
    TKeptLog log;
    SetMainLogService(&log);
    SetComPortLine("com1 dtr", true);
    SetComPortLine("com2 dtr", false);
    SetComPortLine("com1 txd", true);
    SetComPortLine("com1 txd", false);
    // Only the named ports were opened: the pseudo-terminals have a reader each now.
    for (const QString &l : log.Lines)
        EXPECT_FALSE(l.contains("Cannot open port")) << l.toStdString();
    // A pseudo-terminal has no modem control lines, so the port opens but setting the line fails,
    // which produces the write error.
    SetComPortLine("com1 rts", true);
    ASSERT_FALSE(log.Lines.isEmpty());
    EXPECT_TRUE(log.Lines.last().startsWith("0 Cannot write to port \"com1\". Error: ")) << log.Lines.last().toStdString();
    ComPortMap()["com3"] = "/nonexistent/tty";
    SetComPortLine("com3 dtr", true);
    ASSERT_GE(log.Lines.size(), 2);
    // The failed open is the last message but one, as another line is logged after it.
    EXPECT_TRUE(log.Lines[log.Lines.size() - 2].startsWith("0 Cannot open port \"com3\". Error: "));
    // The log is a local object, so the service must let go of it before the test returns.
    SetMainLogService(nullptr);
    CloseComPorts();
    ComPortMap().clear();
}

TEST(ScheduleDTMF, DetectorFollowsTheEvents)
{
    ClearAllEvents(false);
    bool running = false;
    int starts = 0, stops = 0, source = -1;
    // These hooks hold references to local variables and have to be replaced before the test
    // returns.
    DTMFCheckerHooks().Running = [&] { return running; };
    DTMFCheckerHooks().Start = [&](int s) { ++starts; source = s; running = true; };
    DTMFCheckerHooks().Stop = [&] { ++stops; running = false; };
    ScheduleList().Add(std::make_unique<TSchedule>());
    UpdateDTMFChecker();
    EXPECT_FALSE(DTMFInUse());
    // Stop is called even though the detector was not running.
    EXPECT_EQ(stops, 1);
    ScheduleList()[0]->DTMFOn = true;
    ScheduleList()[0]->EnabledEvent = false;
    UpdateDTMFChecker();
    UpdateDTMFChecker();
    // A disabled event still counts as using DTMF. The second update finds the detector running
    // and does not start it again.
    EXPECT_TRUE(DTMFInUse());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(source, 0);
    DTMFCheckerHooks() = TDTMFCheckerHooks();
    ClearAllEvents(false);
}
