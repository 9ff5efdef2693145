// The library program against the real player, offscreen: the scheduled update's record
// reaches the player's window, which adds the event and keeps "LibraryUpdate-Rock" with
// the command in its event file; tracks handed over land in its playlist at the chosen
// place, as its remote interface lists it.
#include "trackvault/tests/tv_window_fixture.h"

#include "controls/frm_toplayer.h"
#include "core/baseini.h"
#include "core/sysutils.h"
#include "platform/winapi/ipc_common.h"
#include "platform/winapi/ipc_window.h"
#include "testsupport/testutil.h"
#include "trackvault/frm_library.h"
#include "trackvault/frm_scheduleupdate.h"
#include "trackvault/tests/tv_testutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QRadioButton>
#include <QPushButton>
#include <QTimer>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QXmlStreamReader>
#include <QDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

using dbtest::Backend;
using namespace vc::tv;

// The started player's window once its start-up is done (the scheduler takes events from
// then on); 0 when it did not get there.
HWND WaitForPlayer(QProcess &APlayer, const QString &ADataFolder)
{
    // Up to 10 seconds for the process and 90 for its start-up. The log is polled, so a log left
    // from an earlier run must be removed before the start, as StartPlayer does.
    if (!APlayer.waitForStarted(10000) ||
        !vctest::waitUntil([&] { return vctest::readFile(ADataFolder + "startup.log").contains("All done"); }, 90000))
        return 0;
    HWND w = 0;
    // The result is not looked at because w says the same: it stays 0 when the time runs out.
    vctest::waitUntil(
        [&] {
            // Both the process and the class must match, so neither another program's window of
            // that class nor another window of this player is taken.
            for (HWND h : EnumWindows())
                if (GetWindowProcessId(h) == APlayer.processId() && GetClassName(h) == QLatin1String("TForm1"))
                    w = h;
            return w != 0;
        },
        30000);
    return w;
}

