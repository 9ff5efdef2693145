// Window messages between threads and between programs. The other program is this test
// executable started again in peer mode (IpcPeer.Serve), so both ends are real processes.
#include "platform/winapi/ipc_common.h"
#include "platform/winapi/ipc_window.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr UINT WM_TEST_DOUBLE = WM_APP + 1;   // result: wParam * 2
constexpr UINT WM_TEST_CALLBACK = WM_APP + 2; // posts WM_TEST_REPLY with lParam + 1 to wParam
constexpr UINT WM_TEST_REPLY = WM_APP + 3;
constexpr UINT WM_TEST_SECRET = WM_APP + 4;   // never declared for other programs
constexpr UINT WM_TEST_HANG = WM_APP + 5;     // the peer stops answering

// Every test runs with its own endpoint folder, so parallel runs do not meet.
class IpcEnv : public ::testing::Test
{
protected:
    QTemporaryDir runtime;
    QByteArray oldRuntime;

    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        vc::ipc::ResetEndpointFolder();
        AllowMessageBetweenPrograms(WM_TEST_DOUBLE);
        AllowMessageBetweenPrograms(WM_TEST_CALLBACK);
        AllowMessageBetweenPrograms(WM_TEST_REPLY);
        AllowMessageBetweenPrograms(WM_TEST_HANG);
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        vc::ipc::ResetEndpointFolder();
    }
};

// --- the peer program -------------------------------------------------------------------

TEST(IpcPeer, Serve)
{
    const QByteArray title = qgetenv("VC_IPC_PEER");
    if (title.isEmpty())
        GTEST_SKIP() << "only runs as the peer of the other tests";
    AllowMessageBetweenPrograms(WM_TEST_DOUBLE);
    AllowMessageBetweenPrograms(WM_TEST_CALLBACK);
    AllowMessageBetweenPrograms(WM_TEST_REPLY);
    AllowMessageBetweenPrograms(WM_TEST_HANG);
    if (qgetenv("VC_IPC_PEER_SECRET") == "1")
        AllowMessageBetweenPrograms(WM_TEST_SECRET);
    HWND w = AllocateHWnd(
        [](HWND, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            switch (msg) {
            case WM_TEST_DOUBLE: return LRESULT(wp * 2);
            case WM_TEST_CALLBACK: PostMessage(HWND(wp), WM_TEST_REPLY, 0, lp + 1); return 1;
            case WM_TEST_SECRET: return 77;
            case WM_TEST_HANG:
                for (;;)
                    pause();
            case WM_COPYDATA: {
                const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(lp);
                int64_t sum = int64_t(cds->dwData);
                for (DWORD i = 0; i < cds->cbData; ++i)
                    sum += static_cast<const uint8_t *>(cds->lpData)[i];
                return sum;
            }
            }
            return 0;
        },
        "VcTestPeer", QString::fromUtf8(title));
    ASSERT_NE(w, 0u) << LastIPCError().toStdString();
    QCoreApplication::exec();
}

class TPeer
{
public:
    explicit TPeer(const QString &ATitle, bool ASecret = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VC_IPC_PEER", ATitle);
        env.insert("VC_IPC_PEER_SECRET", ASecret ? "1" : "0");
        P.setProcessEnvironment(env);
        P.setProgram(QCoreApplication::applicationFilePath());
        P.setArguments({"--gtest_filter=IpcPeer.Serve"});
        P.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        P.setStandardOutputFile(QProcess::nullDevice());
        P.start();
        Started = P.waitForStarted();
        vctest::waitUntil([&] { return (Wnd = FindWindow("VcTestPeer", ATitle)) != 0; }, 10000);
    }
    ~TPeer()
    {
        P.kill();
        P.waitForFinished();
    }
    QProcess P;
    bool Started = false;
    HWND Wnd = 0;
};

// --- tests ------------------------------------------------------------------------------

using IpcFolder = IpcEnv;

