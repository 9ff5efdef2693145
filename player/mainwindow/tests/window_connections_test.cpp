// What reaches the shown main window from outside, as the player composes it: the
// companions' records and playlists over the window's socket (the companion is this test
// executable started again, CompanionPeer.Send), the profile's global hot keys, the tray and
// the relayed stream title.
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "playback/playlist.h"
#include "player/mainwindow/player_composition.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/mainwindow/vc_zones.h"
#include "player/panels/fr_playlist.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/ui/dm_player_tray.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_wndproc.h"
#include "player/scheduler/ui/fr_scheduler.h"
#include "player/scheduler/vc_schedulelist.h"
#include "testsupport/testutil.h"
#include "testsupport/xvfb.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace vc;

// ---- the companion program -------------------------------------------------------------------

// VC_COMPANION_SEND: "<send|post> <window> <message> <wParam> <lParam> [<dwData> <record
// file>]"; what came back goes to the file VC_COMPANION_RESULT ("failed: ..." when the
// message did not go).
TEST(CompanionPeer, Send)
{
    // Fields are split at spaces, so no argument, the record's path included, may contain one. A
    // record of kind 0x80D0 for window 12 reads "send 12 74 0 0 32976 <path>", seven fields, 74
    // being WM_COPYDATA.
    const QStringList f = qEnvironmentVariable("VC_COMPANION_SEND").split(u' ', Qt::SkipEmptyParts);
    // In an ordinary run of the test program the variable is not set, the list is empty and the
    // test skips itself.
    if (f.size() < 5)
        GTEST_SKIP() << "only runs as the companion of the other tests";
    const HWND wnd = f[1].toULongLong();
    const UINT msg = f[2].toUInt();
    const WPARAM wp = f[3].toULongLong();
    const LPARAM lp = f[4].toLongLong();
    AllowMessageBetweenPrograms(msg);
    // Declared outside the branch because cds points into its bytes, and both must live until the
    // message has been sent.
    QByteArray record;
    COPYDATASTRUCT cds;
    LPARAM arg = lp;
    if (msg == WM_COPYDATA) {
        ASSERT_EQ(f.size(), 7);
        record = vctest::readFile(f[6]);
        cds.dwData = f[5].toULongLong();
        cds.cbData = DWORD(record.size());
        cds.lpData = record.constData();
        // For WM_COPYDATA the lParam is the address of the structure in this process; the number
        // given in the fourth argument is dropped.
        arg = LPARAM(reinterpret_cast<intptr_t>(&cds));
    }
    LRESULT r = 0;
    // A posted message brings no result back, so r stays 0 and a successful post is reported as
    // "0". A sent one waits up to 20 seconds for the window's answer.
    const bool sent = f[0] == QLatin1String("post") ? PostMessage(wnd, msg, wp, arg)
                                                     : SendMessageTimeout(wnd, msg, wp, arg, SMTO_ABORTIFHUNG, 20000, &r) != 0;
    const QByteArray answer = sent ? QByteArray::number(r) : "failed: " + LastIPCError().toUtf8();
    ASSERT_TRUE(vctest::writeFile(qEnvironmentVariable("VC_COMPANION_RESULT"), answer));
}

// Runs the companion and waits for it, serving the window meanwhile; what it got back.
QString Companion(const QStringList &AArgs, const QByteArray &ARecord = {})
{
    // Holds the record and the result file, and removes both when the function returns; the answer
    // is read before that.
    QTemporaryDir dir;
    QStringList args = AArgs;
    // A null array means that no record was given. An empty but non-null one would still be
    // written and passed on.
    if (!ARecord.isNull()) {
        vctest::writeFile(dir.filePath(QStringLiteral("record")), ARecord);
        args << dir.filePath(QStringLiteral("record"));
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VC_COMPANION_SEND"), args.join(u' '));
    env.insert(QStringLiteral("VC_COMPANION_RESULT"), dir.filePath(QStringLiteral("result")));
    p.setProcessEnvironment(env);
    p.setProgram(QCoreApplication::applicationFilePath());
    p.setArguments({QStringLiteral("--gtest_filter=CompanionPeer.Send")});
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child's own test report is discarded so that it does not mix with this run's; its error
    // output is still passed through.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted())
        return QStringLiteral("not started");
    // The wait has to keep the event loop running: the companion's sent message is answered by the
    // window in this very process, and a blocking wait would hold both up until the send times
    // out. 60 seconds leave room for the companion's own 20.
    if (!vctest::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 60000))
        return QStringLiteral("still running");
    return QString::fromUtf8(vctest::readFile(dir.filePath(QStringLiteral("result"))));
}