// Fills in the schedule dialog, lets it send its record to the started player, ends the player and
// reads the event file that it leaves.
TEST(PlayerCheck, ScheduledUpdateBecomesAnEventOfTheRealPlayer)
{
    tvtest::EnsurePrivateSettings();
    QTemporaryDir runtime, home;
    ASSERT_TRUE(runtime.isValid() && home.isValid());
    // The XDG rules ask for a runtime folder that only its owner can enter.
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QHash<QByteArray, QByteArray> oldEnv;
    // Notes the old value before setting the new one. A second call for the same name would note
    // the test's own value, so each name is set once.
    auto setEnv = [&](const char *AName, const QByteArray &AValue) {
        oldEnv.insert(AName, qgetenv(AName));
        qputenv(AName, AValue);
    };
    // Declared before the guard below, so that the guard runs first on leaving and still finds the
    // process, as it does oldEnv.
    std::unique_ptr<QProcess> player;
    const HWND oldPlayer = PlayerWindow();
    // Runs on every way out, also after a failed ASSERT. The player is stopped first, and the
    // endpoint folder is reset last, when XDG_RUNTIME_DIR has its old value again.
    const auto restore = qScopeGuard([&] {
        if (player && player->state() != QProcess::NotRunning) {
            player->kill();
            player->waitForFinished(10000);
        }
        SetPlayerWindow(oldPlayer);
        for (auto it = oldEnv.begin(); it != oldEnv.end(); ++it)
            qputenv(it.key().constData(), it.value());
        vc::ipc::ResetEndpointFolder();
    });
    // A child process inherits the environment it is started with, so all of these are set before
    // the player starts.
    setEnv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    setEnv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    setEnv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    setEnv("HOME", QFile::encodeName(home.path()));
    setEnv("QT_QPA_PLATFORM", "offscreen");
    vc::ipc::ResetEndpointFolder();
    AllowMessageBetweenPrograms(WM_APP + 0x6A);
    const QString d = home.filePath("data/vellacast/Vellacast_build/");
    ASSERT_TRUE(QDir().mkpath(d));
    // Written before the start, so the player finds its output device settings when it comes up.
    ASSERT_TRUE(vctest::writeFile(d + "system.ini", "object TSystemIni\r\n  OutputDevice = <\r\n    item\r\n"
                                                    "      DevType = odMixer\r\n      Method = 0\r\n"
                                                    "      DeviceID = ':decode'\r\n    end>\r\nend\r\n"));

    player = std::make_unique<QProcess>();
    player->setProcessChannelMode(QProcess::MergedChannels);
    player->start(QStringLiteral(VC_PLAYER_PATH), {});
    const HWND w = WaitForPlayer(*player, d);
    ASSERT_NE(w, 0u) << vctest::readFile(d + "startup.log").constData();
    // From here on the library code in this process addresses the started player.
    SetPlayerWindow(w);

    std::vector<QString> boxes, captions;
    const auto old = vc::SetMessageBoxPresenter([&](const QString &T, const QString &C, int) {
        boxes.push_back(T);
        captions.push_back(C);
        return IDOK;
    });
    // Declared after the two lists, so the presenter that refers to them is replaced before they
    // are destroyed.
    const auto restorePresenter = qScopeGuard([&] { vc::SetMessageBoxPresenter(old); });
    TBaseIni ini;
    TScheduleUpdateFrm f(&ini, 0);
    f.FN = QStringLiteral("Rock");
    f.show();
    // Clears the option boxes and the weekday-like cb boxes alike, so that only those checked
    // below count, whatever the form's defaults are.
    for (QCheckBox *c : f.findChildren<QCheckBox *>())
        c->setChecked(false);
    f.chBPM->setChecked(true);
    f.Memo1->setPlainText(QStringLiteral("/music/rock"));
    f.cb[1]->setChecked(true);
    f.cb[3]->setChecked(true);
    f.DateTimePicker1->setTime(QTime(4, 15));
    f.Button2Click();
    // An ASSERT, because the next line reads the first element.
    ASSERT_EQ(boxes.size(), 1u);
    // The player's own output is added to a failure, since the reason may lie in the other
    // process.
    EXPECT_EQ(captions[0], "Success") << boxes[0].toStdString() << "\n" << player->readAll().constData();

    ::kill(pid_t(player->processId()), SIGTERM);
    // The event file is read only after the player has ended, so what it writes on closing is
    // included.
    ASSERT_TRUE(player->waitForFinished(60000));
    EXPECT_EQ(player->exitStatus(), QProcess::NormalExit);
    const QByteArray events = vctest::readFile(d + "Presets/Schedule/Default.sdl");
    EXPECT_TRUE(events.contains("LibraryUpdate-Rock")) << events.constData();
    // The command is put together from the dialog: the checked BPM option gives <bpm>, FN gives
    // "Rock" and the memo line gives "/music/rock".
    EXPECT_TRUE(events.contains(R"(makelibrary <bpm> "Rock"|"/music/rock")")) << events.constData();
}