TEST_F(IpcFolder, IsMadePrivateAndMustBeOurs)
{
    const QString folder = vc::ipc::EndpointFolder();
    ASSERT_EQ(folder, runtime.path() + "/vellacast");
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A folder left open to others is closed again.
    chmod(QFile::encodeName(folder).constData(), 0755);
    vc::ipc::ResetEndpointFolder();
    ASSERT_EQ(vc::ipc::EndpointFolder(), folder);
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link in its place is refused (it could point anywhere).
    QDir(folder).removeRecursively();
    QDir().mkpath(runtime.path() + "/elsewhere");
    ASSERT_TRUE(QFile::link(runtime.path() + "/elsewhere", folder));
    vc::ipc::ResetEndpointFolder();
    QString error;
    EXPECT_EQ(vc::ipc::EndpointFolder(&error), QString());
    EXPECT_EQ(error, folder + " is not a folder.");
    EXPECT_EQ(AllocateHWnd([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }), 0u);

    if (geteuid() == 0) {
        QFile::remove(folder);
        QDir().mkpath(folder);
        ASSERT_EQ(chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        vc::ipc::ResetEndpointFolder();
        EXPECT_EQ(vc::ipc::EndpointFolder(&error), QString());
        EXPECT_EQ(error, folder + " belongs to another user.");
    }
}

using IpcLocal = IpcEnv;

TEST_F(IpcLocal, SendPostFindAndDestroy)
{
    QList<UINT> posted;
    HWND w = AllocateHWnd(
        [&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
            if (msg == WM_TEST_DOUBLE)
                return LRESULT(wp * 2);
            posted.append(msg);
            return 0;
        },
        "VcLocal", "first title");
    ASSERT_NE(w, 0u);
    EXPECT_EQ(SendMessage(w, WM_TEST_DOUBLE, 21, 0), 42);
    EXPECT_TRUE(PostMessage(w, WM_APP + 9, 0, 0));
    EXPECT_TRUE(posted.isEmpty()); // queued, not run at once
    ASSERT_TRUE(vctest::waitUntil([&] { return posted == QList<UINT>{WM_APP + 9}; }));

    // From another thread the procedure still runs on the window's thread.
    // The answer crosses threads while this one pumps the window's messages.
    std::atomic<LRESULT> fromThread{0};
    std::atomic<bool> sent{false};
    std::thread t([&] {
        LRESULT answer = 0;
        const bool ok = SendMessageTimeout(w, WM_TEST_DOUBLE, 5, 0, SMTO_ABORTIFHUNG, 10000, &answer);
        sent = ok;
        fromThread = answer;
    });
    vctest::waitUntil([&] { return fromThread.load() != 0; });
    t.join();
    EXPECT_TRUE(sent.load());
    EXPECT_EQ(fromThread.load(), 10);

    EXPECT_EQ(FindWindow("vclocal", "FIRST TITLE"), w); // case does not count
    EXPECT_TRUE(SetWindowText(w, "second"));
    EXPECT_EQ(FindWindow("VcLocal", "first title"), 0u);
    EXPECT_EQ(FindWindow("VcLocal", "second"), w);
    EXPECT_EQ(FindWindow("", "second"), w);
    EXPECT_EQ(GetClassName(w), "VcLocal");
    EXPECT_EQ(GetWindowProcessId(w), qint64(getpid()));

    DeallocateHWnd(w);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(FindWindow("VcLocal", ""), 0u);
    LRESULT r;
    EXPECT_EQ(SendMessageTimeout(w, WM_TEST_DOUBLE, 1, 0, 0, 1000, &r), 0);
    EXPECT_FALSE(PostMessage(w, WM_TEST_DOUBLE, 1, 0));
}

TEST_F(IpcLocal, ACopyDataSentAcrossThreadsIsTheReceiversOwnCopy)
{
    QByteArray seen;
    HWND w = AllocateHWnd([&](HWND, UINT msg, WPARAM, LPARAM lp) -> LRESULT {
        if (msg != WM_COPYDATA)
            return 0;
        const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(lp);
        seen = QByteArray(static_cast<const char *>(cds->lpData), cds->cbData);
        return LRESULT(cds->dwData);
    });
    std::atomic<LRESULT> r{0};
    std::thread t([&] {
        QByteArray bytes("payload");
        COPYDATASTRUCT cds;
        cds.dwData = 9;
        cds.cbData = DWORD(bytes.size());
        cds.lpData = bytes.constData();
        LRESULT answer = 0;
        SendMessageTimeout(w, WM_COPYDATA, 0, LPARAM(reinterpret_cast<intptr_t>(&cds)), 0, 10000, &answer);
        r = answer;
    });
    vctest::waitUntil([&] { return r.load() != 0; });
    t.join();
    EXPECT_EQ(r.load(), 9);
    EXPECT_EQ(seen, "payload");
    EXPECT_FALSE(PostMessage(w, WM_COPYDATA, 0, 0)); // bytes cannot be posted
    DeallocateHWnd(w);
}

TEST_F(IpcLocal, AnInProcessWindowHasNoEndpointAndIsNotListed)
{
    QList<WPARAM> got;
    HWND w = AllocateLocalHWnd(
        [&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
            if (msg == WM_TEST_DOUBLE)
                return LRESULT(wp * 2);
            got.append(wp);
            return 0;
        },
        "VcHidden");
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(GetClassName(w), "VcHidden");
    EXPECT_EQ(SendMessage(w, WM_TEST_DOUBLE, 4, 0), 8);
    EXPECT_TRUE(PostMessage(w, WM_APP + 9, 3, 0));
    ASSERT_TRUE(vctest::waitUntil([&] { return got == QList<WPARAM>{3}; }));
    // Nothing another program could connect to or find.
    EXPECT_FALSE(QFile::exists(vc::ipc::WindowSocketPath(w)));
    EXPECT_FALSE(EnumWindows().contains(w));
    EXPECT_EQ(FindWindow("VcHidden", ""), 0u);
    EXPECT_TRUE(SetWindowText(w, "renamed"));
    EXPECT_EQ(GetWindowText(w), "renamed");
    DeallocateHWnd(w);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(PostMessage(w, WM_APP + 9, 0, 0));
}

using IpcRemote = IpcEnv;

TEST_F(IpcRemote, MessagesAndCopyDataBetweenPrograms)
{
    TPeer peer("peer one");
    ASSERT_TRUE(peer.Started);
    ASSERT_NE(peer.Wnd, 0u);
    EXPECT_EQ(GetWindowProcessId(peer.Wnd), peer.P.processId());
    EXPECT_EQ(GetClassName(peer.Wnd), "VcTestPeer");

    LRESULT r = 0;
    ASSERT_NE(SendMessageTimeout(peer.Wnd, WM_TEST_DOUBLE, 1000, 0, SMTO_ABORTIFHUNG, 10000, &r), 0)
        << LastIPCError().toStdString();
    EXPECT_EQ(r, 2000);

    QByteArray big(1 << 20, '\x01');
    COPYDATASTRUCT cds;
    cds.dwData = 5;
    cds.cbData = DWORD(big.size());
    cds.lpData = big.constData();
    ASSERT_NE(SendMessageTimeout(peer.Wnd, WM_COPYDATA, 0, LPARAM(reinterpret_cast<intptr_t>(&cds)),
                                 0, 10000, &r),
              0);
    EXPECT_EQ(r, 5 + (1 << 20));

    // Only this process's own window of a class is "ours": the peer's is never taken.
    EXPECT_EQ(FindOwnWindow("VcTestPeer"), 0u);
    const HWND own = AllocateHWnd([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, "VcTestPeer");
    EXPECT_EQ(FindOwnWindow("VcTestPeer"), own);
    EXPECT_EQ(FindOwnWindow("vctestpeer"), 0u);
    DeallocateHWnd(own);

    // The peer answers by posting back to a window of ours.
    LPARAM reply = 0;
    HWND mine = AllocateHWnd([&](HWND, UINT msg, WPARAM, LPARAM lp) -> LRESULT {
        if (msg == WM_TEST_REPLY)
            reply = lp;
        return 0;
    });
    EXPECT_TRUE(PostMessage(peer.Wnd, WM_TEST_CALLBACK, mine, 41));
    EXPECT_TRUE(vctest::waitUntil([&] { return reply == 42; }, 10000));
    DeallocateHWnd(mine);
}

TEST_F(IpcRemote, AMessageNotDeclaredForOtherProgramsNeverCrosses)
{
    // The sender refuses it ...
    TPeer open("open peer", true);
    ASSERT_NE(open.Wnd, 0u);
    LRESULT r = 0;
    EXPECT_EQ(SendMessageTimeout(open.Wnd, WM_TEST_SECRET, 0, 0, 0, 5000, &r), 0);
    EXPECT_EQ(LastIPCError(), "Message 0x8004 may not be sent to another program.");
    // ... and so does a receiver that has not declared it, whatever the sender thinks.
    TPeer closed("closed peer", false);
    ASSERT_NE(closed.Wnd, 0u);
    AllowMessageBetweenPrograms(WM_TEST_SECRET);
    EXPECT_EQ(SendMessageTimeout(closed.Wnd, WM_TEST_SECRET, 0, 0, 0, 5000, &r), 0);
    EXPECT_EQ(LastIPCError(), "The window refused message 0x8004.");
    EXPECT_NE(SendMessageTimeout(open.Wnd, WM_TEST_SECRET, 0, 0, 0, 5000, &r), 0);
    EXPECT_EQ(r, 77);
}

TEST_F(IpcRemote, OversizedRecordIsRefusedBeforeAllocation)
{
    TPeer peer("size peer");
    ASSERT_NE(peer.Wnd, 0u);
    // A hand-made frame that announces 1 GiB of WM_COPYDATA bytes.
    QString error;
    const int fd = vc::ipc::ConnectLocal(vc::ipc::WindowSocketPath(peer.Wnd), vc::ipc::DeadlineAfter(5000), &error);
    ASSERT_GE(fd, 0) << error.toStdString();
    QByteArray frame;
    vc::ipc::PutU32(frame, 0x314D4356);
    vc::ipc::PutU32(frame, 2);
    vc::ipc::PutU64(frame, peer.Wnd);
    vc::ipc::PutU32(frame, WM_COPYDATA);
    vc::ipc::PutU32(frame, 0);
    vc::ipc::PutU64(frame, 0);
    vc::ipc::PutU64(frame, 0);
    vc::ipc::PutU64(frame, 0);
    vc::ipc::PutU32(frame, 1u << 30);
    vc::ipc::PutU32(frame, 0);
    ASSERT_TRUE(vc::ipc::WriteAll(fd, frame.constData(), size_t(frame.size()), vc::ipc::DeadlineAfter(5000)));
    char reply[16];
    bool eof = false;
    EXPECT_FALSE(vc::ipc::ReadAll(fd, reply, sizeof reply, vc::ipc::DeadlineAfter(10000), &eof));
    EXPECT_TRUE(eof); // dropped without an answer
    close(fd);
    // The peer is unharmed.
    LRESULT r = 0;
    EXPECT_NE(SendMessageTimeout(peer.Wnd, WM_TEST_DOUBLE, 3, 0, 0, 10000, &r), 0);
    EXPECT_EQ(r, 6);
}

TEST_F(IpcRemote, AnEndedOrHungProgramFailsTheSend)
{
    TPeer peer("hang peer");
    ASSERT_NE(peer.Wnd, 0u);
    LRESULT r = 0;
    const int64_t t0 = vc::ipc::NowMs();
    EXPECT_EQ(SendMessageTimeout(peer.Wnd, WM_TEST_HANG, 0, 0, SMTO_ABORTIFHUNG, 300, &r), 0);
    EXPECT_GE(vc::ipc::NowMs() - t0, 290);
    EXPECT_EQ(LastIPCError(), "The window did not answer in time.");
    // A killed program is found out at once, not after the time-out.
    peer.P.kill();
    peer.P.waitForFinished();
    EXPECT_EQ(SendMessageTimeout(peer.Wnd, WM_TEST_DOUBLE, 1, 0, 0, 60000, &r), 0);
    EXPECT_FALSE(IsWindow(peer.Wnd));
}

// A process of another user that reaches the socket is turned away by the peer check.
TEST_F(IpcRemote, APeerOfAnotherUserIsRefused)
{
    if (geteuid() != 0 || !vctest::haveProgram("setpriv"))
        GTEST_SKIP() << "needs root to run a client as another user (see IpcCheck.SameUser)";
    QByteArray called;
    HWND w = AllocateHWnd([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        called = "yes";
        return msg;
    });
    ASSERT_NE(w, 0u);
    const QString sock = vc::ipc::WindowSocketPath(w);
    // Open the way so that the other user can reach the socket at all.
    chmod(QFile::encodeName(runtime.path()).constData(), 0755);
    chmod(QFile::encodeName(vc::ipc::EndpointFolder()).constData(), 0711);
    chmod(QFile::encodeName(sock).constData(), 0777);
    QByteArray frame;
    vc::ipc::PutU32(frame, 0x314D4356);
    vc::ipc::PutU32(frame, 2);
    vc::ipc::PutU64(frame, w);
    vc::ipc::PutU32(frame, WM_TEST_DOUBLE);
    vc::ipc::PutU32(frame, 0);
    vc::ipc::PutU64(frame, 4);
    vc::ipc::PutU64(frame, 0);
    vc::ipc::PutU64(frame, 0);
    vc::ipc::PutU64(frame, 0);
    const QString script = QStringLiteral(
        "import socket,sys\n"
        "s=socket.socket(socket.AF_UNIX)\n"
        "s.connect(sys.argv[1])\n"
        "s.sendall(bytes.fromhex(sys.argv[2]))\n"
        "print('reply:' + s.recv(64).hex())\n");
    QProcess p;
    p.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/usr/bin/python3",
                        "-c", script, sock, QString::fromLatin1(frame.toHex())});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(vctest::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 20000));
    const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
    // Turned away before or after it wrote its frame: closed, reset or a broken pipe.
    EXPECT_TRUE(out.contains("reply:\n") || out.contains("Connection reset") || out.contains("BrokenPipeError"))
        << out.toStdString();
    EXPECT_TRUE(called.isEmpty());
    // Our own messages still get through.
    EXPECT_EQ(SendMessage(w, WM_TEST_DOUBLE, 0, 0), LRESULT(WM_TEST_DOUBLE));
    DeallocateHWnd(w);
}

TEST(IpcCheck, SameUser)
{
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    EXPECT_TRUE(vc::ipc::PeerIsSameUser(sv[0]));
    EXPECT_EQ(vc::ipc::PeerProcessId(sv[0]), qint64(getpid()));
    close(sv[0]);
    close(sv[1]);
    EXPECT_FALSE(vc::ipc::PeerIsSameUser(-1)); // no peer to check: refused
}

} // namespace
