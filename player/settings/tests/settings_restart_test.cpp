// The restart OK offers, with real processes: a stand-in player running the real options
// dialog, the real guard restarting it from a program folder whose path has blanks, and
// a stand-in old guard that must be ended only once the new one runs.
#include "testsupport/testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class SettingsRestart : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        ProgramFolder = Root.filePath(QStringLiteral("program folder"));
        DataFolder = Root.filePath(QStringLiteral("data folder"));
        ASSERT_TRUE(QDir().mkpath(ProgramFolder));
        ASSERT_TRUE(QDir().mkpath(DataFolder));
        Probe = ProgramFolder + QStringLiteral("/the player");
        ASSERT_TRUE(Place(QStringLiteral(VC_RESTART_PROBE), Probe));
        // The old guard: any program the player can tell by its name.
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        ASSERT_FALSE(sleep.isEmpty());
        ASSERT_TRUE(QDir().mkpath(Root.filePath(QStringLiteral("old guard"))));
        const QString old = Root.filePath(QStringLiteral("old guard/vellacast_guard"));
        ASSERT_TRUE(QFile::copy(sleep, old));
        ASSERT_TRUE(QFile::setPermissions(old, QFile::ReadOwner | QFile::ExeOwner));
        OldGuard.start(old, {QStringLiteral("120")});
        ASSERT_TRUE(OldGuard.waitForStarted());
    }
    void TearDown() override
    {
        if (OldGuard.state() != QProcess::NotRunning) {
            OldGuard.kill();
            OldGuard.waitForFinished();
        }
    }
    // A link where the build's file system allows it (the probe is large), else a copy.
    static bool Place(const QString &AFrom, const QString &ATo)
    {
        if (::link(QFile::encodeName(AFrom).constData(), QFile::encodeName(ATo).constData()) == 0)
            return true;
        return QFile::copy(AFrom, ATo);
    }
    // The processes now running the probe program. One whose parent runs it too is left out:
    // a sanitizer's leak check at exit runs in a task its process clones, which shows as one
    // more process of the same program (the player itself is restarted by the guard only).
    int RunningProbes() const
    {
        QSet<QString> probes;
        QList<QString> parents;
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (pid.toLongLong() <= 0)
                continue;
            if (QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget() != Probe)
                continue;
            probes.insert(pid);
            QFile status(QStringLiteral("/proc/") + pid + QStringLiteral("/status"));
            QString parent;
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray &line : status.readAll().split('\n'))
                    if (line.startsWith("PPid:"))
                        parent = QString::fromLatin1(line.mid(5).trimmed());
            parents.append(parent);
        }
        int n = 0;
        for (const QString &parent : parents)
            if (!probes.contains(parent))
                ++n;
        return n;
    }
    QStringList LogLines() const
    {
        QFile f(DataFolder + QStringLiteral("/probe.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Runs the probe with OK pressed and samples every 50 ms, until ADone holds for the log
    // and no probe runs (at most 60 s: a bound against hangs only).
    void RunProbe(const std::function<bool(const QStringList &)> &ADone)
    {
        QProcess first;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VC_PROBE_DIR"), DataFolder);
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(Probe, {QStringLiteral("--ok"), QString::number(OldGuard.processId())});
        ASSERT_TRUE(first.waitForStarted());
        QElapsedTimer t;
        t.start();
        for (;;) {
            MaxProbes = std::max(MaxProbes, RunningProbes());
            first.waitForFinished(0);
            if (first.state() == QProcess::NotRunning && ADone(LogLines()) && RunningProbes() == 0)
                break;
            ASSERT_LT(t.elapsed(), 60000) << LogLines().join(QLatin1Char('\n')).toStdString();
            QThread::msleep(50);
        }
        FirstExit = first.exitCode();
    }

    QTemporaryDir Root{QFileInfo(QStringLiteral(VC_RESTART_PROBE)).absolutePath() + QStringLiteral("/restart test XXXXXX")};
    QString ProgramFolder, DataFolder, Probe;
    QProcess OldGuard;
    int MaxProbes = 0;
    int FirstExit = -1;
};

TEST_F(SettingsRestart, OkRestartsThePlayerThroughTheGuardWhichStartsItAgainWithoutArguments)
{
    ASSERT_TRUE(Place(QStringLiteral(VC_GUARD_PROGRAM), ProgramFolder + QStringLiteral("/vellacast_guard")));
    RunProbe([](const QStringList &ALines) { return !ALines.isEmpty() && ALines.last().startsWith(QStringLiteral("device ")); });
    const QStringList lines = LogLines();
    const std::string all = lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(lines.size(), 9) << all;
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("start "))) << all;
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" args=--ok %1").arg(OldGuard.processId()))) << all;
    EXPECT_EQ(lines[1].left(15), QStringLiteral("box Restart req")) << all;
    EXPECT_EQ(lines[2], QStringLiteral("profile ") + DataFolder + QStringLiteral("/Profile/main.prf"));
    EXPECT_EQ(lines[3], QStringLiteral("ok 1"));
    EXPECT_EQ(lines[4], QStringLiteral("guard 0")); // the old guard was ended
    EXPECT_EQ(lines[5], QStringLiteral("close 1"));
    EXPECT_EQ(lines[6], QStringLiteral("end"));
    // The guard's start: no arguments, a new process, and the changed settings read.
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("start "))) << all;
    EXPECT_TRUE(lines[7].endsWith(QStringLiteral(" args="))) << all;
    EXPECT_NE(lines[7].section(QLatin1Char(' '), 1, 1), lines[0].section(QLatin1Char(' '), 1, 1));
    EXPECT_EQ(lines[8], QStringLiteral("device :default"));
    EXPECT_EQ(MaxProbes, 1);
    EXPECT_EQ(FirstExit, 0);
    EXPECT_TRUE(OldGuard.waitForFinished(20000)); // a bound against hangs only
    EXPECT_EQ(OldGuard.exitStatus(), QProcess::CrashExit); // ended by its signal
}

TEST_F(SettingsRestart, WithoutAGuardInTheProgramFolderThePlayerRunsOnAndKeepsItsGuard)
{
    RunProbe([](const QStringList &ALines) { return ALines.contains(QStringLiteral("end")); });
    const QStringList lines = LogLines();
    const std::string all = lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(lines.size(), 8) << all;
    EXPECT_EQ(lines[1].left(15), QStringLiteral("box Restart req")) << all;
    const QString failed = QStringLiteral("box Error: Unable to restart Vellacast: ");
    EXPECT_TRUE(lines[3].startsWith(failed) && lines[3].size() > failed.size()) << all;
    EXPECT_EQ(lines[4], QStringLiteral("ok 1"));
    EXPECT_EQ(lines[5], QStringLiteral("guard %1").arg(OldGuard.processId()));
    EXPECT_EQ(lines[6], QStringLiteral("running on"));
    EXPECT_EQ(lines[7], QStringLiteral("end"));
    EXPECT_EQ(FirstExit, 0);
    EXPECT_EQ(MaxProbes, 1);
    EXPECT_EQ(OldGuard.state(), QProcess::Running);
}

} // namespace