// The player in the data folder this process uses (its temporary playlist is the one the
// library window writes), with its remote interface on a free loopback port; what it adds
// to the folder goes again afterwards.
class HandOver : public tvtest::LibraryWindow
{
protected:
    // Also works when StartPlayer was never reached or stopped early: Player is null then, and
    // Runtime is empty until the old environment value has been saved.
    void TearDown() override
    {
        if (Player && Player->state() != QProcess::NotRunning) {
            Player->kill();
            Player->waitForFinished(10000);
        }
        SetPlayerWindow(OldPlayer);
        if (!Runtime.isEmpty()) {
            qputenv("XDG_RUNTIME_DIR", OldRuntime);
            vc::ipc::ResetEndpointFolder();
        }
        // Newest first, so a folder is empty when its turn comes.
        for (auto it = Added.rbegin(); it != Added.rend(); ++it)
            QFileInfo(*it).isDir() ? void(QDir().rmdir(*it)) : void(QFile::remove(*it));
        // Files that the test replaced get their old content back, after the removal of what was
        // added.
        for (auto it = Kept.begin(); it != Kept.end(); ++it)
            vctest::writeFile(it.key(), it.value());
        tvtest::LibraryWindow::TearDown();
    }
    // Lists files and folders at all depths, hidden ones too, with their paths. Comparing two such
    // lists shows what appeared between them.
    QStringList Entries() const
    {
        QStringList out;
        QDirIterator it(UsrDir(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    }
    // Saves the content only when the file exists. A file that is new here is not in Kept, so it
    // shows up as added and is removed instead of restored. Call it once per file, or the test's
    // own content would be saved.
    void Keep(const QString &AFile, const QByteArray &AContent)
    {
        if (QFile::exists(AFile))
            Kept.insert(AFile, vctest::readFile(AFile));
        ASSERT_TRUE(vctest::writeFile(AFile, AContent));
    }
    void StartPlayer()
    {
        // Taken before the first Keep, so that ini files created here count as added.
        const QStringList before = Entries();
        Keep(UsrDir() + "system.ini", "object TSystemIni\r\n  OutputDevice = <\r\n    item\r\n"
                                      "      DevType = odMixer\r\n      Method = 0\r\n"
                                      "      DeviceID = ':decode'\r\n    end>\r\nend\r\n");
        Port = vctest::freePort();
        // Port and password must agree with the address that PlayerPlaylist asks.
        Keep(UsrDir() + "player.ini", "object TPlayerIni\r\n  RemoteEnable = True\r\n  RemotePort = " +
                                          QByteArray::number(Port) +
                                          "\r\n  RemotePassword = 'hopw'\r\n  RemoteLocalhostOnly = True\r\nend\r\n");
        // An old log with "All done" in it would end the wait for the player at once.
        QFile::remove(UsrDir() + "startup.log");
        OldRuntime = qgetenv("XDG_RUNTIME_DIR");
        Runtime = RuntimeDir.path();
        QFile::setPermissions(Runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime));
        vc::ipc::ResetEndpointFolder();
        // The player takes the folder it is started from as its data folder when no uid.ini
        // lies there: a hard link (no copy) starts it from this process's folder.
        const QString exe = UsrDir() + "player";
        QFile::remove(exe);
        // A hard link cannot cross file systems, in which case the test is skipped. The skip
        // returns from this function only; the test itself has to look at IsSkipped.
        if (::link(VC_PLAYER_PATH, QFile::encodeName(exe).constData()) != 0)
            GTEST_SKIP() << "the player cannot be linked into " << UsrDir().toStdString() << " (another file system)";
        Player = std::make_unique<QProcess>();
        Player->setProcessChannelMode(QProcess::MergedChannels);
        Player->start(exe, {});
        PlayerWnd = WaitForPlayer(*Player, UsrDir());
        ASSERT_NE(PlayerWnd, 0u) << UsrDir().toStdString() << "\n" << Player->readAll().constData();
        OldPlayer = PlayerWindow();
        SetPlayerWindow(PlayerWnd);
        // Whatever the player adds to the folder is removed after the test.
        Added.clear();
        const QStringList now = Entries();
        for (const QString &e : now)
            if (!before.contains(e) && !Kept.contains(e))
                Added << e;
    }
    void StopPlayer()
    {
        // Whatever appears while the player is closing is found by comparing with this list.
        const QStringList before = Added;
        ::kill(pid_t(Player->processId()), SIGTERM);
        ASSERT_TRUE(Player->waitForFinished(60000));
        for (const QString &e : Entries())
            if (!before.contains(e) && !Kept.contains(e) && !PreTest.contains(e))
                Added << e;
        // A folder's path is the beginning of the paths inside it and sorts before them:
        // "x/Presets", then "x/Presets/a". TearDown walks the list backwards and so removes the
        // file before the folder.
        std::sort(Added.begin(), Added.end());
    }
    // The player's playlist as its remote interface lists it: the file names in order.
    QStringList PlayerPlaylist() const
    {
        QByteArray out;
        // While the player does not answer, the one-line result matches no expected list, so a
        // waiting test simply asks again.
        if (vctest::runProgram(QStringLiteral("curl"),
                               {"-s", "-m", "20", QStringLiteral("http://127.0.0.1:%1/?pass=hopw&action=getplaylist").arg(Port)},
                               &out, 30000) != 0)
            return {QStringLiteral("(no answer)")};
        QStringList files;
        // Drops a leading UTF-8 byte order mark, which is three bytes long, before parsing.
        QXmlStreamReader r(out.startsWith("\xEF\xBB\xBF") ? out.mid(3) : out);
        // The reader is also at its end after a parse error, so a broken answer gives the names
        // read so far and cannot loop for ever.
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("TRACK"))
                files << r.attributes().value(QStringLiteral("FILENAME")).toString();
        return files;
    }
    // Sends the selected rows with the chosen place, as the user would.
    void Send(const QList<int> &ARows, int APos)
    {
        Form->List()->selectionModel()->clearSelection();
        for (int r : ARows)
            Form->List()->selectionModel()->select(Form->Model()->index(r, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // SendToPlayer shows a modal dialog and does not return until it closes. The timer is
        // therefore set first and fires inside the dialog's event loop, where it picks the place
        // and presses Send.
        QTimer::singleShot(0, [APos] {
            auto *f = qobject_cast<TToPlayerFrm *>(QApplication::activeModalWidget());
            ASSERT_NE(f, nullptr);
            f->SetInsPos(APos);
            f->btSend->click();
        });
        Form->SendToPlayer();
    }

    QTemporaryDir RuntimeDir;
    QString Runtime;
    QByteArray OldRuntime;
    std::unique_ptr<QProcess> Player;
    HWND PlayerWnd = 0, OldPlayer = 0;
    int Port = 0;
    // Added holds the paths to remove in TearDown; PreTest holds what was there before the window
    // opened and must stay out of it.
    QStringList Added, PreTest;
    // Old contents of replaced files, by path.
    QMap<QString, QByteArray> Kept;
};

TEST_P(HandOver, TracksLandInThePlayersPlaylistAtTheChosenPlace)
{
    QStringList songs;
    for (const char *n : {"a", "b", "c", "d"}) {
        const QString fn = Media.filePath(QStringLiteral("%1.mp3").arg(QLatin1String(n)));
        ASSERT_EQ(vctest::runProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=2", "-b:a", "64k",
                                                "-metadata", QStringLiteral("title=%1").arg(QLatin1String(n)), fn}),
                  0);
        songs << fn;
    }
    const int32_t lib = NewLib("Rock");
    for (const QString &fn : songs)
        Add(lib, fn, TPlaylistEntry());
    PreTest = Entries();
    Open(lib);
    ASSERT_EQ(Form->Model()->Count(), 4);
    // Expected playlists are built from the rows as the model shows them, which need not be the
    // order in which the songs were added.
    QStringList rows;
    for (int i = 0; i < 4; ++i)
        rows << Form->Model()->Node(i).FN;
    StartPlayer();
    // A failed ASSERT or a skip inside StartPlayer ends only that function, so without this the
    // test would go on with no player.
    if (HasFatalFailure() || IsSkipped())
        return;

    // The end of the empty playlist, then replace it, then the end again.
    Send({0, 1}, 1);
    EXPECT_TRUE(vctest::waitUntil([&] { return PlayerPlaylist() == rows.mid(0, 2); }, 30000)) << PlayerPlaylist().join(" | ").toStdString();
    Send({2}, 4);
    EXPECT_TRUE(vctest::waitUntil([&] { return PlayerPlaylist() == rows.mid(2, 1); }, 30000)) << PlayerPlaylist().join(" | ").toStdString();
    // Rows are sent in list order, not in the order given here: after rows[2] come rows[0] and
    // then rows[3].
    Send({3, 0}, 1);
    EXPECT_TRUE(vctest::waitUntil([&] { return PlayerPlaylist() == QStringList({rows[2], rows[0], rows[3]}); }, 30000))
        << PlayerPlaylist().join(" | ").toStdString();
    EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text.toStdString();
    StopPlayer();
}

// Runs the suite with the SQLite backend only.
INSTANTIATE_TEST_SUITE_P(Db, HandOver, ::testing::Values(Backend::SQLite), dbtest::BackendName);

} // namespace
