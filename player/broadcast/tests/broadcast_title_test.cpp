// Stream titles as the private icecast2 shows them.
#include "player/broadcast/broadcast_main.h"
#include "player/broadcast/broadcast_title.h"
#include "player/broadcast/tests/broadcast_testutil.h"

#include "platform/audiolib/audiolib.h"
#include "testsupport/icecast.h"
#include "testsupport/testutil.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace vc;
using broadcasttest::ServerTitle;

namespace {

// Checks titles at two levels: the bytes TitleBytes makes for a server kind, encoding and format,
// and the title a real icecast2 shows after SetCastTitle. The live tests feed a TBroadcaster from
// a silent source, wait for its connect notice, then poll the server's status page through
// ServerTitle. The title in force is reached through free functions, not through the broadcaster
// object, so a notice handler can read it and send it again. The live tests skip themselves when a
// needed program is missing.
const QString Accents = QString::fromUtf8("\xC3\xA9 \xC3\xBC \xE2\x82\xAC"); // é ü €

TEST(BroadcastTitleBytes, ByServerKindEncodingAndFormat)
{
    const QByteArray Utf8 = Accents.toUtf8();
    const QByteArray Ansi = QByteArray("\xE9 \xFC \x80");
    // Five characters plus the terminating zero, two bytes each: 12 bytes in the machine's own
    // byte order. The terminator is part of the expected result.
    const QByteArray Utf16(reinterpret_cast<const char *>(Accents.utf16()), int(Accents.size() + 1) * 2);
    struct Case
    {
        int Kind, Encoding, Format;
        // nullopt means that no title bytes are made at all, which differs from an empty title.
        std::optional<QByteArray> Expected;
    };
    // Encoding 1 forces the ANSI bytes and 2 forces UTF-8, except for kind 5. Encoding 0 leaves
    // the choice to the server kind, and for kind 1 to the format as well: {1, 0, 1} gives the 9
    // UTF-8 bytes, {1, 0, 0} the 5 ANSI ones.
    const Case Cases[] = {
        {0, 0, 0, Ansi}, {0, 1, 0, Ansi}, {0, 2, 0, Utf8},                     // Shoutcast 1 / own server
        {1, 0, 1, Utf8}, {1, 0, 0, Ansi}, {1, 1, 1, Ansi}, {1, 2, 0, Utf8}, {1, 3, 0, std::nullopt}, // Icecast
        {2, 0, 0, Utf8}, {2, 1, 0, Ansi}, {2, 2, 0, Utf8},                     // Shoutcast 2
        {5, 0, 0, Utf16}, {5, 1, 0, Utf16},                                   // WMA, whatever the encoding
        {6, 0, 0, std::nullopt},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(TitleBytes(C.Kind, C.Encoding, C.Format, Accents), C.Expected)
            << C.Kind << " " << C.Encoding << " " << C.Format;
}

TEST(BroadcastTitle, ReachesIcecastIntactOncePerChange)
{
    if (!vctest::IcecastServer::available() || !vctest::haveProgram("lame") || !vctest::haveProgram("oggenc")
        || !vctest::haveProgram("curl"))
        GTEST_SKIP() << "icecast2, lame, oggenc or curl missing";
    // Device 0 is BASS's "no sound" device, so decoding streams work on a machine without audio
    // hardware.
    BASS_Init(0, 44100, 0);
    vctest::IcecastServer Ice;
    std::string Why;
    ASSERT_TRUE(Ice.start({}, &Why)) << Why;
    QTemporaryDir Dir;
    TBroadcastSettings S;
    S.bEnableBroadcast = true;
    std::mutex Lock;
    QStringList Lines;
    std::atomic<int> Connected{0};
    {
        // Declared after the log, its mutex and the counter, so it is destroyed before the things
        // its callbacks write to.
        TBroadcaster B;
        B.InitBroadcast(
            &S,
            [&](const QString &L) {
                std::lock_guard<std::mutex> G(Lock);
                Lines << L;
            },
            Dir.path(), Dir.path(), [] { return false; });
        // Counts successes instead of setting a flag, so that each later start can wait for a
        // connect of its own.
        B.OnConnectNotice.connect([&](int, int R) {
            if (R == 0)
                Connected++;
        });
        broadcasttest::TSilentSource Src;
        B.SetBroadcastSource(Src.Chan(), 0);
        auto *O = S.BOutputs->Add();
        O->bEnabled = true;
        O->sServer = QStringLiteral("127.0.0.1:%1/vc").arg(Ice.port());
        O->sPassword = QStringLiteral("srcpw");
        struct Row
        {
            int Format, Encoding;
        };
        int N = 0;
        for (const Row R : {Row{0, 0}, Row{0, 1}, Row{0, 2}}) {
            O->iFormat = R.Format;
            O->iEncoding = R.Encoding;
            // Read before the start; read afterwards, it could already include a quick connect and
            // the wait would run out.
            const int Before = Connected.load();
            B.StartBroadcastOutput(0);
            ASSERT_TRUE(vctest::waitUntil([&] { return Connected.load() > Before; }, 20000));
            // The running number makes each title new: the one left by the previous row can't
            // satisfy the wait, nor is the new one held back as unchanged.
            const QString T = QStringLiteral("%1 %2").arg(Accents).arg(++N);
            SetCastTitle(T, nullptr);
            EXPECT_TRUE(vctest::waitUntil([&] { return ServerTitle(Ice, "/vc") == T; }, 10000))
                << R.Format << " " << R.Encoding << ": " << ServerTitle(Ice, "/vc").toStdString();
        }
        EXPECT_EQ(GetBroadcastTitle(), QStringLiteral("%1 %2").arg(Accents).arg(N));
        EXPECT_FALSE(GetCastTitleEntry().has_value());

        // Unchanged: not sent again (the server keeps a title set behind our back).
        const QString Last = ServerTitle(Ice, "/vc");
        vctest::runProgram("curl", {"-s", "-m", "5", "-u", "admin:adminpw",
                                    QString::fromUtf8(Ice.url("/admin/metadata?mount=/vc&mode=updinfo&song=other"))},
                           nullptr, 10000);
        // Goes on only if the server really took the foreign title; otherwise the old one would
        // still be showing and the check would prove nothing.
        if (ServerTitle(Ice, "/vc") == "other") {
            SetCastTitle(Last, nullptr);
            // A passing negative check uses up its whole 1500 ms, since it has to see that the
            // title does not come.
            EXPECT_FALSE(vctest::waitUntil([&] { return ServerTitle(Ice, "/vc") == Last; }, 1500));
        }
        // An output that sends no metadata gets no title.
        {
            // The output is live, so its settings change under the lock, which the block releases
            // before SetCastTitle is called.
            TBroadcastLock L;
            O->bDoNotSendMetadata = true;
        }
        SetCastTitle(QStringLiteral("not sent"), nullptr);
        EXPECT_FALSE(vctest::waitUntil([&] { return ServerTitle(Ice, "/vc") == "not sent"; }, 1500));
        // A custom format with a playlist entry.
        TPlaylistEntry E;
        E.Artist = QStringLiteral("Artist");
        E.Title = QStringLiteral("Song");
        {
            TBroadcastLock L;
            O->bDoNotSendMetadata = false;
            O->bUseCustomTitleFormat = true;
            O->sCustomTitleFormat = QStringLiteral("%artist / %title");
        }
        // The entry's fields fill the custom format, so the server must show "Artist / Song" and
        // not the plain text.
        SetCastTitle(QStringLiteral("plain"), &E);
        EXPECT_TRUE(vctest::waitUntil([&] { return ServerTitle(Ice, "/vc") == "Artist / Song"; }, 10000))
            << ServerTitle(Ice, "/vc").toStdString();
        // Stops the test here when there is no entry, because the next line dereferences it.
        ASSERT_TRUE(GetCastTitleEntry().has_value());
        EXPECT_EQ(GetCastTitleEntry()->Artist, "Artist");
        {
            // The broadcaster is still running and may log from another thread.
            std::lock_guard<std::mutex> G(Lock);
            for (const QString &L : Lines)
                EXPECT_FALSE(L.contains("Title update failed")) << L.toStdString();
        }

        // Called while the source still exists: Src is declared after B, so at the end of the
        // block its stream is freed first.
        B.Shutdown();
    }
}

// After every reconnect (here: the server restarted five times) the title in force comes
// back with the connection, not with the next track: asked at once on the connect, as the
// player's hidden window does, and again until the server takes it. (Ogg mounts, asked
// only once their audio flows, are the audio library's cast tests.)
TEST(BroadcastTitle, EveryReconnectGetsTheCurrentTitleBack)
{
    if (!vctest::IcecastServer::available() || !vctest::haveProgram("lame") || !vctest::haveProgram("oggenc")
        || !vctest::haveProgram("curl"))
        GTEST_SKIP() << "icecast2, lame, oggenc or curl missing";
    BASS_Init(0, 44100, 0);
    for (const int Format : {0}) {
        SCOPED_TRACE(Format);
        vctest::IcecastServer Ice;
        std::string Why;
        ASSERT_TRUE(Ice.start({}, &Why)) << Why;
        QTemporaryDir Dir;
        TBroadcastSettings S;
        S.bEnableBroadcast = true;
        std::atomic<int> Connected{0};
        TBroadcaster B;
        B.InitBroadcast(&S, [](const QString &) {}, Dir.path(), Dir.path(), [] { return false; });
        // Passes on an unchanged title, which the test above wants held back on a standing
        // connection; here a new connection must get it all the same.
        B.OnConnectNotice.connect([&](int, int R) {
            if (R != 0)
                return;
            Connected++;
            SetCastTitle(GetBroadcastTitle(), nullptr); // the re-send of the hidden window
        });
        broadcasttest::TSilentSource Src;
        B.SetBroadcastSource(Src.Chan(), 0);
        auto *O = S.BOutputs->Add();
        O->bEnabled = true;
        O->sServer = QStringLiteral("127.0.0.1:%1/vc").arg(Ice.port());
        O->sPassword = QStringLiteral("srcpw");
        O->iFormat = Format;
        O->iEncoding = 2;
        O->ReconnectMS = 1000;
        const QString T = QStringLiteral("Now playing %1").arg(Format);
        // Set before the output starts, so the first connect too has to bring a title that was
        // already in force.
        SetCastTitle(T, nullptr);
        B.StartBroadcastOutput(0);
        // Pass 0 is the first connect and passes 1 to 5 follow a restart each, so pass k needs k +
        // 1 connects in total.
        for (int k = 0; k <= 5; ++k) {
            SCOPED_TRACE(k);
            ASSERT_TRUE(vctest::waitUntil([&] { return Connected.load() > k; }, 30000));
            QElapsedTimer t;
            t.start();
            EXPECT_TRUE(vctest::waitUntil([&] { return ServerTitle(Ice, "/vc") == T; }, 20000))
                << ServerTitle(Ice, "/vc").toStdString();
            std::printf("format %d, connect %d: the title back %lld ms after the connect\n", Format, k,
                        static_cast<long long>(t.elapsed()));
            QByteArray Heard;
            // Listens to the mount until curl's 2 second limit cuts the endless stream; the audio
            // goes to a file and only the byte count comes back.
            vctest::runProgram("curl", {"-s", "-m", "2", "-o", Dir.filePath("heard"), "-w", "%{size_download}",
                                        QString::fromUtf8(Ice.url("/vc"))},
                               &Heard, 10000);
            EXPECT_GT(Heard.toLongLong(), 1000);
            if (k == 5)
                break;
            // The output keeps the address it was given at the start, so the restarted server has
            // to answer on the same port.
            Ice.stop();
            ASSERT_TRUE(Ice.restart(&Why)) << Why;
        }
        B.Shutdown();
    }
}

} // namespace
