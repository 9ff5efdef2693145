// The crash layer's freeze check, in a fresh process of this test program: a main thread that
// stops running its event loop gets a report with its own call stack within the bound; a
// paused check, and a resumed one whose loop runs, write none.
#include "core/crashreport.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/select.h>

namespace {

constexpr int Bound = 1000;

void RunLoopFor(int AMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < AMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A blocking call of its own, so the report shows the main thread's stack and not the
// watchdog's (which sleeps in another call).
void BlockInSelect(int AMs)
{
    timeval tv{AMs / 1000, (AMs % 1000) * 1000};
    select(0, nullptr, nullptr, nullptr, &tv);
}

// The probe: what the parent test asks for through VC_FREEZE_PROBE ("<folder>|<case>").
TEST(FreezeProbe, Run)
{
    const QString probe = qEnvironmentVariable("VC_FREEZE_PROBE");
    if (probe.isEmpty())
        GTEST_SKIP() << "run by the freeze tests in a process of its own";
    const QString dir = probe.section(u'|', 0, 0), kind = probe.section(u'|', 1);
    vc::InstallCrashReport(dir + QStringLiteral("/bugreport_"));
    vc::InstallFreezeCheck(Bound);
    RunLoopFor(200);
    if (kind == QLatin1String("paused"))
        vc::PauseFreezeCheck();
    if (kind != QLatin1String("loop"))
        BlockInSelect(Bound * 3);
    if (kind == QLatin1String("paused"))
        vc::ResumeFreezeCheck();
    RunLoopFor(Bound * 2); // a resumed check starts its bound anew
}

QStringList Reports(const QString &ADir)
{
    return QDir(ADir).entryList({QStringLiteral("bugreport_*.txt")}, QDir::Files);
}

QString RunProbe(const QString &AKind, QString *AOutput)
{
    static QTemporaryDir root;
    const QString dir = root.filePath(AKind);
    QDir().mkpath(dir);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VC_FREEZE_PROBE"), dir + u'|' + AKind);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FreezeProbe.Run")});
    EXPECT_TRUE(p.waitForFinished(60000));
    *AOutput = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << AOutput->toStdString();
    return dir;
}

TEST(FreezeCheck, AFrozenMainThreadIsReportedWithItsStack)
{
    QString out;
    const QString dir = RunProbe(QStringLiteral("frozen"), &out);
    const QStringList reports = Reports(dir);
    ASSERT_EQ(reports.size(), 1) << out.toStdString(); // one report per freeze
    const QString text = QString::fromUtf8(vctest::readFile(dir + u'/' + reports.first()));
    EXPECT_TRUE(text.contains(QStringLiteral("exception          : freeze (the main thread has not answered for 1 s)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("main thread call stack:"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("select"))) << "not the main thread's stack:\n" << text.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Freeze: the main thread has not answered"))) << out.toStdString();
}

TEST(FreezeCheck, APausedCheckOrARunningLoopReportsNothing)
{
    for (const char *kind : {"paused", "loop"}) {
        QString out;
        EXPECT_TRUE(Reports(RunProbe(QLatin1String(kind), &out)).isEmpty()) << kind << "\n" << out.toStdString();
    }
}

} // namespace
