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
