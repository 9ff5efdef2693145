// The network stream against a real Icecast 2 server fed by ffmpeg; skipped where
// icecast2 or ffmpeg is not installed.
#include "audio/netstream_stream.h"
#include "platform/audiolib/net_reader.h"
#include "platform/winapi/ipc_window.h"

#include "testsupport/testutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <vector>

using namespace vc::net;

namespace {

namespace {

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    // Probing a port of the ephemeral range can connect the socket to itself.
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (ok && ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &len) == 0 && local.sin_port == addr.sin_port)
        ok = false;
    ::close(fd);
    return ok;
}

class NetStreamIcecastBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!vctest::haveProgram("icecast2") || !vctest::haveProgram("ffmpeg"))
            GTEST_SKIP() << "icecast2 or ffmpeg not installed";
        ASSERT_TRUE(dir_.isValid());
        // Icecast 2.4.4 now and then crashes on a connection that arrives while it is
        // still starting; a crashed server is started again on a fresh port.
        std::string why;
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (launch(&why))
                return;
            stopProcesses();
        }
        FAIL() << why;
    }

    void TearDown() override { stopProcesses(); }

    void stopProcesses()
    {
        for (QProcess *p : {&source_, &server_}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

    bool launch(std::string *why)
    {
        port_ = freePort();
        const QString d = dir_.path();
        QDir().mkpath(d + "/log");
        const QString xml = QStringLiteral(
            "<icecast><location>test</location><admin>test@localhost</admin>"
            "<limits><clients>10</clients><sources>2</sources><queue-size>524288</queue-size>"
            "<client-timeout>30</client-timeout><header-timeout>15</header-timeout>"
            "<source-timeout>10</source-timeout><burst-on-connect>1</burst-on-connect>"
            "<burst-size>65535</burst-size></limits>"
            "<authentication><source-password>srcpw</source-password><relay-password>relpw</relay-password>"
            "<admin-user>admin</admin-user><admin-password>admpw</admin-password></authentication>"
            "<hostname>127.0.0.1</hostname>"
            "<listen-socket><port>%1</port><bind-address>127.0.0.1</bind-address></listen-socket>"
            "<fileserve>1</fileserve>"
            "<paths><basedir>%2</basedir><logdir>%2/log</logdir><webroot>/usr/share/icecast2/web</webroot>"
            "<adminroot>/usr/share/icecast2/admin</adminroot><pidfile>%2/icecast.pid</pidfile></paths>"
            "<logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel>"
            "</logging><security><chroot>0</chroot></security></icecast>")
                                .arg(port_)
                                .arg(d);
        if (!vctest::writeFile(d + "/icecast.xml", xml.toUtf8())) {
            *why = "cannot write the configuration";
            return false;
        }
        // Icecast refuses to run as root.
        if (::geteuid() == 0) {
            vctest::runProgram("chown", {"-R", "nobody", d});
            QFile::setPermissions(d, QFile::permissions(d) | QFileDevice::ExeOther | QFileDevice::ReadOther);
            server_.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "icecast2", "-c",
                                      d + "/icecast.xml"});
        } else {
            server_.start("icecast2", {"-c", d + "/icecast.xml"});
        }
        if (!server_.waitForStarted() || !vctest::waitUntil([&] { return accepts(port_); }, 15000)) {
            *why = "icecast did not start: " + diagnostics();
            return false;
        }
        sourceArgs_ = QStringList{"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                                  "sine=f=440:d=300", "-c:a", "libmp3lame", "-b:a", "128k", "-content_type",
                                  "audio/mpeg", "-ice_name", "Vellacast Test", "-f", "mp3",
                                  QStringLiteral("icecast://source:srcpw@127.0.0.1:%1/test").arg(port_)};
        source_.start("ffmpeg", sourceArgs_);
        bool listed = false;
        vctest::waitUntil([&] { return server_.state() == QProcess::NotRunning || (listed = mountListed()); },
                          20000);
        if (!listed)
            *why = "the mount did not come up: " + diagnostics();
        return listed;
    }

    std::string diagnostics()
    {
        return "server " + std::to_string(server_.exitCode()) + ", source: "
               + source_.readAllStandardError().toStdString()
               + " server log: " + vctest::readFile(dir_.filePath("log/error.log")).right(2000).toStdString();
    }

    // True once the server lists the mount; asked at most every 100 ms.
    bool mountListed()
    {
        if (lastAsk_.isValid() && lastAsk_.elapsed() < 100)
            return false;
        lastAsk_.start();
        if (source_.state() == QProcess::NotRunning) // the server was not quite ready
            source_.start("ffmpeg", sourceArgs_);
        NetReader status(url("/status-json.xsl"));
        if (!status.open())
            return false;
        QByteArray json;
        char b[4096];
        for (int64_t n; (n = status.read(b, sizeof b)) > 0;)
            json.append(b, n);
        return json.contains("/test\"");
    }

    QByteArray url(const QByteArray &path) const { return "http://127.0.0.1:" + QByteArray::number(port_) + path; }

    bool setTitle(const QString &title)
    {
        NetReader admin("http://admin:admpw@127.0.0.1:" + QByteArray::number(port_)
                        + "/admin/metadata?mount=/test&mode=updinfo&song=" + QUrl::toPercentEncoding(title));
        if (!admin.open())
            return false;
        char b[4096];
        while (admin.read(b, sizeof b) > 0) {
        }
        return admin.httpStatus() == 200;
    }

    QTemporaryDir dir_;
    int port_ = 0;
    QProcess server_;
    QProcess source_;
    QStringList sourceArgs_;
    QElapsedTimer lastAsk_;
};

} // namespace

