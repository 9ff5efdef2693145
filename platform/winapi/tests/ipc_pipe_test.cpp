// Message-mode named pipes over local sockets.
#include "platform/winapi/ipc_pipe.h"
#include "testsupport/testutil.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using vc::ipc::TNamedPipeClient;
using vc::ipc::TNamedPipeServer;

class IpcPipe : public ::testing::Test
{
protected:
    QTemporaryDir runtime;
    QByteArray oldRuntime;
    TNamedPipeServer server;

    void SetUp() override
    {
        oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        vc::ipc::ResetEndpointFolder();
        ASSERT_TRUE(server.Create("\\\\.\\pipe\\vellacast_pipe_42")) << server.Error().toStdString();
    }
    void TearDown() override
    {
        server.Close();
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        vc::ipc::ResetEndpointFolder();
    }
};

TEST_F(IpcPipe, EachWriteArrivesAsOneMessageUntilTheClientCloses)
{
    EXPECT_EQ(server.Path(), runtime.path() + "/vellacast/vellacast_pipe_42");
    bool written = false;
    std::thread writer([&] {
        TNamedPipeClient client;
        written = client.Open("vellacast_pipe_42", 250) && client.WriteMessage("first") &&
                  client.WriteMessage(QByteArray()) && client.WriteMessage(QByteArray(300000, 'z'));
        client.Close();
    });
    ASSERT_EQ(server.Connect(5000), TNamedPipeServer::TWait::Ready);
    QByteArray m;
    ASSERT_EQ(server.ReadMessage(m, 5000), TNamedPipeServer::TRead::Message);
    EXPECT_EQ(m, "first");
    ASSERT_EQ(server.ReadMessage(m, 5000), TNamedPipeServer::TRead::Message);
    EXPECT_TRUE(m.isEmpty());
    ASSERT_EQ(server.ReadMessage(m, 5000), TNamedPipeServer::TRead::Message);
    EXPECT_EQ(m, QByteArray(300000, 'z'));
    EXPECT_EQ(server.ReadMessage(m, 5000), TNamedPipeServer::TRead::Closed);
    writer.join();
    EXPECT_TRUE(written);
}

TEST_F(IpcPipe, InterruptWakesAWaitingServer)
{
    TNamedPipeServer::TWait result = TNamedPipeServer::TWait::Failed;
    std::thread t([&] { result = server.Connect(-1); });
    server.Interrupt();
    t.join();
    EXPECT_EQ(result, TNamedPipeServer::TWait::Interrupted);
    EXPECT_EQ(server.Connect(0), TNamedPipeServer::TWait::Interrupted); // stays until reset
    server.ResetInterrupt();
    EXPECT_EQ(server.Connect(0), TNamedPipeServer::TWait::TimedOut);
}

TEST_F(IpcPipe, AMessageAboveTheBoundIsRefused)
{
    TNamedPipeClient client;
    ASSERT_TRUE(client.Open("vellacast_pipe_42", 250));
    ASSERT_TRUE(client.WriteMessage(QByteArray(2000, 'a')));
    ASSERT_EQ(server.Connect(5000), TNamedPipeServer::TWait::Ready);
    QByteArray m;
    EXPECT_EQ(server.ReadMessage(m, 5000, 1000), TNamedPipeServer::TRead::TooLarge);
    EXPECT_EQ(server.Error(), "A pipe message of 2000 bytes is more than the 1000 allowed.");
    EXPECT_FALSE(server.IsConnected());
}

TEST_F(IpcPipe, NamesAndMissingPipes)
{
    QString error;
    EXPECT_EQ(vc::ipc::PipeSocketPath("../x", &error), QString());
    EXPECT_EQ(error, "Invalid pipe name: ../x");
    EXPECT_EQ(vc::ipc::PipeSocketPath("a/b"), QString());
    TNamedPipeClient client;
    const int64_t t0 = vc::ipc::NowMs();
    EXPECT_FALSE(client.Open("vellacast_pipe_7", 250));
    EXPECT_GE(vc::ipc::NowMs() - t0, 240); // waited for the pipe to appear
    EXPECT_FALSE(client.WriteMessage("x"));
    EXPECT_EQ(client.Error(), "The pipe is not open.");
}

TEST_F(IpcPipe, AClientOfAnotherUserIsTurnedAway)
{
    if (geteuid() != 0 || !vctest::haveProgram("setpriv"))
        GTEST_SKIP() << "needs root to run a client as another user (see IpcCheck.SameUser)";
    chmod(QFile::encodeName(runtime.path()).constData(), 0755);
    chmod(QFile::encodeName(vc::ipc::EndpointFolder()).constData(), 0711);
    chmod(QFile::encodeName(server.Path()).constData(), 0777);
    const QString script = QStringLiteral(
        "import socket,sys\n"
        "s=socket.socket(socket.AF_UNIX)\n"
        "s.connect(sys.argv[1])\n"
        "s.sendall(b'\\x05\\x00\\x00\\x00hello')\n"
        "s.close()\n");
    QProcess p;
    p.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/usr/bin/python3",
                        "-c", script, server.Path()});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The stranger's connection was waiting; the server drops it and goes on waiting.
    EXPECT_EQ(server.Connect(300), TNamedPipeServer::TWait::TimedOut);
    TNamedPipeClient ours;
    ASSERT_TRUE(ours.Open("vellacast_pipe_42", 250));
    ASSERT_TRUE(ours.WriteMessage("ours"));
    ASSERT_EQ(server.Connect(5000), TNamedPipeServer::TWait::Ready);
    QByteArray m;
    ASSERT_EQ(server.ReadMessage(m, 5000), TNamedPipeServer::TRead::Message);
    EXPECT_EQ(m, "ours");
}

} // namespace
