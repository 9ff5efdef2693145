// The virtual sound card dialog with a stand-in installer: a shell script whose exit code is
// the count, and which takes 3 s to add one.
#include "player/settings/frm_vac.h"
#include "player/settings/tests/settings_testutil.h"

#include "testsupport/testutil.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh folder, so the count starts at 2 and the call log starts empty. The count
// file carries the number from one run of the script to the next, since each run is a new process.
class Vac : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Script = Dir.filePath(QStringLiteral("vcinst"));
        const QString count = Dir.filePath(QStringLiteral("count"));
        const QString log = Dir.filePath(QStringLiteral("calls"));
        ASSERT_TRUE(vctest::writeFile(count, "2\n"));
        // %1 is the log and %2 the count file. Operation 0 matches no case and just reports. With
        // 2 on file, operation 1 sleeps, writes 3 and exits with 3; operation 2 then writes 2 and
        // exits with 2.
        ASSERT_TRUE(vctest::writeFile(
            Script, QStringLiteral("#!/bin/sh\n"
                                   "echo \"$#:$1:$2\" >> '%1'\n"
                                   "n=$(cat '%2')\n"
                                   "case \"$2\" in\n"
                                   "  1) sleep 3; n=$((n+1)) ;;\n"
                                   "  2) n=$((n-1)) ;;\n"
                                   "esac\n"
                                   "echo $n > '%2'\n"
                                   "exit $n\n")
                        .arg(log, count)
                        .toUtf8()));
        // A script can be started as a program only with the execute bit.
        // AFailedAddSaysWhyUnderTheCount rewrites this path without setting permissions, so it
        // relies on this call too.
        QFile::setPermissions(Script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList Calls() const
    {
        // The log ends in a newline; skipping empty parts keeps the list size equal to the number
        // of runs.
        return QString::fromUtf8(vctest::readFile(Dir.filePath(QStringLiteral("calls")))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir Dir;
    QString Script;
};

} // namespace

TEST_F(Vac, TheCountIsTheInstallersExitCodeAndAnAddNeverHoldsTheMainThread)
{
    TVacFrm f;
    f.InstallerPath = Script;
    // The spy is attached before show(), which starts the first query. Its count is cumulative, so
    // the waits below expect 1, 2 and 3 signals.
    QSignalSpy shown(&f, &TVacFrm::StatusShown);
    f.show(); // asks for the count
    ASSERT_TRUE(vctest::waitUntil([&] { return shown.count() == 1; }, 30000));
    EXPECT_EQ(f.Count(), 2);
    EXPECT_EQ(f.lbStatus->text(), "Virtual sound cards installed: 2");

    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    // The timer can fire only while this thread's event loop turns, so an add that blocked it
    // would hold the ticks back.
    tick.start(20);
    QTest::mouseClick(f.btAdd, Qt::LeftButton);
    // Checked right after the click with no wait between: the script is still in its 3 s sleep, so
    // the click has returned before the add is done.
    EXPECT_TRUE(f.Running());
    EXPECT_FALSE(f.btAdd->isEnabled());
    EXPECT_FALSE(f.btRemove->isEnabled());
    ASSERT_TRUE(vctest::waitUntil([&] { return shown.count() == 2; }, 60000));
    EXPECT_GT(ticks, 0); // the main thread went on while the installer worked
    EXPECT_EQ(f.Count(), 3);
    EXPECT_TRUE(f.btAdd->isEnabled());

    QTest::mouseClick(f.btRemove, Qt::LeftButton);
    ASSERT_TRUE(vctest::waitUntil([&] { return shown.count() == 3; }, 30000));
    EXPECT_EQ(f.Count(), 2);

    // each call: two arguments, the window id and the operation
    const QStringList calls = Calls();
    // Five runs for three signals: show() asks once, and the add and the removal are each followed
    // by a fresh count query.
    ASSERT_EQ(calls.size(), 5);
    const QString id = QString::number(qulonglong(f.winId()));
    const QStringList ops = {"0", "1", "0", "2", "0"};
    for (int i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i], QStringLiteral("2:%1:%2").arg(id, ops[i]));
}

