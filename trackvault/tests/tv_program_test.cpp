// The real Trackvault program offscreen in private XDG folders with two libraries: its
// endpoint's title, the track editor's request answered with the file-name record, the
// pre-listen notice passed on to a stand-in player endpoint, what a stop signal leaves and
// what a crash leaves.
#include "core/trackfilehandover.h"
#include "core/tracklisthandover.h"
#include "data/db_sqlite.h"
#include "platform/winapi/ipc_common.h"
#include "platform/winapi/ipc_window.h"
#include "testsupport/testutil.h"
#include "trackvault/frm_library.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace vc::tv;

// SetUp prepares private folders, settings and a database that the started program will find; each
// test then calls Start and waits for the window. Nothing of the user's own data folders is used,
// because the child inherits the environment set here.
class TrackvaultProgram : public ::testing::Test
{
protected:
    QTemporaryDir Runtime, Home;
    QString D; // the data folder
    QHash<QByteArray, QByteArray> OldEnv;
    std::unique_ptr<QProcess> P;
    // The id that the database gives to the Rock library, needed again when base.ini is checked.
    int32_t Rock = -1;

    // The first value noted is the one to restore, so each name is set once per test; a second
    // call would replace it.
    void SetEnv(const char *AName, const QByteArray &AValue)
    {
        OldEnv.insert(AName, qgetenv(AName));
        qputenv(AName, AValue);
    }
    void SetUp() override
    {
        ASSERT_TRUE(Runtime.isValid() && Home.isValid());
        QFile::setPermissions(Runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        SetEnv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime.path()));
        SetEnv("XDG_DATA_HOME", QFile::encodeName(Home.filePath("data")));
        SetEnv("XDG_CONFIG_HOME", QFile::encodeName(Home.filePath("config")));
        SetEnv("HOME", QFile::encodeName(Home.path()));
        SetEnv("QT_QPA_PLATFORM", "offscreen");
        vc::ipc::ResetEndpointFolder();
        vc::AllowTrackFileMessages();
        // These messages cross from one process to another and go to endpoints of this test.
        for (UINT m : {WM_TV_PRELISTEN_MUTE, vc::kTrackListReady})
            AllowMessageBetweenPrograms(m);
        D = Home.filePath("data/vellacast/Vellacast_build/");
        ASSERT_TRUE(QDir().mkpath(D));
        ASSERT_TRUE(vctest::writeFile(D + "system.ini", "object TSystemIni\r\n  OutputDevice = <\r\n    item\r\n"
                                                        "      DevType = odMixer\r\n      Method = 0\r\n"
                                                        "      DeviceID = ':decode'\r\n    end>\r\nend\r\n"));
        // Two libraries in the shared track database, the last one used reopened at start.
        TdmSQLite db;
        // The database lies one folder above D, beside the build's own data folder.
        db.Connect(Home.filePath("data/vellacast/tracks.db"));
        ASSERT_TRUE(db.PingResult());
        int32_t jazz = -1;
        ASSERT_TRUE(db.LibraryCreate("Rock", Rock));
        ASSERT_TRUE(db.LibraryCreate("Jazz", jazz));
        for (const char *fn : {"/m/one.mp3", "/m/two.mp3"})
            ASSERT_TRUE(db.LibraryAddTrack(Rock, db.GetTrackId(QString::fromLatin1(fn), true), QString::fromLatin1(fn)));
        // Closed before the program is started and opens the same file.
        db.Disconnect();
        // The id of Rock goes in as the last library used, which is why the tests wait for the
        // title "Trackvault - Rock" and not for Jazz.
        ASSERT_TRUE(vctest::writeFile(D + "base.ini", QStringLiteral("object TBaseIni\r\n  LastBaseId = %1\r\nend\r\n")
                                                          .arg(Rock)
                                                          .toUtf8()));
    }
    // Killing a process that has already ended does nothing, so this serves both a finished test
    // and a failed one. The endpoint folder is reset after the environment is back.
    void TearDown() override
    {
        if (P) {
            P->kill();
            P->waitForFinished(10000);
        }
        for (auto it = OldEnv.begin(); it != OldEnv.end(); ++it)
            qputenv(it.key().constData(), it.value());
        vc::ipc::ResetEndpointFolder();
    }
    void Start(const QStringList &AArgs)
    {
        P = std::make_unique<QProcess>();
        P->setProcessChannelMode(QProcess::MergedChannels);
        P->start(QStringLiteral(VC_TRACKVAULT_PATH), AArgs);
        ASSERT_TRUE(P->waitForStarted(10000));
    }
    // The title includes the library's name, so a match also shows that the library was opened.
    // Returns 0 when no such window appears within 60 seconds.
    HWND WaitWindow(const QString &ATitle)
    {
        HWND w = 0;
        vctest::waitUntil([&] { return (w = FindWindow("TLibraryFrm", ATitle)) != 0; }, 60000);
        return w;
    }
};