// Sends ARecord as WM_COPYDATA with AKind as its dwData and returns the window's answer as text.
// Both message parameters are 0, since the companion puts in the structure's address itself.
QString Record(HWND AWnd, ULONG_PTR AKind, const QByteArray &ARecord)
{
    return Companion({QStringLiteral("send"), QString::number(AWnd), QString::number(WM_COPYDATA),
                      QStringLiteral("0"), QStringLiteral("0"), QString::number(AKind)},
                     ARecord);
}

// Lays out the record by hand: seven day characters at 0, a zero byte at 7, the time as a double
// at 8 and the command in UTF-16 from 16. The rest stays zero and so ends the command. With 4120
// bytes the command has 4104, or 2052 UTF-16 units, and must fit with its terminator.
QByteArray LibraryUpdateRecord(const char *ADays, double ATime, const QString &ACommand, int ASize = 4120)
{
    QByteArray b(ASize, '\0');
    std::memcpy(b.data(), ADays, 7);
    std::memcpy(b.data() + 8, &ATime, sizeof ATime);
    std::memcpy(b.data() + 16, ACommand.utf16(), size_t(ACommand.size()) * 2);
    return b;
}

// ---- the shown window, composed as the player composes it -----------------------------------

class Connections : public mainwindowtest::UserWindowTest
{
protected:
    void SetUp() override
    {
        // The base creates the window without showing it; each test that needs the start calls
        // show() itself, after its own preparations.
        UserWindowTest::SetUp();
        SetMainLogService(&Log);
        // A main window closed by an earlier test leaves playlists silent.
        SetPlaybackShutdown(false);
        RegisterPlaylistTabFrames();
        ComposeSchedulerLists();
        // The schedule list outlives a test, so events left over would spoil the exact comparisons
        // of names and rows.
        ClearAllEvents(false);
    }
    void TearDown() override
    {
        // Events go while the scheduler lists are still composed, and the window goes last. The
        // log service is detached on the way, as it points at a member of this fixture.
        ClearAllEvents(false);
        LeaveSchedulerLists();
        // An empty registration takes back the playlist frame that SetUp registered for this zone
        // type.
        RegisterZoneFrame(ttPlaylist, {});
        SetMainLogService(nullptr);
        UserWindowTest::TearDown();
    }
    // Names in list order, duplicates included, so a comparison also checks the order and number
    // of events.
    QStringList TaskNames() const
    {
        QStringList l;
        for (int i = 0; i < ScheduleList().Count(); ++i)
            l << ScheduleList()[i]->TaskName;
        return l;
    }
    // The main scheduler panel's rows.
    QStringList PanelRows() const
    {
        // Goes through the top-level rows and leaves out those that carry no event. The order is
        // the panel's and may differ from that of TaskNames.
        QStringList l;
        TSchedulerModel *m = Form->MainSchedulerFr->Model();
        for (int i = 0; i < m->rowCount(); ++i)
            if (const TSchedulerNode *n = m->Node(m->index(i, 0)); n && n->Event)
                l << n->Event->TaskName;
        return l;
    }
    // Compares the end of a line, so that whatever the log puts before the text does not matter.
    bool Logged(const QString &AText) const
    {
        return std::any_of(Log.Lines.begin(), Log.Lines.end(), [&](const QString &L) { return L.endsWith(AText); });
    }

    // SetUp hands out a pointer to this object, so it has to stay valid until TearDown resets the
    // service.
    playouttest::TKeptMainLog Log;
    QTemporaryDir Tmp;
};

