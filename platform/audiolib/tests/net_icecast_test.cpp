// The network reader against a real Icecast 2 server fed by ffmpeg; skipped where
// icecast2 or ffmpeg is not installed.
#include "platform/audiolib/net_reader.h"

#include "testsupport/testutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <vector>

using namespace vc::net;

// Everything here is private to this file: the test executable is shared.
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

class NetIcecast : public ::testing::Test {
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
                                  "sine=f=440:d=120", "-c:a", "libmp3lame", "-b:a", "128k", "-content_type",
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

TEST_F(NetIcecast, ReadsTheStreamAndItsTitlesWithSemicolonsAndQuotes)
{
    const QString first = QStringLiteral("AC;DC - Don't Stop");
    ASSERT_TRUE(setTitle(first));

    NetReader r(url("/test"));
    std::mutex m;
    std::vector<QByteArray> metas;
    r.onMetadata = [&](const QByteArray &block, int64_t) {
        std::lock_guard lock(m);
        metas.push_back(block);
    };
    ASSERT_TRUE(r.open()) << r.errorString().toStdString();
    EXPECT_FALSE(r.isIcyResponse());
    EXPECT_GT(r.metaInterval(), 0);
    EXPECT_EQ(r.headerValue("Content-Type"), "audio/mpeg");
    EXPECT_EQ(r.headerValue("icy-name"), "Vellacast Test");

    // Read as a decoder would until a title shows up (the stream runs in real time).
    auto readUntilTitle = [&](const QString &title) {
        std::vector<char> buf(8192);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (r.read(buf.data(), static_cast<int64_t>(buf.size())) <= 0)
                return false;
            std::lock_guard lock(m);
            for (const QByteArray &b : metas)
                if (QString::fromUtf8(parseIcyMetadata(b).streamTitle) == title)
                    return true;
        }
        return false;
    };
    EXPECT_TRUE(readUntilTitle(first));

    const QString second = QStringLiteral("Guns N' Roses - Sweet Child o' Mine; Live");
    ASSERT_TRUE(setTitle(second));
    EXPECT_TRUE(readUntilTitle(second));
    EXPECT_EQ(QString::fromUtf8(parseIcyMetadata(r.metadata()).streamTitle), second);
    EXPECT_GT(r.downloadPosition(), 0);
    EXPECT_EQ(r.error(), NetError::None);
}

} // namespace