TEST_F(TrackvaultProgram, MessagesThenStopSignal)
{
    QList<std::pair<UINT, WPARAM>> atPlayer;
    // Stands in for the player under the player's window class and notes each message it gets. The
    // lambda refers to atPlayer, so the endpoint is deallocated at the end of the test, while the
    // list still exists.
    const HWND player = AllocateHWnd([&](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT {
        atPlayer.append({m, wp});
        return m == vc::kTrackListReady ? 10000 : 0;
    }, "TForm1");
    ASSERT_NE(player, 0u);
    Start({QStringLiteral("-playerwnd=%1").arg(player), "-profile=/p/x.ini"});
    const HWND lib = WaitWindow("Trackvault - Rock");
    ASSERT_NE(lib, 0u) << P->readAll().constData();

    // The track editor asks for the next track with nothing selected, then the editor's
    // pre-listen notice goes on to the player.
    QList<QByteArray> records;
    QList<UINT> got;
    const HWND editor = AllocateHWnd([&](HWND, UINT m, WPARAM, LPARAM lp) -> LRESULT {
        got << m;
        if (m == WM_COPYDATA) {
            const auto *cd = reinterpret_cast<const COPYDATASTRUCT *>(lp);
            records << QByteArray(static_cast<const char *>(cd->lpData), int(cd->cbData));
        }
        return 1;
    });
    // The last parameter carries the editor's handle, which is where the answer goes.
    ASSERT_TRUE(PostMessage(lib, vc::kTrackFileRequest, 1, LPARAM(editor)));
    ASSERT_TRUE(vctest::waitUntil([&] { return !got.isEmpty(); }, 30000));
    // With nothing selected there is a single answer, kTrackFileNone, and no WM_COPYDATA record
    // before it.
    EXPECT_EQ(got, QList<UINT>({vc::kTrackFileNone}));
    ASSERT_TRUE(PostMessage(lib, WM_TV_PRELISTEN_MUTE, 0, 7));
    ASSERT_TRUE(vctest::waitUntil([&] { return !atPlayer.isEmpty(); }, 30000));
    EXPECT_EQ(atPlayer.value(0), std::make_pair(WM_TV_PRELISTEN_MUTE, WPARAM(0)));
    DeallocateHWnd(editor);

    ::kill(pid_t(P->processId()), SIGTERM);
    ASSERT_TRUE(P->waitForFinished(60000));
    // A process killed by the signal itself would be reported as crashed. A normal exit means the
    // program closed in its own way, and the files below show that it saved its settings while
    // doing so.
    EXPECT_EQ(P->exitStatus(), QProcess::NormalExit);
    const QByteArray base = vctest::readFile(D + "base.ini");
    EXPECT_TRUE(base.contains(QStringLiteral("LastBaseId = %1").arg(Rock).toUtf8())) << base.constData();
    EXPECT_TRUE(base.contains("ListColumns")) << base.constData();
    EXPECT_TRUE(vctest::readFile(D + "windowpos.ini").contains("[Trackvault]"));
    DeallocateHWnd(player);
}

TEST_F(TrackvaultProgram, CrashLeavesItsReport)
{
    Start({});
    ASSERT_NE(WaitWindow("Trackvault - Rock"), 0u);
    ::kill(pid_t(P->processId()), SIGSEGV);
    // The report is looked for only after the process has ended, so it is complete by then.
    ASSERT_TRUE(P->waitForFinished(60000));
    EXPECT_NE(P->exitCode(), 0);
    const QStringList reports = QDir(D).entryList({"bugreport_tv_*.txt"});
    // Exactly one report is expected, and the ASSERT also guards the access to the first element
    // below.
    ASSERT_EQ(reports.size(), 1) << QDir(D).entryList().join(' ').toStdString();
    EXPECT_TRUE(vctest::readFile(D + reports[0]).contains("SIGSEGV"));
}

} // namespace