TEST_F(Connections, LibraryProgramsUpdateEventReachesTheScheduler)
{
    Form->show();
    ASSERT_TRUE(Form->MainSchedulerFr);
    const HWND w = Form->Handle();
    // Events is the whole list expected after the case, not what the case adds. The three refused
    // records come first and must leave it empty; the first is 4119 bytes long against the full
    // 4120.
    const struct
    {
        const char *What;
        QByteArray Record;
        const char *Answer;
        QStringList Events;
    } cases[] = {
        {"a record one byte short", LibraryUpdateRecord("1111100", 0.25, QStringLiteral("makelibrary Rock"), 4119), "0", {}},
        {"not a makelibrary command", LibraryUpdateRecord("1111100", 0.25, QStringLiteral("run /bin/true")), "0", {}},
        {"a time that is no time of day", LibraryUpdateRecord("1111100", 3.5, QStringLiteral("makelibrary Rock")), "0", {}},
        {"a whole record", LibraryUpdateRecord("1111100", 0.25, QStringLiteral("makelibrary <bpm>Rock|/music ")), "1",
         {QStringLiteral("LibraryUpdate-Rock")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // The answer tells the sender whether the record was taken: "1" for the one that makes an
        // event, "0" for those refused.
        EXPECT_EQ(Record(w, 0x80D0, c.Record), QLatin1String(c.Answer));
        EXPECT_EQ(TaskNames(), c.Events);
    }
    ASSERT_EQ(ScheduleList().Count(), 1);
    const TSchedule *e = ScheduleList()[0];
    // The blank at the end of the command is gone, while the <bpm> mark and the path stay. The
    // task name takes just the part between them, Rock.
    EXPECT_EQ(e->FileName, "makelibrary <bpm>Rock|/music");
    EXPECT_DOUBLE_EQ(e->Time, 0.25);
    EXPECT_TRUE(e->UseDaysOfWeek);
    // The length is given because the day characters are compared as exactly seven bytes, without
    // relying on a terminator.
    EXPECT_EQ(QByteArray(e->Days.data(), 7), "1111100");
    // The panel shows it at once.
    EXPECT_EQ(PanelRows(), QStringList{QStringLiteral("LibraryUpdate-Rock")});
}

TEST_F(Connections, AdvertisementEventsFileReplacesTheEarlierAdvertisements)
{
    Form->show();
    // Carries the same task name as the entries in the file and is the one to be replaced; the
    // News event below has another name and must survive.
    auto ad = std::make_unique<TSchedule>();
    ad->TaskName = QStringLiteral("[Spotwright]");
    ad->FileName = QStringLiteral("old-ad.wav");
    ScheduleList().Add(std::move(ad));
    auto own = std::make_unique<TSchedule>();
    own->TaskName = QStringLiteral("News");
    ScheduleList().Add(std::move(own));
    const QString file = Tmp.filePath(QStringLiteral("ads.sdl"));
    // The file starts with a UTF-8 byte order mark and has CRLF line ends, so reading both is part
    // of what is tested.
    ASSERT_TRUE(vctest::writeFile(file, "\xEF\xBB\xBF[a]\r\nTaskName=[Spotwright]\r\nFileName=ad.wav\r\n"
                                        "[b]\r\nTaskName=[Spotwright]\r\nFileName=ad2.wav\r\n"));
    // The path takes 1025 UTF-16 units, which is 2050 bytes; the clear flag follows at 2050 and
    // one byte is left over. The copy is capped at 1025 units so that a long path cannot run into
    // the flag.
    const auto record = [](const QString &APath, bool AClear) {
        QByteArray b(2052, '\0');
        std::memcpy(b.data(), APath.utf16(), size_t(std::min<qsizetype>(APath.size(), 1025)) * 2);
        b[2050] = AClear ? 1 : 0;
        return b;
    };
    // A file that is not there changes nothing.
    EXPECT_EQ(Record(Form->Handle(), 0x8089, record(Tmp.filePath(QStringLiteral("gone.sdl")), true)), "0");
    // The clear flag was set, yet the old advertisement is still there: a file that cannot be
    // loaded must not cost the events already scheduled.
    EXPECT_EQ(TaskNames(), (QStringList{"[Spotwright]", "News"}));
    EXPECT_TRUE(Logged(QStringLiteral("Spotwright: unable to load events file \"%1\": File not found")
                           .arg(Tmp.filePath(QStringLiteral("gone.sdl")))));

    // The answer is "0" here as well as for the missing file, so success has to be read from the
    // list and the log.
    EXPECT_EQ(Record(Form->Handle(), 0x8089, record(file, true)), "0");
    QStringList actions;
    for (int i = 0; i < ScheduleList().Count(); ++i)
        actions << ScheduleList()[i]->FileName;
    // The empty entry is News, which was given no file name. It keeps its place, old-ad.wav is
    // gone and the new events follow in file order.
    EXPECT_EQ(actions, (QStringList{"", "ad.wav", "ad2.wav"}));
    EXPECT_TRUE(Logged(QStringLiteral("Spotwright: events successfully updated")));
    QStringList rows = PanelRows();
    // Sorting takes the panel's row order out of the comparison. N comes before the bracket in
    // character order, so News is first.
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"News", "[Spotwright]", "[Spotwright]"}));
}

