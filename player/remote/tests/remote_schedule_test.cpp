// The scheduler's events over the remote API: the real server, the real event list and
// scheduler state, events started on a real main playback.
#include "core/datafolder.h"
#include "player/remote/tests/remote_testutil.h"
#include "player/remote/vc_remote.h"
#include "player/scheduler/tests/eventstart_fixture.h"
#include "player/scheduler/vc_schedulefields.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

using namespace remotetest;
using namespace vc;

// Sends action=schedule requests over HTTP to a running server, then checks the reply and the
// event list in memory side by side. The fixture is also the host the server calls back: it hands
// out the fixture's playback and counts requests to save instead of storing anything. Tests take a
// ScheduleToStrings snapshot before a request and compare it afterwards, so an unwanted change to
// a field shows up as well. The server runs from the end of ConfigurePlayback to the first line of
// TearDown, and the scheduler state and folder limit it works with are set before and reset after
// that span.
class RemoteSchedule : public vc::schedtest::EventStartTest, public vc::IRemoteHost
{
protected:
    void ConfigurePlayback() override
    {
        EventStartTest::ConfigurePlayback();
        // File events must lie in this folder; a path that leaves it is answered with 403.
        Allowed = Dir.filePath(QStringLiteral("music"));
        QDir().mkpath(Allowed);
        // The lambda holds its own copy of the path, so it does not depend on the fixture being
        // alive.
        const QString allowed = Allowed;
        SetFileAccessFoldersFunction([allowed] { return QStringList{allowed}; });
        SchedulerState().SetSchedulerOn(TSchedulerOnState::cbUnchecked);
        SchedulerState().SetSkipNextRun(false);
        // Started last, because requests can arrive from here on and need the folder limit and
        // scheduler state in place.
        Client.Start(this);
    }
    void TearDown() override
    {
        // The server must stop first: it holds this fixture as its host and could otherwise ask
        // for the playback while the base class takes it down.
        Client.Remote.Stop();
        SetFileAccessFoldersFunction({});
        SchedulerState().SetSchedulerOn(TSchedulerOnState::cbUnchecked);
        SchedulerState().SetSkipNextRun(false);
        EventStartTest::TearDown();
    }
    TPlayback *MainPlayback() override { return Pb.get(); }
    // Counts only. The tests expect one save for each accepted add, update or delete, and none for
    // refusals and runs.
    void SaveProfile() override { ++Saves; }

    // The query is appended as it is, so values must already be encoded. An empty query sends no
    // type at all, which the error test uses.
    TReply Ask(const QString &AQuery) const { return Client.Ask(QStringLiteral("action=schedule&") + AQuery); }
    // An event text contains spaces, quotes and ampersands; left raw, the & of "Noon &amp; more"
    // would end the event parameter early.
    static QString Enc(const QString &S) { return QString::fromLatin1(QUrl::toPercentEncoding(S)); }
    TReply Update(const QString &AId, const QString &AEvent) const
    {
        // The two-argument arg() fills both markers in one pass. With chained calls, a %20 inside
        // an encoded id could itself be taken for a marker.
        return Ask(QStringLiteral("type=update&id=%1&event=%2").arg(Enc(AId), Enc(AEvent)));
    }
    // The <item .../> lines of a list answer.
    QStringList ListedItems() const
    {
        const TReply r = Ask(QStringLiteral("type=list"));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns one.
        EXPECT_EQ(r.Status, 200);
        EXPECT_TRUE(WellFormed(r.Body));
        QStringList items;
        for (const QString &line : QString::fromUtf8(r.Body).split(QStringLiteral("\r\n")))
            if (line.startsWith(QStringLiteral("<item ")))
                items << line;
        return items;
    }
    // Gives the event values that a round trip could lose, among them a group name that needs XML
    // escaping. The list keeps the event; the returned pointer is for the test's own checks.
    TSchedule *AddFileEvent(const QString &AName, const QString &ATask)
    {
        TSchedule *e = AddEvent(QDir(Allowed).filePath(AName));
        e->TaskName = ATask;
        e->MuteLev = 42;
        e->GroupName = QStringLiteral("News & more");
        e->Days[2] = '0';
        return e;
    }

    QString Allowed;
    TRemoteClient Client;
    int Saves = 0;
};