class NetStreamIcecast : public NetStreamIcecastBase {
protected:
    void SetUp() override
    {
        NetStreamIcecastBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        BASS_Init(0, 44100, 0, 0, nullptr);
        wnd_ = AllocateHWnd([this](HWND, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg == WM_NETSTREAM_NOTICE) {
                notices_.push_back(int(wp));
                EXPECT_EQ(lp, 77);
            }
            return 0;
        });
        ASSERT_NE(wnd_, 0u);
    }
    void TearDown() override
    {
        stream_.reset();
        if (wnd_)
            DeallocateHWnd(wnd_);
        if (server_.state() != QProcess::NotRunning)
            ::kill(pid_t(server_.processId()), SIGCONT);
        NetStreamIcecastBase::TearDown();
    }
    bool has(int kind) const { return std::find(notices_.begin(), notices_.end(), kind) != notices_.end(); }
    void connect(int bufferMs, int readTimeoutMs)
    {
        stream_ = std::make_unique<TNetworkStream>(QString::fromUtf8(url("/test")), 77, wnd_, bufferMs, readTimeoutMs);
        stream_->OnError = [this](TNetworkStream *) { ++errors_; };
        mixer_ = stream_->StreamCreate(BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, 2, 200, 0);
        ASSERT_NE(mixer_, 0u);
        ASSERT_TRUE(vctest::waitUntil([&] { return has(nsNoticeConnected) || errors_ > 0; }, 30000));
        ASSERT_EQ(errors_, 0) << stream_->ErrCode();
    }
    HWND wnd_ = 0;
    std::vector<int> notices_;
    int errors_ = 0;
    std::unique_ptr<TNetworkStream> stream_;
    HSTREAM mixer_ = 0;
};

TEST_F(NetStreamIcecast, ConnectsReadsTheStationAndFollowsTitles)
{
    ASSERT_TRUE(setTitle("First; Song"));
    connect(2000, 5000);
    EXPECT_NE(stream_->Chan(), 0u);
    EXPECT_EQ(stream_->StreamName(), "Vellacast Test");
    EXPECT_TRUE(has(nsNoticeStatus));
    EXPECT_TRUE(stream_->CheckStream());
    // Pull the mixer as an output would, so the metadata of the stream is decoded.
    std::vector<float> buf(9600);
    auto pullUntil = [&](const QString &title) {
        return vctest::waitUntil(
            [&] {
                BASS_ChannelGetData(mixer_, buf.data(), DWORD(buf.size() * sizeof(float)));
                return stream_->SongTitle() == title;
            },
            30000);
    };
    EXPECT_TRUE(pullUntil("First; Song")) << stream_->SongTitle().toStdString();
    notices_.clear();
    ASSERT_TRUE(setTitle("Second - It's ; Here"));
    EXPECT_TRUE(pullUntil("Second - It's ; Here")) << stream_->SongTitle().toStdString();
    EXPECT_TRUE(vctest::waitUntil([&] { return has(nsNoticeTitle); }, 10000));
}

TEST_F(NetStreamIcecast, ADroppedConnectionIsNoticed)
{
    connect(500, 3000);
    stream_->UseDisconnectTimeout = true;
    ASSERT_TRUE(stream_->CheckStream());
    source_.kill(); // the source goes: the server closes the listeners
    source_.waitForFinished();
    EXPECT_TRUE(vctest::waitUntil([&] { return !stream_->CheckStream(); }, 20000));
}

TEST_F(NetStreamIcecast, AStalledServerIsNoticed)
{
    connect(500, 1500);
    stream_->UseDisconnectTimeout = true;
    stream_->StallTimeout = 1000;
    stream_->BufferStateCheckEnabled = true;
    ASSERT_TRUE(stream_->CheckStream());
    ::kill(pid_t(server_.processId()), SIGSTOP); // nothing more arrives, the socket stays open
    std::vector<float> buf(9600);
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            BASS_ChannelGetData(mixer_, buf.data(), DWORD(buf.size() * sizeof(float)));
            return !stream_->CheckStream();
        },
        20000));
    ::kill(pid_t(server_.processId()), SIGCONT);
}

TEST_F(NetStreamIcecast, ConnectFailureAfterEveryAttempt)
{
    const QString dead = QStringLiteral("http://127.0.0.1:%1/none").arg(port_);
    stream_ = std::make_unique<TNetworkStream>(dead, 77, wnd_, 1000, 1000);
    stream_->OnError = [this](TNetworkStream *) { ++errors_; };
    QElapsedTimer t;
    t.start();
    stream_->StreamCreate(BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, 3, 300, 0);
    ASSERT_TRUE(vctest::waitUntil([&] { return errors_ > 0; }, 20000));
    EXPECT_GE(t.elapsed(), 900); // three attempts, each followed by its pause
    EXPECT_NE(stream_->ErrCode(), 0);
    EXPECT_TRUE(has(nsNoticeError));
    EXPECT_EQ(stream_->Chan(), 0u);
}

TEST_F(NetStreamIcecast, DestroyedWhileConnectingStaysSilent)
{
    auto s = std::make_unique<TNetworkStream>(QString::fromUtf8(url("/test")), 77, wnd_, 1000, 2000);
    s->StreamCreate(BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, 1, 0, 0);
    s.reset();
    QElapsedTimer t;
    t.start();
    vctest::waitUntil([] { return false; }, 1500);
    EXPECT_FALSE(has(nsNoticeConnected));
}

} // namespace
