#include "testsupport/icecast.h"

#include "testsupport/testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QUrl>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace vctest {

namespace {

const char SourcePassword[] = "srcpw";
const char AdminUser[] = "admin";
const char AdminPassword[] = "admpw";

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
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
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when nothing listens on the port and it can be bound.
bool probeFree(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// A plain HTTP/1.0 GET on the loopback server; the status code (0 when there was no
// answer), the body in *body. Bounded by socket timeouts so a stuck server cannot hang a test.
int httpGet(int port, const QByteArray &path, const QByteArray &basicAuth, QByteArray *body)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return 0;
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    QByteArray req = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                     + "\r\nUser-Agent: vctest\r\n";
    if (!basicAuth.isEmpty())
        req += "Authorization: Basic " + basicAuth.toBase64() + "\r\n";
    req += "\r\n";
    if (::send(fd, req.constData(), size_t(req.size()), MSG_NOSIGNAL) != req.size()) {
        ::close(fd);
        return 0;
    }
    QByteArray reply;
    char b[4096];
    for (ssize_t n; (n = ::recv(fd, b, sizeof b, 0)) > 0;)
        reply.append(b, qsizetype(n));
    ::close(fd);
    const qsizetype headEnd = reply.indexOf("\r\n\r\n");
    if (headEnd < 0 || !reply.startsWith("HTTP/"))
        return 0;
    if (body)
        *body = reply.mid(headEnd + 4);
    const QList<QByteArray> status = reply.left(reply.indexOf("\r\n")).split(' ');
    return status.size() >= 2 ? status[1].toInt() : 0;
}

} // namespace

IcecastServer::~IcecastServer()
{
    stop();
}

bool IcecastServer::available()
{
    return haveProgram("icecast2") && haveProgram("ffmpeg");
}

bool IcecastServer::start(const IcecastFeed &feed, std::string *why, int burstSize)
{
    if (!dir_.isValid()) {
        *why = "cannot make a temporary folder";
        return false;
    }
    // Icecast 2.4.4 now and then crashes while starting, several starts in a row within
    // the same moment: it is started again on a fresh port, with growing pauses between.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (attempt > 0)
            QThread::msleep(unsigned(250 * attempt));
        if (launch(feed, burstSize, why))
            return true;
        stop();
    }
    return false;
}

void IcecastServer::stop()
{
    for (QProcess *p : {&source_, &server_}) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished();
        }
    }
}

bool IcecastServer::restart(std::string *why)
{
    // Tried again like start (Icecast 2.4.4 now and then crashes while starting), on the
    // same port. A client reconnecting all the while makes those crashes far more likely on
    // a loaded machine, so the tries go on for longer than a fresh start's.
    keepPort_ = true;
    bool ok = false;
    QElapsedTimer spent;
    spent.start();
    for (int attempt = 0; !ok && (attempt < 8 || spent.elapsed() < 40000); ++attempt) {
        stop();
        if (attempt > 0)
            QThread::msleep(unsigned(std::min(250 * attempt, 1500)));
        ok = launch(feed_, burstSize_, why);
    }
    keepPort_ = false;
    return ok;
}