TEST_F(RemoteSchedule, ListThenUpdateWithTheSameIdChangesNothing)
{
    AddFileEvent(QStringLiteral("a.mp3"), QStringLiteral("Morning <news>"));
    AddFileEvent(QStringLiteral("b.mp3"), QStringLiteral("Evening \"show\""));
    // Set before the snapshot and checked by name at the end, so the result does not depend on
    // whether ScheduleToStrings covers these flags.
    ScheduleList()[1]->SkipNextRun = true;
    ScheduleList()[1]->StartFlag = true;
    QList<QStringList> before;
    QStringList ids;
    for (int i = 0; i < ScheduleList().Count(); ++i) {
        before << ScheduleToStrings(*ScheduleList()[i]);
        ids << ScheduleList()[i]->Id;
    }
    const QStringList items = ListedItems();
    // Must stop the test on a mismatch, since the loop uses one index for both items and ids and
    // so relies on the answer keeping the list's order.
    ASSERT_EQ(items.size(), 2);
    for (int i = 0; i < items.size(); ++i) {
        // The id matches in any case and never renames the stored one.
        const TReply r = Update(ids[i].toLower(), items[i]);
        EXPECT_EQ(r.Status, 200);
        EXPECT_EQ(r.Body, QByteArray("OK"));
    }
    ASSERT_EQ(ScheduleList().Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ScheduleToStrings(*ScheduleList()[i]), before[i]);
        EXPECT_EQ(ScheduleList()[i]->Id, ids[i]);
    }
    EXPECT_TRUE(ScheduleList()[1]->SkipNextRun);
    EXPECT_TRUE(ScheduleList()[1]->StartFlag);
    // Each of the two updates saves once, even though neither changed a value.
    EXPECT_EQ(Saves, 2);
}

TEST_F(RemoteSchedule, PartialUpdateChangesOnlyItsFields)
{
    TSchedule *e = AddFileEvent(QStringLiteral("a.mp3"), QStringLiteral("Morning"));
    e->SkipNextRun = true;
    const QString id = e->Id;
    // The expected state is derived from the old one, so every line that is not replaced below
    // must come back identical.
    QStringList expected = ScheduleToStrings(*e);
    const TReply r = Update(id, QStringLiteral("<item TaskName=\"Noon &amp; more\" MuteLev=\"7\" Id=\"OTHERIDOTHERIDOTHERI\" />"));
    EXPECT_EQ(r.Status, 200);
    ASSERT_EQ(ScheduleList().Count(), 1);
    // The update edits the stored object in place, which keeps e valid for the checks that follow.
    EXPECT_EQ(ScheduleList()[0], e);
    expected.replaceInStrings(QStringLiteral("TaskName=Morning"), QStringLiteral("TaskName=Noon & more"));
    // Anchored at both ends, so only the whole line MuteLev=42 is replaced and not a longer value
    // that begins the same way.
    expected.replaceInStrings(QRegularExpression(QStringLiteral("^MuteLev=42$")), QStringLiteral("MuteLev=7"));
    EXPECT_EQ(ScheduleToStrings(*e), expected);
    EXPECT_EQ(e->Id, id);
    EXPECT_TRUE(e->SkipNextRun);
}

