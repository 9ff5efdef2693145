// The scheduled library update against the real player, offscreen in private XDG folders:
// the dialog's record reaches the player's window, the player answers that it added the
// event, and its event file holds "LibraryUpdate-Rock" with the command after it ends.
#include "core/baseini.h"
#include "core/sysutils.h"
#include "platform/winapi/ipc_common.h"
#include "platform/winapi/ipc_window.h"
#include "testsupport/testutil.h"
#include "trackvault/frm_library.h"
#include "trackvault/frm_scheduleupdate.h"
#include "trackvault/tests/tv_testutil.h"

#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace vc::tv;

TEST(PlayerCheck, ScheduledUpdateBecomesAnEventOfTheRealPlayer)
{
    tvtest::EnsurePrivateSettings();
    QTemporaryDir runtime, home;
    ASSERT_TRUE(runtime.isValid() && home.isValid());
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QHash<QByteArray, QByteArray> oldEnv;
    auto setEnv = [&](const char *AName, const QByteArray &AValue) {
        oldEnv.insert(AName, qgetenv(AName));
        qputenv(AName, AValue);
    };
    std::unique_ptr<QProcess> player;
    const HWND oldPlayer = PlayerWindow();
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
    setEnv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    setEnv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    setEnv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    setEnv("HOME", QFile::encodeName(home.path()));
    setEnv("QT_QPA_PLATFORM", "offscreen");
    vc::ipc::ResetEndpointFolder();
    AllowMessageBetweenPrograms(WM_APP + 0x6A);
    const QString d = home.filePath("data/vellacast/Vellacast_build/");
    ASSERT_TRUE(QDir().mkpath(d));
    ASSERT_TRUE(vctest::writeFile(d + "system.ini", "object TSystemIni\r\n  OutputDevice = <\r\n    item\r\n"
                                                    "      DevType = odMixer\r\n      Method = 0\r\n"
                                                    "      DeviceID = ':decode'\r\n    end>\r\nend\r\n"));

    player = std::make_unique<QProcess>();
    player->setProcessChannelMode(QProcess::MergedChannels);
    player->start(QStringLiteral(VC_PLAYER_PATH), {});
    ASSERT_TRUE(player->waitForStarted(10000));
    // Ready once its start-up is done: the scheduler takes events from then on.
    ASSERT_TRUE(vctest::waitUntil([&] { return vctest::readFile(d + "startup.log").contains("All done"); }, 90000))
        << vctest::readFile(d + "startup.log").constData();
    HWND w = 0;
    ASSERT_TRUE(vctest::waitUntil(
        [&] {
            for (HWND h : EnumWindows())
                if (GetWindowProcessId(h) == player->processId() && GetClassName(h) == QLatin1String("TForm1"))
                    w = h;
            return w != 0;
        },
        30000));
    SetPlayerWindow(w);

    std::vector<QString> boxes, captions;
    const auto old = vc::SetMessageBoxPresenter([&](const QString &T, const QString &C, int) {
        boxes.push_back(T);
        captions.push_back(C);
        return IDOK;
    });
    const auto restorePresenter = qScopeGuard([&] { vc::SetMessageBoxPresenter(old); });
    TBaseIni ini;
    TScheduleUpdateFrm f(&ini, 0);
    f.FN = QStringLiteral("Rock");
    f.show();
    for (QCheckBox *c : f.findChildren<QCheckBox *>())
        c->setChecked(false);
    f.chBPM->setChecked(true);
    f.Memo1->setPlainText(QStringLiteral("/music/rock"));
    f.cb[1]->setChecked(true);
    f.cb[3]->setChecked(true);
    f.DateTimePicker1->setTime(QTime(4, 15));
    f.Button2Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(captions[0], "Success") << boxes[0].toStdString() << "\n" << player->readAll().constData();

    ::kill(pid_t(player->processId()), SIGTERM);
    ASSERT_TRUE(player->waitForFinished(60000));
    EXPECT_EQ(player->exitStatus(), QProcess::NormalExit);
    const QByteArray events = vctest::readFile(d + "Presets/Schedule/Default.sdl");
    EXPECT_TRUE(events.contains("LibraryUpdate-Rock")) << events.constData();
    EXPECT_TRUE(events.contains(R"(makelibrary <bpm> "Rock"|"/music/rock")")) << events.constData();
}

} // namespace