TEST_F(Connections, HandedOverPlaylistNeedsTheRightToEditPlaylists)
{
    Form->show();
    ASSERT_NE(PlaybackControl, nullptr);
    ASSERT_NE(PlaybackControl->GetPlaylistIdx(), -1);
    IPlaylistFrame *fr = PlaybackControl->PlaylistFr();
    ASSERT_TRUE(fr && fr->Playlist());
    TPlaylist *pl = fr->Playlist();
    // The library program's temporary playlist of two tracks.
    QStringList tracks;
    for (const char *name : {"one", "two"}) {
        tracks << Tmp.filePath(QLatin1String(name) + QStringLiteral(".wav"));
        // A tenth of a second of mono sound: 4410 samples at 44100 per second.
        ASSERT_TRUE(vctest::writeFloatWav(tracks.back(), std::vector<float>(4410, 0.1f), 1, 44100));
    }
    // The message carries no path; both sides know the list by this fixed name, whose folder may
    // not exist yet.
    const QString list = GetLibraryTempPlaylistFileName();
    QDir().mkpath(QFileInfo(list).absolutePath());
    ASSERT_TRUE(vctest::writeFile(list, ("#EXTM3U\n" + tracks.join(u'\n') + u'\n').toUtf8()));

    const struct
    {
        const char *What;
        TUACPerms Perms;
        int Rows;
        bool Told;
    } cases[] = {
        {"without the right", UACPermBit(ucPlayback), 0, true},
        {"with the right", UACPermBit(ucEditPlaylist), 2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Starts each case from an empty list, so that the count afterwards is the number of
        // tracks handed over.
        pl->ClearPlaylist(TPlaylistClearFlag::cfAll);
        LoginWith(c.Perms);
        Boxes.clear();
        // As the companions do: the readiness check, then the playlist posted (Trackvault's
        // file, at the end).
        EXPECT_EQ(Companion({"send", QString::number(Form->Handle()), QString::number(WM_APP + 0x6A), "0", "0"}),
                  "10000");
        // Posting returns before the window has acted, so "0" says just that the message went; the
        // outcome has to be waited for.
        EXPECT_EQ(Companion({"post", QString::number(Form->Handle()), QString::number(WM_APP + 0x69), "1", "1"}), "0");
        // The refused case expects 0 rows, which the cleared list already has. Waiting for the
        // count would end at once there, so that case waits for the message box.
        ASSERT_TRUE(vctest::waitUntil([&] { return c.Told ? !Boxes.isEmpty() : pl->Count() == c.Rows; }, 20000));
        // The condition is never true, so this runs the full 100 ms and gives surplus rows or a
        // late message box time to appear.
        vctest::waitUntil([] { return false; }, 100);
        EXPECT_EQ(pl->Count(), c.Rows);
        EXPECT_EQ(!Boxes.isEmpty(), c.Told);
        if (c.Rows == 2) {
            EXPECT_EQ(pl->GetPlaylistItem(0)->FN, tracks[0]);
            EXPECT_EQ(pl->GetPlaylistItem(1)->FN, tracks[1]);
        }
    }
}

// The stored keys as the hot-key dialog stores them: slot 3 (Next track) Alt+N, slot 8
// (Pause) Ctrl+Shift+F2.
TEST_F(Connections, ProfilesGlobalHotKeysAreRegisteredAtStartAndAfterEachLoad)
{
    ASSERT_NE(VcWndProc, nullptr);
    // Builds a full set of 18 slot values, where 0 stands for no key, from the few slots that are
    // named.
    const auto keys = [](std::initializer_list<std::pair<int, int>> ASlots) {
        QList<int> l(18, 0);
        for (const auto &[slot, value] : ASlots)
            l[slot] = value;
        return l;
    };
    const QList<int> first = keys({{3, HotKeyAlt | 0x4E}, {8, HotKeyCtrl | HotKeyShift | 0x71}});
    const QList<int> second = keys({{1, HotKeyAlt | 0x50}});
    // Writes the keys into the shared profile object before saving it, so each call also changes
    // what the window holds at the moment.
    const auto save = [&](const QString &AName, const QList<int> &AKeys) {
        for (int i = 0; i < 18; ++i)
            Profile()->HotKeysGlobal->Items(i)->Value = AKeys[i];
        const QString path = Dir + u'/' + AName;
        EXPECT_TRUE(Form->SaveProfile(path));
        return path;
    };
    const QString a = save(QStringLiteral("A.prf"), first);
    const QString b = save(QStringLiteral("B.prf"), second);
    // The last save leaves the profile in memory without keys, so those seen after the start can
    // only come from loading A.prf.
    save(QStringLiteral("Work.prf"), keys({}));

    // On a private X server the keys are really grabbed; without one the platform layer
    // says why and only the registration can be seen.
    vctest::TXvfb x;
    // Both are needed: the server to grab the keys on and xdotool to press them.
    const bool haveX = vctest::haveProgram(QStringLiteral("xdotool")) && x.Start();
    // Puts the environment back however the test ends, a failed ASSERT included. It is declared
    // after the X server and so destroyed before it. A variable that was empty is treated like one
    // that was not set.
    struct TSession
    {
        const QByteArray Display = qgetenv("DISPLAY"), Type = qgetenv("XDG_SESSION_TYPE"),
                         Wayland = qgetenv("WAYLAND_DISPLAY");
        ~TSession()
        {
            for (const auto &[name, value] : {std::pair{"DISPLAY", Display}, std::pair{"XDG_SESSION_TYPE", Type},
                                              std::pair{"WAYLAND_DISPLAY", Wayland}})
                if (value.isEmpty())
                    qunsetenv(name);
                else
                    qputenv(name, value);
        }
    } session;
    // Has to happen before the window is shown, since the start registers the keys. The two
    // session variables go so that nothing points to the real desktop session any more.
    if (haveX) {
        qputenv("DISPLAY", x.Display.toLocal8Bit());
        qunsetenv("XDG_SESSION_TYPE");
        qunsetenv("WAYLAND_DISPLAY");
    }
    // The right is needed for the key press further down: without it, Next track would be refused
    // instead of logged.
    LoginWith(UACPermBit(ucPlayback));
    SetProfileFileName(a);
    Form->show(); // the start loads the last profile
    // The stored values can be compared without an X server; the active ids below are the slots
    // really grabbed, here the two with a value other than 0.
    EXPECT_EQ(VcWndProc->HotKeys(), first);
    if (haveX) {
        EXPECT_EQ(VcWndProc->ActiveHotKeyIds(), (QList<int>{3, 8}));
        ASSERT_EQ(x.Xdotool({QStringLiteral("key"), QStringLiteral("alt+n")}), 0);
        // The exit code of xdotool shows only that the key was pressed. The log line proves that
        // the press reached the command, and it arrives later, hence the wait.
        EXPECT_TRUE(vctest::waitUntil([&] { return Logged(QStringLiteral("Next track")); }, 10000));
    }
    Form->LoadProfile(b);
    // A load replaces the whole set: slots 3 and 8 are released and slot 1 alone is active.
    EXPECT_EQ(VcWndProc->HotKeys(), second);
    if (haveX)
        EXPECT_EQ(VcWndProc->ActiveHotKeyIds(), QList<int>{1});
    else
        std::fprintf(stderr, "no private X server: the keys were registered, not pressed\n");
}

// What the desktop reports for a key (its slot) runs the button's command, with the
// button's own right check.
TEST_F(Connections, GlobalHotKeyRunsItsButtonsCommand)
{
    Form->show();
    // Slot 3 appears with and without the playback right. Without rights, slots 1, 2, 3 and 8 tell
    // the user, while 0, 4, 5 and 17 stay silent.
    const struct
    {
        int Slot;
        TUACPerms Perms;
        const char *Logged; // a main-log line the command writes, or none
        bool Told;          // the user is told of the missing right
    } cases[] = {
        {3, UACPermBit(ucPlayback), "Next track", false},
        {1, 0, nullptr, true}, {2, 0, nullptr, true}, {3, 0, nullptr, true}, {8, 0, nullptr, true},
        {4, 0, nullptr, false}, {5, 0, nullptr, false}, {0, 0, nullptr, false}, {17, 0, nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Slot);
        LoginWith(c.Perms);
        Boxes.clear();
        // Cleared for each case, so that a line found afterwards was written by this key.
        Log.Lines.clear();
        // Delivers the slot as wParam, as a pressed key would, so no real grab is needed. The send
        // returns after the message has been handled, and the checks can follow directly.
        SendMessage(TdmPlayer::VcWndHandle(), WM_HOTKEY, WPARAM(c.Slot), 0);
        EXPECT_EQ(!Boxes.isEmpty(), c.Told) << Boxes.join(u'|').toStdString();
        if (c.Logged) {
            EXPECT_TRUE(Logged(QLatin1String(c.Logged))) << Log.Lines.join(u'|').toStdString();
        }
    }
}

TEST_F(Connections, TrayIsMadeAtStartAndItsHintFollowsTheTitle)
{
    // The tray belongs to the start: it does not exist until the window is shown.
    EXPECT_EQ(Form->Tray(), nullptr);
    Form->show();
    TdmPlayerTray *tray = Form->Tray();
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(tray->TrayIcon1.isVisible());
    const QString profile = QFileInfo(ProfileFileName()).completeBaseName();
    // The hint joins the user's text, the title and the profile name in brackets. With Work.prf
    // loaded the second case gives "Studio 2 Artist - Song (Work)"; a title of blanks alone counts
    // as none, and the program's name takes its place.
    const struct
    {
        const char *UserText, *Title, *Hint;
    } cases[] = {
        {"", "Artist - Song", "Artist - Song (%1)"},
        {"Studio 2", "Artist - Song", "Studio 2 Artist - Song (%1)"},
        {"", "   ", "Vellacast (%1)"},
    };
    for (const auto &c : cases) {
        // Set before the title, because the hint is looked at right after SetNowPlaying.
        PlayerIni()->UserTrayText = QString::fromUtf8(c.UserText);
        Form->SetNowPlaying(QString::fromUtf8(c.Title));
        EXPECT_EQ(tray->TrayIcon1.toolTip(), QString::fromUtf8(c.Hint).arg(profile)) << c.Title;
    }
    PlayerIni()->UserTrayText.clear();
}

TEST_F(Connections, RelayedTitleBecomesTheRelayStatusHint)
{
    Form->show();
    // Kept and put back at the end, as the player settings are shared with the tests that follow.
    const QString format = PlayerIni()->RelayTitleFormat;
    const struct
    {
        const char *Format, *Title, *Hint;
    } cases[] = {
        {"Live: %relaytitle", "Guest Show", "Live: Guest Show"},
        {"%relaytitle", "Late Jazz", "Late Jazz"},
    };
    for (const auto &c : cases) {
        // The format is in place before the title arrives; %relaytitle in it is replaced by the
        // title, so "Live: %relaytitle" with Guest Show gives "Live: Guest Show".
        PlayerIni()->RelayTitleFormat = QString::fromUtf8(c.Format);
        // As the relay's stream reader reports a title.
        Dm->OnRelayTitle(QString::fromUtf8(c.Title));
        EXPECT_EQ(Form->lbRelayStatus->toolTip(), QString::fromUtf8(c.Hint));
    }
    PlayerIni()->RelayTitleFormat = format;
}

} // namespace
