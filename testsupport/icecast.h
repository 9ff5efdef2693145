#pragma once
// A private Icecast 2 server on a loopback port, fed by ffmpeg, for the network tests.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace vctest {

// What ffmpeg sends to the mount: a lavfi source encoded to MP3.
struct IcecastFeed {
    QString filter = QStringLiteral("sine=f=440:d=300");
    QString bitrate = QStringLiteral("128k");
    QString name = QStringLiteral("Vellacast Test"); // icy-name; empty sends none
};

class IcecastServer
{
public:
    static constexpr const char *Mount = "/test";

    IcecastServer() = default;
    ~IcecastServer();
    IcecastServer(const IcecastServer &) = delete;
    IcecastServer &operator=(const IcecastServer &) = delete;

    // True when icecast2 and ffmpeg are both installed; tests skip otherwise.
    static bool available();

    // Starts the server and feeds the mount until the server lists it. A server that
    // fails on the way is started again on a fresh port. False with the reason in *why.
    bool start(const IcecastFeed &feed, std::string *why, int burstSize = 65535);
    // Kills the source and the server.
    void stop();
    // After stop: the server and the last feed again on the same port (listeners come back
    // to the same address). False with the reason in *why.
    bool restart(std::string *why);

    // Before start: also listen for Shoutcast 1 sources (mount /sc; the source connects
    // one port above shoutcastPort()), and over TLS with a PEM file holding certificate
    // and key.
    void enableShoutcast() { wantShoutcast_ = true; }
    void enableTls(const QString &pemFile) { tlsPem_ = pemFile; }

    int port() const { return port_; }
    int shoutcastPort() const { return scPort_; }
    int tlsPort() const { return tlsPort_; }
    qint64 serverPid() const;
    bool serverRunning() const { return server_.state() != QProcess::NotRunning; }
    // A listener's address on this server, e.g. url("/test").
    QByteArray url(const QByteArray &path) const;
    // Where a source sends to a mount.
    QString sourceUrl(const QString &mount = QString::fromLatin1(Mount)) const;

    // Starts ffmpeg feeding the mount; does not wait.
    void startSource(const IcecastFeed &feed);
    // Starts the last feed again; does not wait.
    void restartSource() { startSource(feed_); }
    // Starts ffmpeg feeding the mount; true once the server lists the mount.
    bool feed(const IcecastFeed &feed, int timeoutMs = 20000);
    // Drops the source; the server then closes its listeners.
    void killSource();

    // Sets the mount's stream title through the admin interface; true on HTTP 200.
    bool setTitle(const QString &title);
    // True when the server's status lists the mount.
    bool mountListed();

private:
    bool launch(const IcecastFeed &feed, int burstSize, std::string *why);
    bool waitForMount(int timeoutMs);
    std::string diagnostics();

    QTemporaryDir dir_;
    int port_ = 0;
    int scPort_ = 0;
    int tlsPort_ = 0;
    bool wantShoutcast_ = false;
    QString tlsPem_;
    QProcess server_;
    QProcess source_;
    IcecastFeed feed_;
    int burstSize_ = 65535;
    bool keepPort_ = false;
    QElapsedTimer lastAsk_;
};

} // namespace vctest
