// The real Spotwright program offscreen in private XDG folders: its endpoint carries the
// title made of the instance name, and a stop signal closes it without a question when
// nothing was edited, keeping the window's place in the profile.
#include "platform/winapi/ipc_common.h"
#include "platform/winapi/ipc_window.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Starts the built program as a child process in temporary folders, waits for its window by title,
// ends it with SIGTERM and reads back the settings it saved. SetUp redirects the environment of
// the test process itself, because the child inherits it and both sides must find the same
// endpoints. TearDown stops a child that is still running before it restores the variables.
class SpotwrightProgram : public ::testing::Test
{
protected:
    QTemporaryDir Runtime, Home;
    QString D; // the data folder, which is the settings folder here
    QHash<QByteArray, QByteArray> OldEnv;
    std::unique_ptr<QProcess> P;

    // Call it once per name in a test: a second call would save the replaced value as the old one.
    void SetEnv(const char *AName, const QByteArray &AValue)
    {
        OldEnv.insert(AName, qgetenv(AName));
        qputenv(AName, AValue);
    }
    void SetUp() override
    {
        ASSERT_TRUE(Runtime.isValid() && Home.isValid());
        // The XDG rules want the runtime folder to be accessible to its owner alone.
        QFile::setPermissions(Runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        SetEnv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime.path()));
        SetEnv("XDG_DATA_HOME", QFile::encodeName(Home.filePath("data")));
        SetEnv("XDG_CONFIG_HOME", QFile::encodeName(Home.filePath("config")));
        SetEnv("HOME", QFile::encodeName(Home.path()));
        SetEnv("QT_QPA_PLATFORM", "offscreen");
        // Has to follow the change of XDG_RUNTIME_DIR, so that the test's own window lookup uses
        // the new folder; TearDown repeats it after restoring the variables.
        vc::ipc::ResetEndpointFolder();
        // Lies below the XDG_DATA_HOME set above. The closing slash matters because file names are
        // appended directly.
        D = Home.filePath("data/vellacast/Vellacast_build/");
        ASSERT_TRUE(QDir().mkpath(D));
        ASSERT_TRUE(vctest::writeFile(D + "system.ini", "object TSystemIni\r\n  OutputDevice = <\r\n    item\r\n"
                                                        "      DevType = odMixer\r\n      Method = 0\r\n"
                                                        "      DeviceID = ':decode'\r\n    end>\r\nend\r\n"));
        ASSERT_TRUE(vctest::writeFile(D + "spotwright.ini", "object TSpotwrightIni\r\n  InstanceName = 'Studio B'\r\n"
                                                            "  FirstRun = False\r\n  Version = 1\r\nend\r\n"));
    }
    void TearDown() override
    {
        // Matters when an assertion left the test early; after a normal run the process has
        // already ended.
        if (P) {
            P->kill();
            P->waitForFinished(10000);
        }
        for (auto it = OldEnv.begin(); it != OldEnv.end(); ++it)
            qputenv(it.key().constData(), it.value());
        vc::ipc::ResetEndpointFolder();
    }
};

TEST_F(SpotwrightProgram, TitleThenStopSignalClosesWithoutQuestion)
{
    P = std::make_unique<QProcess>();
    // Puts error output into the same stream, so that failure messages and the search for the
    // question below cover both.
    P->setProcessChannelMode(QProcess::MergedChannels);
    P->start(QStringLiteral(VC_SPOTWRIGHT_PATH), {});
    ASSERT_TRUE(P->waitForStarted(10000));
    HWND w = 0;
    // The window must be up before the signal is sent, otherwise the test would check an
    // interrupted start instead of an orderly close.
    ASSERT_TRUE(vctest::waitUntil([&] { return (w = FindWindow("TAdsMainFrm", "Studio B - Spotwright")) != 0; }, 60000))
        << P->readAll().constData();
    ::kill(pid_t(P->processId()), SIGTERM);
    ASSERT_TRUE(P->waitForFinished(60000));
    const QByteArray out = P->readAll();
    // QProcess reports CrashExit for a process killed by a signal, so this shows that the program
    // handled SIGTERM and left by itself.
    EXPECT_EQ(P->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(P->exitCode(), 0) << out.constData();
    EXPECT_FALSE(out.contains("Update now?")) << out.constData();
    const QByteArray ini = vctest::readFile(D + "spotwright.ini");
    // SetUp wrote no State line, so finding one proves that the program saved its window's place
    // on the way out.
    EXPECT_TRUE(ini.contains("State = 0")) << ini.constData();
    EXPECT_TRUE(ini.contains("InstanceName = 'Studio B'")) << ini.constData();
}

} // namespace