bool IcecastServer::launch(const IcecastFeed &feed, int burstSize, std::string *why)
{
    burstSize_ = burstSize;
    if (!keepPort_ || port_ == 0)
        port_ = freePort();
    const QString d = dir_.path();
    QString extraSockets;
    QString extraPaths;
    if (wantShoutcast_) {
        // Two free ports in a row: listeners on the first, the source on the second.
        do {
            scPort_ = freePort();
        } while (scPort_ >= 65535 || !probeFree(scPort_ + 1));
        extraSockets += QStringLiteral("<listen-socket><port>%1</port><bind-address>127.0.0.1</bind-address>"
                                       "<shoutcast-mount>/sc</shoutcast-mount></listen-socket>")
                            .arg(scPort_);
    }
    if (!tlsPem_.isEmpty()) {
        tlsPort_ = freePort();
        QFile::remove(d + "/tls.pem");
        QFile::copy(tlsPem_, d + "/tls.pem");
        extraSockets += QStringLiteral("<listen-socket><port>%1</port><bind-address>127.0.0.1</bind-address>"
                                       "<ssl>1</ssl></listen-socket>")
                            .arg(tlsPort_);
        extraPaths = QStringLiteral("<ssl-certificate>%1/tls.pem</ssl-certificate>").arg(d);
    }
    QDir().mkpath(d + "/log");
    const QString xml =
        QStringLiteral(
            "<icecast><location>test</location><admin>test@localhost</admin>"
            "<limits><clients>10</clients><sources>2</sources><queue-size>524288</queue-size>"
            "<client-timeout>30</client-timeout><header-timeout>15</header-timeout>"
            "<source-timeout>10</source-timeout><burst-on-connect>1</burst-on-connect>"
            "<burst-size>%3</burst-size></limits>"
            "<authentication><source-password>%4</source-password><relay-password>relpw</relay-password>"
            "<admin-user>%5</admin-user><admin-password>%6</admin-password></authentication>"
            "<hostname>127.0.0.1</hostname>"
            "<listen-socket><port>%1</port><bind-address>127.0.0.1</bind-address></listen-socket>%7"
            "<fileserve>1</fileserve>"
            "<paths><basedir>%2</basedir><logdir>%2/log</logdir><webroot>/usr/share/icecast2/web</webroot>"
            "<adminroot>/usr/share/icecast2/admin</adminroot><pidfile>%2/icecast.pid</pidfile>%8</paths>"
            "<logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel>"
            "</logging><security><chroot>0</chroot></security></icecast>")
            .arg(port_)
            .arg(d)
            .arg(burstSize)
            .arg(QLatin1String(SourcePassword), QLatin1String(AdminUser), QLatin1String(AdminPassword), extraSockets,
                 extraPaths);
    if (!writeFile(d + "/icecast.xml", xml.toUtf8())) {
        *why = "cannot write the configuration";
        return false;
    }
    // Icecast refuses to run as root.
    if (::geteuid() == 0) {
        runProgram("chown", {"-R", "nobody", d});
        QFile::setPermissions(d, QFile::permissions(d) | QFileDevice::ExeOther | QFileDevice::ReadOther);
        server_.start("setpriv",
                      {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "icecast2", "-c", d + "/icecast.xml"});
    } else {
        server_.start("icecast2", {"-c", d + "/icecast.xml"});
    }
    // Readiness is asked with a whole request: a connection that closes without one while
    // Icecast 2.4.4 is still starting crashes it now and then (about one start in ten here).
    if (!server_.waitForStarted()
        || !waitUntil([&] { return server_.state() == QProcess::NotRunning || httpGet(port_, "/status-json.xsl", {}, nullptr) != 0; },
                      15000)
        || server_.state() == QProcess::NotRunning) {
        *why = "icecast did not start: " + diagnostics();
        return false;
    }
    startSource(feed);
    if (!waitForMount(20000)) {
        *why = "the mount did not come up: " + diagnostics();
        return false;
    }
    return true;
}

std::string IcecastServer::diagnostics()
{
    return "server " + std::to_string(server_.exitCode()) + ", source: " + source_.readAllStandardError().toStdString()
           + " server log: " + readFile(dir_.filePath("log/error.log")).right(2000).toStdString();
}

qint64 IcecastServer::serverPid() const
{
    return server_.processId();
}

QByteArray IcecastServer::url(const QByteArray &path) const
{
    return "http://127.0.0.1:" + QByteArray::number(port_) + path;
}

QString IcecastServer::sourceUrl(const QString &mount) const
{
    return QStringLiteral("icecast://source:%1@127.0.0.1:%2%3").arg(QLatin1String(SourcePassword)).arg(port_).arg(mount);
}

void IcecastServer::startSource(const IcecastFeed &feed)
{
    feed_ = feed;
    QStringList args{"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i", feed.filter,
                     "-c:a", "libmp3lame", "-b:a", feed.bitrate, "-content_type", "audio/mpeg"};
    if (!feed.name.isEmpty())
        args << "-ice_name" << feed.name;
    args << "-f" << "mp3" << sourceUrl();
    source_.start("ffmpeg", args);
}

bool IcecastServer::feed(const IcecastFeed &feed, int timeoutMs)
{
    startSource(feed);
    return waitForMount(timeoutMs);
}

void IcecastServer::killSource()
{
    source_.kill();
    source_.waitForFinished();
}

// Waits until the server lists the mount, asking at most every 100 ms; gives up early
// when the server is gone.
bool IcecastServer::waitForMount(int timeoutMs)
{
    lastAsk_.invalidate();
    bool listed = false;
    waitUntil(
        [&] {
            if (server_.state() == QProcess::NotRunning)
                return true;
            if (lastAsk_.isValid() && lastAsk_.elapsed() < 100)
                return false;
            lastAsk_.start();
            if (source_.state() == QProcess::NotRunning) // the server was not quite ready
                startSource(feed_);
            return listed = mountListed();
        },
        timeoutMs);
    return listed;
}

bool IcecastServer::mountListed()
{
    QByteArray json;
    // The mount shows up in its listen address, "http://host:port/test".
    return httpGet(port_, "/status-json.xsl", {}, &json) == 200 && json.contains(QByteArray(Mount) + '"');
}

bool IcecastServer::setTitle(const QString &title)
{
    const QByteArray path = QByteArray("/admin/metadata?mount=") + Mount
                            + "&mode=updinfo&song=" + QUrl::toPercentEncoding(title);
    return httpGet(port_, path, QByteArray(AdminUser) + ':' + AdminPassword, nullptr) == 200;
}

} // namespace vctest
