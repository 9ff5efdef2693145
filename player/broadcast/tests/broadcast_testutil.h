#pragma once
// A silent broadcast source pulled as a mixer would pull it, and a mount's title as the
// private icecast2's status page shows it.
#include "platform/audiolib/audiolib.h"
#include "testsupport/icecast.h"
#include "testsupport/testutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace broadcasttest {

// Made after BASS_Init; pulls 50 ms of silence every 50 ms until it goes.
class TSilentSource
{
public:
    TSilentSource()
    {
        FChan = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &Silence, nullptr);
        FPull = std::thread([this] {
            std::vector<float> buf(2 * 2205);
            while (!FStop.load()) {
                BASS_ChannelGetData(FChan, buf.data(), DWORD(buf.size() * 4));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~TSilentSource()
    {
        FStop = true;
        FPull.join();
        BASS_StreamFree(FChan);
    }
    TSilentSource(const TSilentSource &) = delete;
    TSilentSource &operator=(const TSilentSource &) = delete;
    DWORD Chan() const { return FChan; }

private:
    static DWORD Silence(HSTREAM, void *ABuffer, DWORD ALength, void *)
    {
        std::memset(ABuffer, 0, ALength);
        return ALength;
    }
    DWORD FChan = 0;
    std::atomic<bool> FStop{false};
    std::thread FPull;
};

// A loopback server that takes one connection and never answers: a stalled peer.
class TSilentServer
{
public:
    TSilentServer()
    {
        FPort = vctest::freePort();
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(FPort));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        FOk = FListen >= 0 && ::bind(FListen, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(FListen, 4) == 0;
        if (FOk)
            FThread = std::thread([this] { FConn = ::accept(FListen, nullptr, nullptr); });
    }
    ~TSilentServer()
    {
        ::shutdown(FListen, SHUT_RDWR); // ends an accept still waiting
        if (FThread.joinable())
            FThread.join();
        if (FConn >= 0)
            ::close(FConn);
        if (FListen >= 0)
            ::close(FListen);
    }
    TSilentServer(const TSilentServer &) = delete;
    TSilentServer &operator=(const TSilentServer &) = delete;
    bool Listening() const { return FOk; }
    int Port() const { return FPort; }
    bool Accepted() const { return FConn.load() >= 0; }

private:
    int FPort = 0, FListen = -1;
    bool FOk = false;
    std::atomic<int> FConn{-1};
    std::thread FThread;
};

// The title of the source whose listen address ends with AMount; empty when none.
inline QString ServerTitle(vctest::IcecastServer &AIce, const QString &AMount)
{
    QByteArray out;
    vctest::runProgram("curl", {"-s", "-m", "5", QString::fromUtf8(AIce.url("/status-json.xsl"))}, &out, 10000);
    const QJsonValue src = QJsonDocument::fromJson(out).object().value("icestats").toObject().value("source");
    const QJsonArray all = src.isArray() ? src.toArray() : QJsonArray{src};
    for (const QJsonValue &v : all)
        if (v.toObject().value("listenurl").toString().endsWith(AMount)) {
            // The status page writes characters beyond Latin-1 as numeric references.
            QString t = v.toObject().value("title").toString();
            static const QRegularExpression ref(QStringLiteral("&#(\\d+);"));
            for (QRegularExpressionMatch m = ref.match(t); m.hasMatch(); m = ref.match(t))
                t.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toInt()));
            return t;
        }
    return {};
}

} // namespace broadcasttest