TEST_F(Vac, NoInstallerCountsNone)
{
    TVacFrm f;
    f.InstallerPath = Dir.filePath(QStringLiteral("not-there"));
    QSignalSpy shown(&f, &TVacFrm::StatusShown);
    f.show();
    ASSERT_TRUE(vctest::waitUntil([&] { return shown.count() == 1; }, 30000));
    const QString why = QStringLiteral("Virtual sound cards installed: 0\nThe installer \"%1\" cannot be started.").arg(f.InstallerPath);
    EXPECT_EQ(f.lbStatus->text(), why);
    QTest::mouseClick(f.btAdd, Qt::LeftButton);
    ASSERT_TRUE(vctest::waitUntil([&] { return shown.count() == 2; }, 30000));
    EXPECT_EQ(f.Count(), 0);
    // The same text as before the click: the reason stands there once and isn't appended again.
    EXPECT_EQ(f.lbStatus->text(), why);
}

TEST_F(Vac, AFailedAddSaysWhyUnderTheCount)
{
    // Both branches exit with 1, so the count reads 1 either way and only the error output tells
    // the add from a query.
    ASSERT_TRUE(vctest::writeFile(Script, "#!/bin/sh\n[ \"$2\" = 1 ] && { echo 'The sound server refused the virtual card: no' >&2; exit 1; }\nexit 1\n"));
    TVacFrm f;
    f.InstallerPath = Script;
    QSignalSpy shown(&f, &TVacFrm::StatusShown);
    f.show();
    ASSERT_TRUE(vctest::waitUntil([&] { return shown.count() == 1; }, 30000));
    EXPECT_EQ(f.lbStatus->text(), "Virtual sound cards installed: 1");
    f.Run(TVacFrm::voAdd);
    ASSERT_TRUE(vctest::waitUntil([&] { return shown.count() == 2; }, 30000));
    EXPECT_EQ(f.lbStatus->text(), "Virtual sound cards installed: 1\nThe sound server refused the virtual card: no");
}

// The real installer on this machine: with no sound server and no loopback card it counts
// none and says why (an add is not tried here: as root it would load a kernel module).
TEST_F(Vac, TheRealInstallerCountsWhatExistsOrSaysWhy)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    // The wait comes first: it is false when pactl can't be started or takes over 5 s. An exit
    // code means something only after a normal exit.
    const bool server = pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
    TVacFrm f;
    f.InstallerPath = QStringLiteral(VC_VCINST_PATH);
    QSignalSpy shown(&f, &TVacFrm::StatusShown);
    f.show();
    ASSERT_TRUE(vctest::waitUntil([&] { return shown.count() == 1; }, 30000));
    const bool loopback = vctest::readFile(QStringLiteral("/proc/asound/cards")).contains("Loopback");
    // With a server or the loopback card the number depends on the machine, so only the start of
    // the text is checked.
    if (server || loopback)
        EXPECT_TRUE(f.lbStatus->text().startsWith(QStringLiteral("Virtual sound cards installed: "))) << f.lbStatus->text().toStdString();
    else
        EXPECT_EQ(f.lbStatus->text(), "Virtual sound cards installed: 0\nNo sound server (PipeWire or PulseAudio) runs and "
                                      "the ALSA loopback card is not loaded.");
}

TEST_F(Vac, AWindowClosedWhileTheInstallerRunsLeavesIt)
{
    {
        TVacFrm f;
        f.InstallerPath = Script;
        QSignalSpy shown(&f, &TVacFrm::StatusShown);
        f.show();
        ASSERT_TRUE(vctest::waitUntil([&] { return shown.count() == 1; }, 30000));
        f.Run(TVacFrm::voAdd);
        // Without this the block could end after the add had finished, and the test would prove
        // nothing about closing midway.
        ASSERT_TRUE(f.Running());
    }
    // the add still completes on its own
    ASSERT_TRUE(vctest::waitUntil([&] { return vctest::readFile(Dir.filePath(QStringLiteral("count"))).trimmed() == "3"; },
                                  60000));
}

TEST_F(Vac, EveryInputIsNamedAndReachedByTab)
{
    TVacFrm f;
    f.InstallerPath = Dir.filePath(QStringLiteral("not-there"));
    QSignalSpy shown(&f, &TVacFrm::StatusShown);
    const QStringList faults = settingstest::KeyboardFaults(&f);
    // Lets the count query end before the dialog is destroyed.
    ASSERT_TRUE(vctest::waitUntil([&] { return shown.count() == 1; }, 30000));
    EXPECT_EQ(faults, QStringList());
}