TEST_F(RemoteSchedule, ErrorsAndRefusalsByStatus)
{
    TSchedule *e = AddFileEvent(QStringLiteral("a.mp3"), QStringLiteral("Morning"));
    const QString id = e->Id;
    const QStringList stored = ScheduleToStrings(*e);
    const QString outside = QStringLiteral("<item FileName=\"/etc/passwd\" />");
    // An unknown id is 404 for delete and run but 400 for update. A blank before a valid id is not
    // trimmed, so that id is unknown too. The last case begins with the allowed folder as text,
    // yet music/../../x.mp3 ends up two levels higher and is refused.
    const struct
    {
        QString Query;
        int Status;
        const char *Body;
    } cases[] = {
        {QStringLiteral("type=bogus"), 400, "E100: incorrect request type"},
        {QString(), 400, "E100: incorrect request type"},
        {QStringLiteral("type=delete&id=NOSUCHEVENT"), 404, "E101: event does not exist"},
        {QStringLiteral("type=delete&id=%20") + id, 404, "E101: event does not exist"},
        {QStringLiteral("type=delete&id=%20%20"), 404, "E101: event does not exist"},
        {QStringLiteral("type=run&id=NOSUCHEVENT"), 404, "E101: event does not exist"},
        {QStringLiteral("type=run"), 404, "E101: event does not exist"},
        {QStringLiteral("type=update&id=NOSUCHEVENT&event=") + Enc(QStringLiteral("<item TaskName=\"x\"/>")), 400,
         "E102: incorrect parameter"},
        {QStringLiteral("type=update&id=") + id + QStringLiteral("&event=") + Enc(QStringLiteral("<item EnabledEvent=\"maybe\"/>")),
         400, "E103: corrupted event object"},
        {QStringLiteral("type=add&event=") + Enc(QStringLiteral("<item UseDate=\"1\"/>")), 400, "E103: corrupted event object"},
        {QStringLiteral("type=add&event=") + Enc(QStringLiteral("<item TaskName=\"x\"")), 400, "E103: corrupted event object"},
        {QStringLiteral("type=add&event=") + Enc(outside), 403, "E007: Path not allowed"},
        {QStringLiteral("type=update&id=") + id + QStringLiteral("&event=") + Enc(outside), 403, "E007: Path not allowed"},
        {QStringLiteral("type=add&event=") + Enc(QStringLiteral("<item FileName=\"") + Allowed +
                                                 QStringLiteral("/../../x.mp3\" />")),
         403, "E007: Path not allowed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Query.toStdString());
        const TReply r = Ask(c.Query);
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_EQ(r.Body, QByteArray(c.Body));
    }
    // All cases share one event, so a single refused request that still added, removed or edited
    // something is caught here.
    ASSERT_EQ(ScheduleList().Count(), 1);
    EXPECT_EQ(ScheduleToStrings(*ScheduleList()[0]), stored);
    EXPECT_EQ(Saves, 0);
    EXPECT_TRUE(Log.Lines.filter(QStringLiteral("Scheduled event add/edit error: ")).size() >= 2);
}

TEST_F(RemoteSchedule, AddUpdateWithIdZeroAndDelete)
{
    const QString file = QDir(Allowed).filePath(QStringLiteral("new.mp3"));
    // The Id given here is expected to be ignored.
    const QString event = QStringLiteral("<item TaskName=\"Added\" FileName=\"%1\" Id=\"GIVENIDGIVENIDGIVENI\" />").arg(file);
    EXPECT_EQ(Ask(QStringLiteral("type=ADD&id=ABC&event=") + Enc(event)).Body, QByteArray("OK"));
    // Id 0 makes an update add a new event, so the list grows to two.
    EXPECT_EQ(Update(QStringLiteral("0"), QStringLiteral("<item TaskName=\"Second\" FileName=\"next\" />")).Body,
              QByteArray("OK"));
    ASSERT_EQ(ScheduleList().Count(), 2);
    const TSchedule *added = ScheduleList()[0];
    EXPECT_EQ(added->TaskName, QStringLiteral("Added"));
    EXPECT_EQ(added->FileName, file);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{20}$")).match(added->Id).hasMatch()) << added->Id.toStdString();
    // The given Id is itself 20 capital letters and would pass the pattern above, so it has to be
    // ruled out separately.
    EXPECT_NE(added->Id, QStringLiteral("GIVENIDGIVENIDGIVENI"));
    EXPECT_NE(ScheduleList()[1]->Id, added->Id);
    EXPECT_EQ(ScheduleList()[1]->FileName, QStringLiteral("next")); // a command names no file
    // The added pointer must not be used after this request, which takes its event off the list.
    EXPECT_EQ(Ask(QStringLiteral("type=delete&id=") + added->Id.toLower()).Body, QByteArray("OK"));
    ASSERT_EQ(ScheduleList().Count(), 1);
    EXPECT_EQ(ScheduleList()[0]->TaskName, QStringLiteral("Second"));
    // One save each for the add, the update with id 0 and the delete.
    EXPECT_EQ(Saves, 3);
}

TEST_F(RemoteSchedule, State)
{
    // The order matters, as each case starts from the state the previous one left. The empty value
    // reads the unchecked state from the setup, and "x" arrives while the scheduler is on and
    // leaves it on.
    const struct
    {
        const char *Set;
        const char *Answer;
        TSchedulerOnState After;
    } cases[] = {
        {"", "off", TSchedulerOnState::cbUnchecked},  {"on", "on", TSchedulerOnState::cbChecked},
        {"ON", "on", TSchedulerOnState::cbChecked},   {"x", "on", TSchedulerOnState::cbChecked},
        {"off", "off", TSchedulerOnState::cbUnchecked}, {"Off", "off", TSchedulerOnState::cbUnchecked},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Set);
        const TReply r = Ask(QStringLiteral("type=State&set=") + QLatin1String(c.Set));
        EXPECT_EQ(r.Status, 200);
        EXPECT_EQ(r.Body, QByteArray(c.Answer));
        EXPECT_EQ(SchedulerState().SchedulerOn(), c.After);
    }
    // The third state has no answer of its own and is reported as off.
    SchedulerState().SetSchedulerOn(TSchedulerOnState::cbGrayed);
    EXPECT_EQ(Ask(QStringLiteral("type=state")).Body, QByteArray("off"));
}

TEST_F(RemoteSchedule, RunWithAndWithoutSkipNext)
{
    Fill("TTT");
    PlayAt(0);
    TSchedule *e = AddEvent(QStringLiteral("next"));
    const QString id = e->Id;
    // The scheduler's own option to skip the next run after a manual start is replaced by
    // the request's value.
    SchedulerState().SetSkipNextRun(true);
    TReply r = Ask(QStringLiteral("type=run&id=") + id.toLower());
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, QByteArray("OK"));
    // The option was on, but the request carried no skipnext, so the flag stays clear.
    EXPECT_FALSE(e->SkipNextRun);
    EXPECT_EQ(Commands.size(), 1);
    // With the option off, the flag set below can only come from skipnext=1.
    SchedulerState().SetSkipNextRun(false);
    r = Ask(QStringLiteral("type=run&skipnext=1&id=") + id);
    EXPECT_EQ(r.Body, QByteArray("OK"));
    EXPECT_TRUE(e->SkipNextRun);
    EXPECT_EQ(Commands.size(), 2);
    // The second run changed SkipNextRun, yet a run does not ask for a save.
    EXPECT_EQ(Saves, 0);
}

} // namespace
