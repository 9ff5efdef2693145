// Listener statistics read from real servers: icecast2, and Shoutcast admin answers
// served by a local HTTP server.
#include "player/broadcast/broadcast_stats.h"

#include "core/broadcastsettings.h"
#include "platform/audiolib/audiolib.h"
#include "platform/audiolib/audiolib_encode.h"
#include "testsupport/icecast.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace vc;

namespace {

TEST(BroadcastStatsXml, ValuesAndMounts)
{
    // The exact-case element comes second and holds 7, so getting 5 for "currentlisteners" shows
    // that names match in any case and that document order decides, not the closer spelling.
    const QString Sc = "<SHOUTCASTSERVER><CURRENTLISTENERS>5</CURRENTLISTENERS><PEAKLISTENERS>9</PEAKLISTENERS>"
                       "<currentlisteners>7</currentlisteners></SHOUTCASTSERVER>";
    EXPECT_EQ(ParseXmlValues(Sc, {"currentlisteners", "PeakListeners"}), (QStringList{"5", "9"}));
    // A name that is not found still yields an entry, an empty string, so the result stays aligned
    // with the list of names.
    EXPECT_EQ(ParseXmlValues(Sc, {"missing"}), QStringList{""});
    // The 12 sits outside any source element and must not be taken for a mount's count.
    const QString Ice = "<icestats><listeners>12</listeners><source mount=\"/other\"><listeners>3</listeners></source>"
                        "<SOURCE mount=\"/live\"><Listeners>4</Listeners></SOURCE></icestats>";
    EXPECT_EQ(GetIcecastMountListeners(Ice, "/live"), 4);
    EXPECT_EQ(GetIcecastMountListeners(Ice, "/other"), 3);
    // Element names match in any case, but the mount is compared exactly. An unknown mount and
    // unreadable XML both give 0.
    EXPECT_EQ(GetIcecastMountListeners(Ice, "/LIVE"), 0);
    EXPECT_EQ(GetIcecastMountListeners("not xml", "/live"), 0);
}

// The first element of each name counts, whatever comes after it.
TEST(BroadcastStatsXml, FirstElementOfEachName)
{
    // Values come back in the order of the names asked for, not of the document, and a name asked
    // for twice gets the same value twice. The row with x inside a shows the exception to the
    // first-element rule: the first a holds only a child element, so a takes its value from the
    // second one, 2.
    struct
    {
        const char *Xml;
        QStringList Names, Values;
    } cases[] = {
        {"<s><a>1</a><a>2</a><b>3</b></s>", {"a", "b"}, {"1", "3"}},
        {"<s><A>1</A><a>2</a></s>", {"a"}, {"1"}},
        {"<s><b>3</b><a>1</a><b>4</b><a>2</a></s>", {"a", "b"}, {"1", "3"}},
        {"<s><a>1</a><a>2</a></s>", {"a", "a"}, {"1", "1"}},
        {"<s><a><x>1</x></a><a>2</a></s>", {"a", "x"}, {"2", "1"}},
        {"<s><a>1</a><a>2</a></s>", {"a", "missing"}, {"1", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseXmlValues(QString::fromLatin1(c.Xml), c.Names), c.Values) << c.Xml;
}

class Stats : public ::testing::Test
{
protected:
    void SetUp() override { S.bEnableBroadcast = true; }
    // The clock is kept outside the fixture, and a test may set one that refers to its own local
    // variable, so it must be reset before another test reads statistics.
    void TearDown() override { SetStatsClock({}); }
    // The output is created by and stays in the list of S; tests only borrow the pointer.
    TBroadcastOutput *Add(const QString &Server)
    {
        auto *O = S.BOutputs->Add();
        O->bEnabled = true;
        O->sServer = Server;
        return O;
    }
    TBroadcastSettings S;
};

TEST_F(Stats, ShoutcastAdminPageWithStreamId)
{
    if (!vctest::haveProgram("python3"))
        GTEST_SKIP() << "python3 missing";
    // Python's server ignores the query string when it looks up a file, so this one file answers
    // the requests of both outputs.
    QTemporaryDir Dir;
    vctest::writeFile(Dir.filePath("admin.cgi"),
                      "<?xml version=\"1.0\"?><SHOUTCASTSERVER><CURRENTLISTENERS>5</CURRENTLISTENERS>"
                      "<PEAKLISTENERS>9</PEAKLISTENERS></SHOUTCASTSERVER>");
    // The system picks a free port here. The probe has to be closed before Python starts, or
    // Python could not bind the same port.
    QTcpServer Probe;
    Probe.listen(QHostAddress::LocalHost);
    const int Port = Probe.serverPort();
    Probe.close();
    QProcess Http;
    Http.setWorkingDirectory(Dir.path());
    Http.start("python3", {"-m", "http.server", QString::number(Port), "--bind", "127.0.0.1"});
    ASSERT_TRUE(vctest::waitUntil([&] {
        return vctest::runProgram("curl", {"-s", "-o", "/dev/null", QStringLiteral("http://127.0.0.1:%1/").arg(Port)},
                                  nullptr, 3000)
               == 0;
    }, 10000));
    // The server speaks only plain HTTP, so a count can arrive only if the upper-case HTTPS prefix
    // does not lead to a TLS request. The ",2" becomes sid=2; the second output has no suffix and
    // gets sid=1.
    auto *Sc2 = Add(QStringLiteral("HTTPS://127.0.0.1:%1,2").arg(Port));
    // Unescaped, the & would end the pass parameter after "p"; the request must carry %26.
    Sc2->sPassword = QStringLiteral("p&w");
    auto *Sc1 = Add(QStringLiteral("127.0.0.1:%1").arg(Port));
    Sc1->sPassword = QStringLiteral("pw");
    ReadAllStatsNow(&S);
    EXPECT_EQ(Sc2->Listeners(), 5);
    EXPECT_EQ(Sc2->PeakListeners(), 9);
    EXPECT_TRUE(Sc2->StatsError.isEmpty()) << Sc2->StatsError.toStdString();
    // Both outputs read the same page, so the total is 5 + 5. The peak is checked only from below
    // because it is read without S, and a new fixture does not reset it.
    EXPECT_EQ(GetTotalListeners(), 10);
    EXPECT_GE(GetPeakListeners(), 10);
    Http.terminate();
    Http.waitForFinished();
    // Python logs its requests to standard error, which is read after the process has ended so
    // that the log is complete.
    const QString Requests = QString::fromUtf8(Http.readAllStandardError());
    // The space after the sid is the one before the HTTP version, so a longer number such as
    // sid=20 would not match.
    EXPECT_TRUE(Requests.contains("GET /admin.cgi?pass=p%26w&mode=viewxml&page=1&sid=2 ")) << Requests.toStdString();
    EXPECT_TRUE(Requests.contains("GET /admin.cgi?pass=pw&mode=viewxml&page=1&sid=1 ")) << Requests.toStdString();
}

TEST_F(Stats, ErrorsNameNoPasswordAndNoAdminAddress)
{
    // A port that was just listened on and closed again refuses the connection.
    QTcpServer Closed;
    ASSERT_TRUE(Closed.listen(QHostAddress::LocalHost));
    const int Port = Closed.serverPort();
    Closed.close();
    auto *O = Add(QStringLiteral("127.0.0.1:%1,3").arg(Port));
    O->sPassword = QStringLiteral("hunter2");
    // Set before the failing read to show that a failure zeroes the current count but leaves the
    // peak alone.
    O->SetPeakListeners(4);
    ReadAllStatsNow(&S);
    EXPECT_FALSE(O->StatsError.isEmpty());
    EXPECT_FALSE(O->StatsError.contains("hunter2")) << O->StatsError.toStdString();
    EXPECT_FALSE(O->StatsError.contains("admin.cgi")) << O->StatsError.toStdString();
    EXPECT_EQ(O->Listeners(), 0);
    EXPECT_EQ(O->PeakListeners(), 4);
}

TEST_F(Stats, IcecastStatisticsServer)
{
    if (!vctest::IcecastServer::available() || !vctest::haveProgram("curl"))
        GTEST_SKIP() << "icecast2 or curl missing";
    vctest::IcecastServer Ice;
    std::string Why;
    ASSERT_TRUE(Ice.start({}, &Why)) << Why;
    QProcess L1, L2;
    // The 30 s limit of the listeners outlasts the 20 s wait below, so they are still connected
    // for the later reads.
    for (QProcess *P : {&L1, &L2})
        P->start("curl", {"-s", "-m", "30", "-o", "/dev/null", QString::fromUtf8(Ice.url("/test"))});
    // Nothing useful answers at the output's own address; the count can come only from the relay
    // fields.
    auto *O = Add(QStringLiteral("127.0.0.1:1/unused"));
    O->bUseRelay = true;
    O->iRelayType = 1;
    O->sRelayAddress = QStringLiteral("127.0.0.1:%1").arg(Ice.port());
    O->sRelayMount = QStringLiteral("/test");
    O->sAdminPassword = QStringLiteral("admin:admpw");
    ASSERT_TRUE(vctest::waitUntil([&] {
        ReadAllStatsNow(&S);
        return O->Listeners() == 2;
    }, 20000)) << O->StatsError.toStdString();
    O->sAdminPassword = QStringLiteral("srcpw"); // listclients as "source"
    ReadAllStatsNow(&S);
    // A refused request would have dropped the count to 0, as the wrong password does next, so 2
    // means this login worked.
    EXPECT_EQ(O->Listeners(), 2) << O->StatsError.toStdString();
    O->sAdminPassword = QStringLiteral("admin:wrongpw");
    ReadAllStatsNow(&S);
    EXPECT_EQ(O->Listeners(), 0);
    EXPECT_FALSE(O->StatsError.isEmpty());
    EXPECT_FALSE(O->StatsError.contains("wrongpw")) << O->StatsError.toStdString();
    EXPECT_EQ(O->PeakListeners(), 2);
    for (QProcess *P : {&L1, &L2}) {
        P->kill();
        P->waitForFinished();
    }
}

TEST_F(Stats, OneSampleAMinuteOwnServerCountWithoutRequest)
{
    QDateTime Now(QDate(2026, 1, 1), QTime(10, 0, 5));
    // Now is captured by reference, so changing it moves the clock without setting it again.
    SetStatsClock([&] { return Now; });
    auto *O = Add(QStringLiteral("[IA]:1"));
    // No request is made for this address: the count set by hand survives the read, where a failed
    // request would have zeroed it.
    O->SetListeners(3);
    ReadAllStatsNow(&S);
    // 10:00:05 becomes 10:00:25, still the same minute, so the second read adds no sample.
    Now = Now.addSecs(20);
    ReadAllStatsNow(&S);
    EXPECT_EQ(O->Q.Count(), 1);
    EXPECT_EQ(O->Listeners(), 3);
    // Sixty more minutes with 101 to 160 listeners make 61 samples for 60 places. Index 0 is the
    // oldest one kept: the 3 is gone and 101 comes first.
    for (int i = 1; i <= 60; i++) {
        Now = Now.addSecs(60);
        O->SetListeners(100 + i);
        ReadAllStatsNow(&S);
    }
    ASSERT_EQ(O->Q.Count(), 60);
    EXPECT_EQ(O->Q.Items(0).L, 101); // the 61st sample overwrote the first
    EXPECT_EQ(O->Q.Items(59).L, 160);
}

TEST_F(Stats, StopReturnsWhileARequestHangs)
{
    QTcpServer Silent; // accepts, never answers
    ASSERT_TRUE(Silent.listen(QHostAddress::LocalHost));
    Add(QStringLiteral("127.0.0.1:%1").arg(Silent.serverPort()));
    StartStatsReader(&S);
    // Stopping earlier could come before the request has begun, and the test would then prove
    // nothing.
    ASSERT_TRUE(vctest::waitUntil([&] { return Silent.hasPendingConnections(); }, 10000));
    StopStatsReader(); // a hang here fails the run's watchdog
    SUCCEED();
}


DWORD Sine(HSTREAM, void *Buffer, DWORD Length, void *User)
{
    auto *Phase = static_cast<double *>(User);
    auto *F = static_cast<float *>(Buffer);
    // A frame is two 4-byte floats, hence Length / 8. The phase lives with the caller, so the tone
    // runs on smoothly from one call to the next.
    for (DWORD i = 0; i < Length / 8; i++, *Phase += 2 * M_PI * 440 / 44100)
        F[2 * i] = F[2 * i + 1] = float(0.3 * std::sin(*Phase));
    return Length;
}

TEST_F(Stats, IcecastCountThroughTheOutputsOwnEncoder)
{
    // No separate statistics server: the count comes from the mount the output casts to,
    // asked with the output's own source credentials.
    if (!vctest::IcecastServer::available() || !vctest::haveProgram("curl") || !vctest::haveProgram("lame"))
        GTEST_SKIP() << "icecast2, curl or lame missing";
    vctest::IcecastServer Ice;
    std::string Why;
    ASSERT_TRUE(Ice.start({}, &Why)) << Why;
    double Phase = 0;
    // A decoding channel plays nothing by itself; data moves, and reaches the encoder, only when
    // someone pulls it. Phase must outlive the stream.
    const HSTREAM Tone = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, Sine, &Phase);
    ASSERT_NE(Tone, 0u);
    const HENCODE Enc = BASS_Encode_Start(Tone, "lame -r -s 44.1 -b 128 - -", 0x41025, nullptr, nullptr);
    ASSERT_NE(Enc, 0u);
    const std::string Server = "127.0.0.1:" + std::to_string(Ice.port()) + "/own";
    ASSERT_TRUE(BASS_Encode_CastInit(Enc, Server.c_str(), "srcpw", "audio/mpeg", "S", nullptr, nullptr, nullptr, nullptr,
                                     128, 0))
        << BASS_ErrorGetCode();
    BASS_Encode_SetPaused(Enc, FALSE);
    std::atomic<bool> Feeding{true};
    // Each pull takes 882 frames, 20 ms of sound, and then sleeps 19 ms, which keeps close to real
    // time. It needs its own thread because the test waits for the counts meanwhile.
    std::thread Feeder([&] {
        std::vector<float> Buf(882 * 2);
        while (Feeding.load()) {
            BASS_ChannelGetData(Tone, Buf.data(), DWORD(Buf.size() * 4));
            std::this_thread::sleep_for(std::chrono::milliseconds(19));
        }
    });
    auto *O = Add(QString::fromStdString(Server));
    O->sPassword = QStringLiteral("srcpw");
    // The encoder was started by hand, so the output is given its handle here instead of being
    // started by a broadcaster.
    O->hEncoder = Enc;
    QProcess L1, L2;
    for (QProcess *P : {&L1, &L2})
        P->start("curl", {"-s", "-m", "30", "-o", "/dev/null", QString::fromUtf8(Ice.url("/own"))});
    // Not an ASSERT: returning from here would destroy the feeder thread unjoined, which ends the
    // whole program.
    EXPECT_TRUE(vctest::waitUntil([&] {
        ReadAllStatsNow(&S);
        return O->Listeners() == 2;
    }, 20000)) << O->StatsError.toStdString();
    EXPECT_TRUE(O->StatsError.isEmpty()) << O->StatsError.toStdString();
    EXPECT_EQ(O->PeakListeners(), 2);
    for (QProcess *P : {&L1, &L2}) {
        P->kill();
        P->waitForFinished();
    }
    // The feeder pulls from Tone, so it has to finish before the encoder and the stream are freed.
    Feeding = false;
    Feeder.join();
    BASS_Encode_Stop(Enc);
    BASS_StreamFree(Tone);
}

} // namespace
