// Stream outputs against real encoders, the private icecast2 and our own stream server;
// what goes out is read back with ffprobe/ffmpeg/curl.
#include "player/broadcast/broadcast_main.h"
#include "player/broadcast/broadcast_stats.h"
#include "player/broadcast/broadcast_title.h"
#include "player/broadcast/tests/broadcast_testutil.h"
#include "player/playout/playout_wiring.h"

#include "audio/audio_main.h"

#include "platform/audiolib/audiolib.h"
#include "platform/audiolib/audiolib_encode.h"
#include "platform/audiolib/audiolib_wma.h"
#include "platform/winapi/cmdline.h"
#include "testsupport/icecast.h"
#include "testsupport/testutil.h"
#include "testsupport/uvoxreceiver.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cmath>
#include <mutex>
#include <thread>

using namespace vc;

namespace {

TEST(BroadcastFormat, KHzIgnoresTheLocale)
{
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(FormatKHz(44100), "44.1");
    EXPECT_EQ(FormatKHz(48000), "48.0");
    EXPECT_EQ(FormatKHz(11025), "11.0");
    QLocale::setDefault(QLocale::c());
}

TEST(BroadcastFormat, InternalServerBuffer)
{
    EXPECT_EQ(InternalServerBufferBytes(2000, 128), 65536u);
    EXPECT_EQ(InternalServerBufferBytes(2000, 1400), 716800u); // FLAC
}

TEST(BroadcastCommandLine, Table)
{
    TBroadcastSettings S;
    auto *E = S.CustomEncoders->Add();
    E->CommandLine = QStringLiteral("myenc -b {BITRATE} -c {channels} -r {SampleRate} -k {ksamplerate} -b2 {Bitrate}");
    E->ContentType = QStringLiteral("audio/x-mine");
    auto *Abs = S.CustomEncoders->Add();
    Abs->CommandLine = QStringLiteral("/usr/bin/other -r {SampleRate}");
    Abs->ContentType = QStringLiteral("audio/x-other");
    const QString P = QStringLiteral("/nonexistent/Plugins/");
    // Packaged as "oggenc" here.
    const QString Vorbis = vctest::haveProgram("oggenc2") || !vctest::haveProgram("oggenc") ? "oggenc2" : "oggenc";
    struct Case
    {
        int Format, Bitrate, Rate, Chans;
        QString Expected, ContentType;
    };
    const Case Cases[] = {
        {0, 64, 44100, 1, "lame -m m -a -r -s 44.1 --cbr --flush -h -b 64 --resample 44.1 - -", "audio/mpeg"},
        {0, 128, 44100, 2, "lame -r -s 44.1 --cbr --flush -h -b 128 --resample 44.1 - -", "audio/mpeg"},
        {1, 96, 48000, 1, Vorbis + " -Q --downmix --ignorelength -r --raw-rate=48000 --raw-chan=2 --raw-bits=16 -b 96 -",
         "audio/ogg"},
        {2, 128, 44100, 2, "ffmpeg -loglevel -8 -f s16le -ac 2 -ar 44100 -i pipe: -f adts -b:a 128k -c:a aac pipe:",
         "audio/aac"},
        {3, 48, 44100, 2,
         "ffmpeg -loglevel -8 -f s16le -ac 2 -ar 44100 -i pipe: -f adts -b:a 48k -c:a libfdk_aac -profile:a aac_he_v2 pipe:",
         "audio/aacp"},
        {3, 48, 44100, 1,
         "ffmpeg -loglevel -8 -f s16le -ac 1 -ar 44100 -i pipe: -f adts -b:a 48k -c:a libfdk_aac -profile:a aac_he pipe:",
         "audio/aacp"},
        {3, 96, 44100, 2,
         "ffmpeg -loglevel -8 -f s16le -ac 2 -ar 44100 -i pipe: -f adts -b:a 96k -c:a libfdk_aac -cutoff 18000 "
         "-profile:a aac_he pipe:",
         "audio/aacp"},
        {3, 128, 44100, 2,
         "ffmpeg -loglevel -8 -f s16le -ac 2 -ar 44100 -i pipe: -f adts -b:a 128k -c:a libfdk_aac -cutoff 20000 "
         "-profile:a aac_he pipe:",
         "audio/aacp"},
        {4, 128, 48000, 2, "flac", "audio/ogg"},
        {5, 64, 48000, 2,
         "opusenc --bitrate 64 --raw --raw-bits=16 --raw-rate=48000 --raw-chan=2 --ignorelength --raw-endianness 0 - -",
         "audio/ogg"},
        {6, 128, 44100, 2, P, "audio/unknown"},
        {7, 32, 22050, 1, "myenc -b 32 -c 1 -r 22050 -k 22.0 -b2 32", "audio/x-mine"},
        {8, 32, 22050, 1, "/usr/bin/other -r 22050", "audio/x-other"},
        {9, 32, 22050, 1, P, "audio/unknown"},
    };
    for (const Case &C : Cases) {
        TBroadcastOutput O;
        O.iFormat = C.Format;
        O.iBitrate = C.Bitrate;
        O.iSampleRate = C.Rate;
        O.iChannels = C.Chans;
        const TEncoderCommand R = BuildEncoderCommand(O, S, P);
        EXPECT_EQ(SplitCommandLine(R.CommandLine), SplitCommandLine(C.Expected)) << C.Format << " " << C.Bitrate;
        EXPECT_EQ(R.ContentType, C.ContentType) << C.Format;
    }
}

TEST(BroadcastCommandLine, ProgramsInThePluginsFolderComeFirst)
{
    QTemporaryDir D;
    const QString P = D.path() + QStringLiteral("/Plugins/");
    QDir().mkpath(P);
    vctest::writeFile(P + "lame", "#!/bin/sh\n");
    vctest::writeFile(P + "myenc", "#!/bin/sh\n");
    TBroadcastSettings S;
    S.CustomEncoders->Add()->CommandLine = QStringLiteral("myenc -x {BitRate}");
    TBroadcastOutput O;
    EXPECT_EQ(SplitCommandLine(BuildEncoderCommand(O, S, P).CommandLine).first(), P + "lame");
    O.iFormat = 7;
    EXPECT_EQ(SplitCommandLine(BuildEncoderCommand(O, S, P).CommandLine), (QStringList{P + "myenc", "-x", "128"}));
}

TEST(BroadcastCopy, CopiesValuesNotObjects)
{
    TBroadcastOutput A, B;
    A.sServer = QStringLiteral("host:8000/x");
    A.iBitrate = 321;
    A.bTLS = true;
    A.setObjectName(QStringLiteral("keep"));
    CopyProperties(&A, &B);
    EXPECT_EQ(B.sServer, A.sServer);
    EXPECT_EQ(B.iBitrate, 321);
    EXPECT_TRUE(B.bTLS);
    EXPECT_TRUE(B.objectName().isEmpty());
}

// ---- live outputs --------------------------------------------------------------------

struct Tone
{
    double Phase = 0;
};

DWORD ToneProc(HSTREAM, void *Buffer, DWORD Length, void *User)
{
    auto *T = static_cast<Tone *>(User);
    float *F = static_cast<float *>(Buffer);
    const DWORD Frames = Length / 8;
    for (DWORD i = 0; i < Frames; i++) {
        const float V = float(0.5 * std::sin(T->Phase));
        T->Phase += 2 * M_PI * 1000.0 / 44100.0;
        F[2 * i] = F[2 * i + 1] = V;
    }
    return Length;
}

// The station's mix: a 1 kHz tone pulled in real time, as the device would.
// The text commands reach the outputs while the broadcaster exists.
TEST(BroadcastCommands, TheBroadcasterRegistersItselfForTheCommands)
{
    EXPECT_EQ(vc::CommandBroadcast(), nullptr);
    {
        vc::TBroadcaster b;
        EXPECT_EQ(vc::CommandBroadcast(), static_cast<vc::ICmdBroadcast *>(&b));
    }
    EXPECT_EQ(vc::CommandBroadcast(), nullptr);
}

class Mix
{
public:
    Mix()
    {
        Chan = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, ToneProc, &T);
        Thread = std::thread([this] {
            std::vector<float> Buf(2 * 2205);
            while (!Stop.load()) {
                BASS_ChannelGetData(Chan, Buf.data(), DWORD(Buf.size() * 4));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~Mix()
    {
        Stop = true;
        Thread.join();
        BASS_StreamFree(Chan);
    }
    DWORD Chan = 0;

private:
    Tone T;
    std::atomic<bool> Stop{false};
    std::thread Thread;
};

class Broadcast : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BASS_Init(0, 44100, 0);
        S.bEnableBroadcast = true;
        B.InitBroadcast(
            &S,
            [this](const QString &L) {
                std::lock_guard<std::mutex> G(LogLock);
                Lines << L;
            },
            Dir.path(), Dir.path(), [] { return false; });
        B.OnConnectNotice.connect([this](int I, int R) {
            std::lock_guard<std::mutex> G(LogLock);
            Notices << QStringLiteral("%1:%2").arg(I).arg(R);
        });
    }
    void TearDown() override
    {
        B.Shutdown();
        TBroadcaster::WaitBroadcastStopThreads(15000);
    }
    TBroadcastOutput *Add(const QString &Server, int Format)
    {
        auto *O = S.BOutputs->Add();
        O->bEnabled = true;
        O->sServer = Server;
        O->iFormat = Format;
        O->ReconnectMS = 7000;
        return O;
    }
    // An output to a mount of the private Icecast, with its source password.
    TBroadcastOutput *AddIcecast(const vctest::IcecastServer &Ice, const QString &Mount, int Format)
    {
        TBroadcastOutput *O = Add(QStringLiteral("127.0.0.1:%1%2").arg(Ice.port()).arg(Mount), Format);
        O->sPassword = QStringLiteral("srcpw");
        return O;
    }
    // The private Icecast with no source of its own (it takes two, both ours), and a tone
    // as the broadcast source.
    void StartForTwoOfOurs(vctest::IcecastServer &Ice)
    {
        std::string Why;
        ASSERT_TRUE(Ice.start({}, &Why)) << Why;
        Ice.killSource();
        Source = std::make_unique<Mix>();
        B.SetBroadcastSource(Source->Chan, 0);
    }
    // Starts outputs 0 and 1 and waits until both have connected.
    void StartTwoConnected()
    {
        B.StartBroadcastOutput(0);
        B.StartBroadcastOutput(1);
        ASSERT_TRUE(vctest::waitUntil([&] { return NoticeList().size() == 2; }, 20000)) << LogLines().join('\n').toStdString();
        ASSERT_EQ(NoticeList().count("0:0") + NoticeList().count("1:0"), 2) << LogLines().join('\n').toStdString();
    }
    QStringList LogLines()
    {
        std::lock_guard<std::mutex> G(LogLock);
        return Lines;
    }
    QStringList NoticeList()
    {
        std::lock_guard<std::mutex> G(LogLock);
        return Notices;
    }
    static int FreePort() { return vctest::freePort(); }

    QTemporaryDir Dir;
    TBroadcastSettings S;
    TBroadcaster B;
    std::unique_ptr<Mix> Source;
    std::mutex LogLock;
    QStringList Lines, Notices;
};

// Mean zero crossings per second of ffmpeg's decoded mono s16 output.
double ToneHz(const QByteArray &Pcm, int Rate)
{
    const auto *P = reinterpret_cast<const int16_t *>(Pcm.constData());
    const int N = int(Pcm.size() / 2);
    int Cross = 0, Loud = 0;
    for (int i = 1; i < N; i++) {
        if ((P[i - 1] < 0) != (P[i] < 0))
            Cross++;
        if (std::abs(P[i]) > 3000)
            Loud++;
    }
    return N > 0 && Loud > N / 4 ? Cross / 2.0 / (double(N) / Rate) : 0;
}

QString Probe(const QString &Url)
{
    QByteArray Out;
    vctest::runProgram("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels", "-of",
                                   "csv=p=0", Url},
                       &Out, 30000);
    return QString::fromUtf8(Out).trimmed();
}

QByteArray Listen(const QString &Url, double Seconds)
{
    QByteArray Out;
    vctest::runProgram("ffmpeg", {"-v", "error", "-i", Url, "-t", QString::number(Seconds), "-f", "s16le", "-ac", "1",
                                  "-ar", "44100", "-"},
                       &Out, 30000);
    return Out;
}

TEST_F(Broadcast, ToneReachesIcecastMp3AndInternalOgg)
{
    if (!vctest::IcecastServer::available() || !vctest::haveProgram("lame") || !vctest::haveProgram("oggenc"))
        GTEST_SKIP() << "icecast2, lame or oggenc2 missing";
    vctest::IcecastServer Ice;
    std::string Why;
    ASSERT_TRUE(Ice.start({}, &Why)) << Why;
    Mix M;
    B.SetBroadcastSource(M.Chan, 0);
    auto *Mp3 = Add(QStringLiteral("127.0.0.1:%1/vc").arg(Ice.port()), 0);
    Mp3->sPassword = QStringLiteral("srcpw");
    const int Port = FreePort();
    Add(QStringLiteral("[IA]:%1").arg(Port), 1);
    B.StartBroadcastOutput(0);
    B.StartBroadcastOutput(1);
    ASSERT_TRUE(vctest::waitUntil([&] { return NoticeList().size() == 2; }, 20000)) << LogLines().join('\n').toStdString();
    EXPECT_TRUE(NoticeList().contains("0:0"));
    EXPECT_TRUE(NoticeList().contains("1:0"));
    {
        TBroadcastLock L;
        EXPECT_TRUE(S.BOutputs->Items(0)->ConnectError.isEmpty());
        EXPECT_NE(S.BOutputs->Items(0)->ReaderThrd, nullptr);
    }
    const QString IceUrl = QString::fromUtf8(Ice.url("/vc"));
    const QString OwnUrl = QStringLiteral("http://127.0.0.1:%1/").arg(Port);
    // Both listeners run while the main loop delivers nothing; the outputs need no window.
    EXPECT_EQ(Probe(IceUrl), "mp3,44100,2");
    EXPECT_EQ(Probe(OwnUrl), "vorbis,44100,2");
    EXPECT_NEAR(ToneHz(Listen(IceUrl, 2), 44100), 1000, 30);
    EXPECT_NEAR(ToneHz(Listen(OwnUrl, 2), 44100), 1000, 30);
}

TEST_F(Broadcast, FailedConnectionLogsWithoutThePasswordAndArmsTheRetry)
{
    if (!vctest::haveProgram("lame"))
        GTEST_SKIP() << "lame missing";
    Mix M;
    B.SetBroadcastSource(M.Chan, 0);
    auto *O = Add(QStringLiteral("127.0.0.1:1/vc"), 0);
    O->sPassword = QStringLiteral("s3cretpw");
    B.StartBroadcastOutput(0);
    ASSERT_TRUE(vctest::waitUntil([&] { return B.ReconnectTimerInterval(O->EncoderID) > 0; }, 20000));
    EXPECT_EQ(B.ReconnectTimerInterval(O->EncoderID), 7000);
    EXPECT_EQ(NoticeList(), QStringList{"0:1"});
    {
        TBroadcastLock L;
        EXPECT_TRUE(O->ConnectError.startsWith("[E")) << O->ConnectError.toStdString();
        EXPECT_TRUE(O->ConnectError.contains("Cannot start broadcasting (output 1) Error "));
        EXPECT_EQ(O->hEncoder, 0u);
        EXPECT_EQ(O->ReaderThrd, nullptr);
    }
    for (const QString &L : LogLines())
        EXPECT_FALSE(L.contains("s3cretpw")) << L.toStdString();
}

// An output stopped while its connect still runs stays stopped: the connect's end, here a
// server that takes the connection and never answers, neither takes the stopped encoder
// back nor arms a retry.
TEST_F(Broadcast, AnOutputStoppedWhileConnectingStaysStopped)
{
    if (!vctest::haveProgram("lame"))
        GTEST_SKIP() << "lame missing";
    Mix M;
    B.SetBroadcastSource(M.Chan, 0);
    broadcasttest::TSilentServer Server;
    ASSERT_TRUE(Server.Listening());
    const int Port = Server.Port();
    auto *O = Add(QStringLiteral("127.0.0.1:%1/vc").arg(Port), 0);
    O->sPassword = QStringLiteral("pw");
    B.StartBroadcastOutput(0);
    const bool Connecting = vctest::waitUntil([&] { return Server.Accepted(); }, 30000);
    B.StopBroadcastOutput(0);
    TBroadcaster::WaitBroadcastStopThreads(30000);
    {
        TBroadcastLock L;
        EXPECT_TRUE(Connecting);
        EXPECT_EQ(O->hEncoder, 0u);
        EXPECT_EQ(O->ReaderThrd, nullptr);
        EXPECT_EQ(B.ReconnectTimerInterval(O->EncoderID), -1); // no retry armed
    }
    EXPECT_FALSE(NoticeList().contains(QStringLiteral("0:0"))) << "reported as connected";
}

// A mount another source holds is no wrong password: the log and the output's error
// carry what the server said.
TEST_F(Broadcast, ABusyMountIsReportedInTheServersWords)
{
    if (!vctest::IcecastServer::available() || !vctest::haveProgram("lame"))
        GTEST_SKIP() << "icecast2 or lame missing";
    vctest::IcecastServer Ice;
    std::string Why;
    ASSERT_TRUE(Ice.start({}, &Why)) << Why; // its feed holds the mount
    Mix M;
    B.SetBroadcastSource(M.Chan, 0);
    auto *O = AddIcecast(Ice, QString::fromLatin1(vctest::IcecastServer::Mount), 0);
    B.StartBroadcastOutput(0);
    ASSERT_TRUE(vctest::waitUntil([&] { return B.ReconnectTimerInterval(O->EncoderID) > 0; }, 20000));
    EXPECT_EQ(NoticeList(), QStringList{"0:1"});
    QString Error;
    {
        TBroadcastLock L;
        Error = O->ConnectError;
    }
    EXPECT_TRUE(Error.endsWith("(the server answered \"403 Mountpoint in use\")")) << Error.toStdString();
    EXPECT_FALSE(Error.contains("password")) << Error.toStdString();
    EXPECT_TRUE(LogLines().contains(Error)) << LogLines().join('\n').toStdString();
    EXPECT_TRUE(Ice.mountListed());
}

// Icecast takes no titles for an Ogg mount: the Opus output says so once in the log and
// in its status, and is not asked again, while the MP3 output beside it gets each title.
// The TITLE comment of what a listener of a mount hears in its first two seconds.
QString HeardTitle(vctest::IcecastServer &AIce, const QString &AMount, const QString &AFile)
{
    QFile::remove(AFile);
    vctest::runProgram("curl", {"-s", "-m", "2", "-o", AFile, QString::fromLatin1(AIce.url(AMount.toLatin1()))}, nullptr, 10000);
    QByteArray Out;
    vctest::runProgram("ffprobe", {"-v", "error", "-show_entries", "stream_tags=title", "-of", "default=nw=1:nk=1", AFile},
                       &Out, 10000);
    return QString::fromUtf8(Out).trimmed();
}

// An Opus output's titles travel in its stream's own comments: a listener who comes after
// each title reads it there, as the MP3 mount's statistics show theirs; none is refused.
TEST_F(Broadcast, AnOpusOutputCarriesEachTitleInItsStream)
{
    if (!vctest::IcecastServer::available() || !vctest::haveProgram("opusenc") || !vctest::haveProgram("lame")
        || !vctest::haveProgram("curl") || !vctest::haveProgram("ffprobe"))
        GTEST_SKIP() << "icecast2, opusenc, lame, curl or ffprobe missing";
    vctest::IcecastServer Ice;
    ASSERT_NO_FATAL_FAILURE(StartForTwoOfOurs(Ice));
    auto *Opus = AddIcecast(Ice, "/opus", 5);
    auto *Mp3 = AddIcecast(Ice, "/mp3", 0);
    ASSERT_NO_FATAL_FAILURE(StartTwoConnected());
    const QString File = QDir(Dir.path()).filePath(QStringLiteral("heard.ogg"));
    const QString Titles[] = {QStringLiteral("First title"), QStringLiteral("Second title"),
                              QString::fromUtf8("Third t\xC3\xADtulo")};
    for (const QString &Title : Titles) {
        SetCastTitle(Title, nullptr);
        ASSERT_TRUE(vctest::waitUntil([&] { return broadcasttest::ServerTitle(Ice, "/mp3") == Title; }, 30000))
            << LogLines().join('\n').toStdString();
        QString Heard;
        EXPECT_TRUE(vctest::waitUntil([&] { return (Heard = HeardTitle(Ice, "/opus", File)) == Title; }, 30000))
            << Heard.toStdString() << "\n" << LogLines().join('\n').toStdString();
    }
    StopTitleUpdateThread();
    EXPECT_EQ(LogLines().filter("takes no titles").size(), 0) << LogLines().join('\n').toStdString();
    EXPECT_EQ(LogLines().filter("Title update failed").size(), 0) << LogLines().join('\n').toStdString();
    S.UpdateEncoderStatus();
    TBroadcastLock L;
    EXPECT_EQ(Opus->StatusText(), "active");
    EXPECT_EQ(Mp3->StatusText(), "active");
}

TEST_F(Broadcast, MissingEncoderRetriesAfterReconnectMS)
{
    Add(QStringLiteral("127.0.0.1:1/vc"), 6); // a format without an encoder
    B.StartBroadcastOutput(0);
    const QString ID = S.BOutputs->Items(0)->EncoderID;
    EXPECT_EQ(B.ReconnectTimerInterval(ID), 7000);
    ASSERT_FALSE(LogLines().isEmpty());
    EXPECT_TRUE(LogLines().first().startsWith("Cannot start encoder for broadcasting (output 1). Error code: "));
    // Switched off with the timer pending: the timer restarts nothing.
    S.bEnableBroadcast = false;
    B.StartReconnectTimer(1, ID);
    vctest::waitUntil([&] { return B.ReconnectTimerInterval(ID) < 0; }, 5000);
    EXPECT_EQ(LogLines().size(), 1);
}

TEST_F(Broadcast, StatisticsOnlyOutputRunsSilentlyWithoutNotice)
{
    Add(QStringLiteral("  "), 0);
    B.StartBroadcastOutput(0);
    TBroadcastOutput *O = S.BOutputs->Items(0);
    ASSERT_TRUE(vctest::waitUntil([&] {
        TBroadcastLock L;
        return O->hEncoder != 0 && O->ConnectError.isEmpty();
    }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(NoticeList().isEmpty());
    TBroadcastLock L;
    EXPECT_EQ(O->ReaderThrd, nullptr);
    EXPECT_EQ(O->SplitChan, 0u);
}

TEST_F(Broadcast, InternalServerLimitAndLocalOnly)
{
    if (!vctest::haveProgram("oggenc") || !vctest::haveProgram("curl"))
        GTEST_SKIP() << "oggenc2 or curl missing";
    Mix M;
    B.SetBroadcastSource(M.Chan, 0);
    const int Port = FreePort();
    Add(QStringLiteral("[IL]:%1:2").arg(Port), 1);
    B.StartBroadcastOutput(0);
    ASSERT_TRUE(vctest::waitUntil([&] { return NoticeList() == QStringList{"0:0"}; }, 20000));
    const QString Url = QStringLiteral("http://127.0.0.1:%1/").arg(Port);
    QProcess L1, L2;
    for (QProcess *P : {&L1, &L2})
        P->start("curl", {"-s", "-m", "20", "-o", "/dev/null", Url});
    ASSERT_TRUE(vctest::waitUntil([&] {
        TBroadcastLock L;
        return S.BOutputs->Items(0)->Listeners() == 2;
    }, 15000));
    QByteArray Out;
    vctest::runProgram("curl", {"-s", "-m", "3", "-o", "/dev/null", "-w", "%{http_code}", Url}, &Out, 10000);
    EXPECT_EQ(Out, "403");
    {
        TBroadcastLock L;
        EXPECT_EQ(S.BOutputs->Items(0)->Listeners(), 2);
    }
    EXPECT_TRUE(vctest::waitUntil([&] {
        return vctest::readFile(Dir.filePath("Log/internalserver.log")).contains("ERROR Listener limit reached");
    }));
    // Local only: another loopback address does not answer.
    const int Rc = vctest::runProgram(
        "curl", {"-s", "-m", "3", "-o", "/dev/null", QStringLiteral("http://127.0.0.2:%1/").arg(Port)}, nullptr, 10000);
    EXPECT_NE(Rc, 0);
    for (QProcess *P : {&L1, &L2}) {
        P->kill();
        P->waitForFinished();
    }
}

// A WMA pull output serves the station's tone in the format it asks on its port, to at
// most its listener limit; a listener that comes late still decodes it; the statistics
// count its listeners; stopping it closes the port. A publishing point cannot be fed here
// and fails with the library's words.
TEST_F(Broadcast, WmaPullOutputServesItsPortUpToItsLimit)
{
    if (!BASS_WMA_EncodeGetRates(44100, 2, 0) || !vctest::haveProgram("curl"))
        GTEST_SKIP() << "no WMA encoder in FFmpeg, or curl missing";
    Mix M;
    B.SetBroadcastSource(M.Chan, 0);
    const int Port = FreePort();
    auto *O = Add(QStringLiteral("WMA=%1;1").arg(Port), 0);
    O->iSampleRate = 22050;
    O->iChannels = 1;
    O->iBitrate = 48;
    Add(QStringLiteral("WMA=media.example.org/point"), 0);
    B.StartBroadcastOutput(0);
    B.StartBroadcastOutput(1);
    ASSERT_TRUE(vctest::waitUntil([&] { return NoticeList().size() == 2; }, 20000)) << LogLines().join('\n').toStdString();
    EXPECT_TRUE(NoticeList().contains("0:0"));
    EXPECT_TRUE(NoticeList().contains("1:1"));
    {
        TBroadcastLock L;
        EXPECT_TRUE(S.BOutputs->Items(0)->ConnectError.isEmpty());
        EXPECT_TRUE(S.BOutputs->Items(1)->ConnectError.startsWith(QStringLiteral("[E37] Cannot start broadcasting (output 2)")))
            << S.BOutputs->Items(1)->ConnectError.toStdString();
    }
    EXPECT_FALSE(LogLines().join('\n').contains(QStringLiteral("not loaded")));
    const QString Url = QStringLiteral("http://127.0.0.1:%1/").arg(Port);
    EXPECT_EQ(Probe(Url), "wmav2,22050,1");
    QProcess First;
    First.start("curl", {"-s", "-m", "20", "-o", "/dev/null", Url});
    // The statistics reader asks the encoder for its listeners.
    const auto Clients = [&] {
        ReadAllStatsNow(&S);
        TBroadcastLock L;
        return S.BOutputs->Items(0)->Listeners();
    };
    ASSERT_TRUE(vctest::waitUntil([&] { return Clients() == 1; }, 10000));
    QByteArray Out;
    vctest::runProgram("curl", {"-s", "-m", "3", "-o", "/dev/null", "-w", "%{http_code}", Url}, &Out, 10000);
    EXPECT_EQ(Out, "503");
    First.kill();
    First.waitForFinished();
    ASSERT_TRUE(vctest::waitUntil([&] { return Clients() == 0; }, 10000));
    EXPECT_NEAR(ToneHz(Listen(Url, 2), 44100), 1000, 30);
    // A new title reaches the listeners that come after it, in the stream's header.
    const QString Title = QStringLiteral("Caf\u00e9 Hour");
    SetCastTitle(Title, nullptr);
    QByteArray Tag;
    EXPECT_TRUE(vctest::waitUntil([&] {
        Tag.clear();
        vctest::runProgram("ffprobe", {"-v", "error", "-show_entries", "format_tags=title", "-of", "default=nw=1:nk=1", Url},
                           &Tag, 30000);
        return QString::fromUtf8(Tag).trimmed() == Title;
    }, 15000)) << Tag.constData() << LogLines().join('\n').toStdString();
    B.StopBroadcastOutput(0);
    TBroadcaster::WaitBroadcastStopThreads(15000);
    EXPECT_NE(vctest::runProgram("curl", {"-s", "-m", "3", "-o", "/dev/null", Url}, nullptr, 10000), 0);
}

TEST_F(Broadcast, SourceIsTheMainMixAndAnUnknownChoiceKeepsIt)
{
    TAudio A(nullptr, [](const QString &) {});
    A.InitInputs();
    A.InitMixer();
    int Chosen = 0;
    B.SetAudio(&A, [&] { return Chosen; });
    B.UpdateEncoderSource();
    EXPECT_EQ(B.BroadcastSource(), A.MainMixer());
    Chosen = 7; // not a source: the main mix stays
    B.UpdateEncoderSource();
    EXPECT_EQ(B.BroadcastSource(), A.MainMixer());
    B.RemoveBroadcastSourceDSP();
}

TEST_F(Broadcast, TlsFilesGiveHttpsFlac)
{
    if (!vctest::haveProgram("openssl") || !vctest::haveProgram("curl"))
        GTEST_SKIP() << "openssl or curl missing";
    ASSERT_EQ(vctest::runProgram("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                                             "-days", "2", "-keyout", Dir.filePath("server_key.pem"), "-out",
                                             Dir.filePath("server_cert.pem")}),
              0);
    B.SetupInternalServerTLS();
    ASSERT_TRUE(B.InternalServerTLS());
    Mix M;
    B.SetBroadcastSource(M.Chan, 0);
    const int Port = FreePort();
    auto *O = Add(QStringLiteral("[IA]:%1").arg(Port), 4);
    O->iSampleRate = 48000;
    B.StartBroadcastOutput(0);
    ASSERT_TRUE(vctest::waitUntil([&] { return NoticeList() == QStringList{"0:0"}; }, 20000))
        << LogLines().join('\n').toStdString();
    const QString Url = QStringLiteral("https://127.0.0.1:%1/").arg(Port);
    vctest::runProgram("curl", {"-sk", "-m", "3", "-o", Dir.filePath("head.ogg"), Url}, nullptr, 10000);
    QByteArray Out;
    vctest::runProgram("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels", "-of",
                                   "csv=p=0", Dir.filePath("head.ogg")},
                       &Out, 30000);
    EXPECT_EQ(QString::fromUtf8(Out).trimmed(), "flac,48000,2");
    // Plain http on the same port is no stream.
    Out.clear();
    vctest::runProgram("curl", {"-s", "-m", "3", "-o", "/dev/null", "-w", "%{http_code}",
                                QStringLiteral("http://127.0.0.1:%1/").arg(Port)},
                       &Out, 10000);
    EXPECT_NE(Out, "200");
}

TEST_F(Broadcast, DroppedServerRetriesQuicklyThenAfterReconnectMSWhileTheOwnServerGoesOn)
{
    if (!vctest::IcecastServer::available() || !vctest::haveProgram("lame") || !vctest::haveProgram("oggenc"))
        GTEST_SKIP() << "icecast2, lame or oggenc missing";
    std::unique_ptr<vctest::IcecastServer> Ice = std::make_unique<vctest::IcecastServer>();
    std::string Why;
    ASSERT_TRUE(Ice->start({}, &Why)) << Why;
    Mix M;
    B.SetBroadcastSource(M.Chan, 0);
    auto *Mp3 = Add(QStringLiteral("127.0.0.1:%1/vc").arg(Ice->port()), 0);
    Mp3->sPassword = QStringLiteral("srcpw");
    Mp3->ReconnectMS = 3000;
    const int Port = FreePort();
    Add(QStringLiteral("[IA]:%1").arg(Port), 1);
    B.StartBroadcastOutput(0);
    B.StartBroadcastOutput(1);
    ASSERT_TRUE(vctest::waitUntil([&] { return NoticeList().size() == 2; }, 20000));
    const QString ID = Mp3->EncoderID;

    Ice->stop();
    ASSERT_TRUE(vctest::waitUntil([&] { return B.ReconnectTimerInterval(ID) == 1000; }, 20000))
        << LogLines().join('\n').toStdString();
    EXPECT_TRUE(LogLines().contains("Server connection closed (output 1) Restarting..."))
        << LogLines().join('\n').toStdString();
    // The quick retry fails too: the next one waits ReconnectMS.
    ASSERT_TRUE(vctest::waitUntil([&] { return B.ReconnectTimerInterval(ID) == 3000; }, 20000))
        << LogLines().join('\n').toStdString();
    // The own server's listener hears the tone throughout.
    const QString OwnUrl = QStringLiteral("http://127.0.0.1:%1/").arg(Port);
    EXPECT_NEAR(ToneHz(Listen(OwnUrl, 2), 44100), 1000, 30);

    // The server back (on a port of its own): the next retry streams again.
    Ice = std::make_unique<vctest::IcecastServer>();
    ASSERT_TRUE(Ice->start({}, &Why)) << Why;
    {
        TBroadcastLock L;
        Mp3->sServer = QStringLiteral("127.0.0.1:%1/vc").arg(Ice->port());
    }
    ASSERT_TRUE(vctest::waitUntil([&] { return NoticeList().endsWith("0:0") && NoticeList().size() >= 4; }, 30000))
        << NoticeList().join(' ').toStdString();
    EXPECT_EQ(Probe(QString::fromUtf8(Ice->url("/vc"))), "mp3,44100,2");
    for (const QString &L : LogLines())
        EXPECT_FALSE(L.contains("srcpw")) << L.toStdString();
}

TEST_F(Broadcast, AThreadHoldingTheLockDoesNotHoldUpTheMix)
{
    if (!vctest::haveProgram("oggenc"))
        GTEST_SKIP() << "oggenc missing";
    // A source pulled here, by hand.
    Tone T;
    const DWORD Src = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, ToneProc, &T);
    B.SetBroadcastSource(Src, 0);
    Add(QStringLiteral("[IL]:%1").arg(FreePort()), 1);
    B.StartBroadcastOutput(0);
    ASSERT_TRUE(vctest::waitUntil([&] { return NoticeList() == QStringList{"0:0"}; }, 20000));
    std::atomic<bool> Held{false}, Release{false};
    std::thread Holder([&] {
        TBroadcastLock L;
        Held = true;
        while (!Release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!Held.load())
        std::this_thread::yield();
    // Pulled on a thread of its own, so that a hang shows as a failure, not a stuck run.
    std::atomic<int> Blocks{0};
    std::thread Puller([&] {
        std::vector<float> Buf(2 * 1024);
        for (int i = 0; i < 20; i++) {
            BASS_ChannelGetData(Src, Buf.data(), DWORD(Buf.size() * 4));
            Blocks++;
        }
    });
    const bool Done = vctest::waitUntil([&] { return Blocks.load() == 20; }, 10000);
    Release = true;
    Holder.join();
    Puller.join();
    EXPECT_TRUE(Done);
    B.Shutdown();
    BASS_StreamFree(Src);
}


// ---- feeding, intro, titles ------------------------------------------------------------

// Seconds queued for an output's feeder (the copy of the source not yet taken).
double QueuedSeconds(TBroadcastSettings &S, int Index)
{
    TBroadcastLock L;
    const DWORD Split = S.BOutputs->Items(Index)->SplitChan;
    const DWORD Bytes = BASS_ChannelGetData(Split, nullptr, BASS_DATA_AVAILABLE);
    return Bytes == DWORD(-1) ? -1 : BASS_ChannelBytes2Seconds(Split, Bytes);
}

// Reads seconds of a hand-pulled source on a thread of its own; false when it did not
// finish within the watchdog bound (the source must never wait for an output).
bool PullSource(DWORD Src, double Seconds)
{
    std::atomic<bool> Done{false};
    std::thread T([&] {
        std::vector<float> Buf(2 * 4410);
        for (int i = 0; i < int(Seconds * 10); i++)
            BASS_ChannelGetData(Src, Buf.data(), DWORD(Buf.size() * 4));
        Done = true;
    });
    const bool Ok = vctest::waitUntil([&] { return Done.load(); }, 60000);
    T.join();
    return Ok;
}

// The encoder program's own process: SIGSTOP holds it, SIGCONT (also on the way out) lets it go.
struct HeldProcess
{
    qint64 Pid = 0;
    void Hold() { ::kill(pid_t(Pid), SIGSTOP); }
    void Release() { ::kill(pid_t(Pid), SIGCONT); }
    ~HeldProcess()
    {
        if (Pid > 0)
            Release();
    }
};

TEST_F(Broadcast, StalledEncoderHoldsOnlyItsOwnFeederAndItsBacklogIsCutWhenItMovesAgain)
{
    // The library's feeder read waits while the encoder's queue is full, so the backlog
    // rule cannot run during a stall: the output's copy of the source grows instead. Once
    // the encoder takes data again, the next pass finds more than 30 s queued and drops
    // 20 s with one log line. The other output is not touched.
    Tone T;
    const DWORD Src = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, ToneProc, &T);
    B.SetBroadcastSource(Src, 0);
    const QString PidFile = Dir.filePath("encoder.pid");
    auto *Held = S.CustomEncoders->Add();
    Held->CommandLine = "sh -c " + QuoteCommandLineArg("echo $$ > " + QuoteCommandLineArg(PidFile) + "; exec cat");
    Held->ContentType = QStringLiteral("audio/x-raw");
    auto *Plain = S.CustomEncoders->Add();
    Plain->CommandLine = QStringLiteral("cat");
    Plain->ContentType = QStringLiteral("audio/x-raw");
    Add(QStringLiteral("[IL]:%1").arg(FreePort()), 7);
    Add(QStringLiteral("[IL]:%1").arg(FreePort()), 8);
    B.StartBroadcastOutput(0);
    B.StartBroadcastOutput(1);
    ASSERT_TRUE(vctest::waitUntil([&] { return NoticeList().size() == 2; }, 20000)) << LogLines().join('\n').toStdString();
    ASSERT_TRUE(vctest::waitUntil([&] { return !vctest::readFile(PidFile).trimmed().isEmpty(); }, 10000));
    HeldProcess P;
    P.Pid = vctest::readFile(PidFile).trimmed().toLongLong();
    ASSERT_GT(P.Pid, 0);
    P.Hold();

    const QString Slow1 = QStringLiteral("Sending data to a server is slow. Please check network upload speed (Output 1)");
    const QString Slow2 = QStringLiteral("Sending data to a server is slow. Please check network upload speed (Output 2)");
    // 45 s of playout, a second at a time as a device pulls it: the other output keeps up
    // (one burst of 45 s could leave it behind on a loaded machine, and rightly slow).
    for (int i = 0; i < 45; ++i) {
        ASSERT_TRUE(PullSource(Src, 1));
        // (a feeder takes a bounded burst per new block: new blocks wake it)
        ASSERT_TRUE(vctest::waitUntil([&] { return QueuedSeconds(S, 1) < 1.0 || !PullSource(Src, 0.1); }, 20000))
            << QueuedSeconds(S, 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(LogLines().contains(Slow1)) << "the rule ran while the feeder was held";
    EXPECT_GT(QueuedSeconds(S, 0), 40.0);
    // The other output's feeder takes its copy all along.
    EXPECT_TRUE(vctest::waitUntil([&] {
        PullSource(Src, 0.1);
        return QueuedSeconds(S, 1) < 1.0;
    }, 20000)) << QueuedSeconds(S, 1);

    P.Release();
    // Each new block wakes the feeders.
    ASSERT_TRUE(vctest::waitUntil([&] {
        PullSource(Src, 0.1);
        return LogLines().contains(Slow1);
    }, 30000)) << LogLines().join('\n').toStdString();
    EXPECT_LT(QueuedSeconds(S, 0), 30.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    PullSource(Src, 0.3);
    EXPECT_EQ(LogLines().count(Slow1), 1);
    EXPECT_FALSE(LogLines().contains(Slow2));
    {
        TBroadcastLock L;
        EXPECT_EQ(BASS_Encode_IsActive(DWORD(S.BOutputs->Items(1)->hEncoder)), DWORD(BASS_ACTIVE_PLAYING));
        EXPECT_EQ(BASS_Encode_IsActive(DWORD(S.BOutputs->Items(0)->hEncoder)), DWORD(BASS_ACTIVE_PLAYING));
    }
    B.Shutdown();
    BASS_StreamFree(Src);
}

// Amplitude of a frequency in a stretch of mono s16 samples.
double Level(const QByteArray &Pcm, double From, double Seconds, double Freq)
{
    const auto *P = reinterpret_cast<const int16_t *>(Pcm.constData());
    const int N = int(Pcm.size() / 2);
    const int A = int(From * 44100), Len = int(Seconds * 44100);
    if (A < 0 || A + Len > N)
        return -1;
    const double W = 2 * M_PI * Freq / 44100, K = 2 * std::cos(W);
    double S1 = 0, S2 = 0;
    for (int i = A; i < A + Len; i++) {
        const double S0 = P[i] / 32768.0 + K * S1 - S2;
        S2 = S1;
        S1 = S0;
    }
    return 2 * std::sqrt(std::max(0.0, S1 * S1 + S2 * S2 - K * S1 * S2)) / Len;
}

TEST_F(Broadcast, IntroPlaysFirstThenTheSourceFadesInOverASecond)
{
    if (!vctest::haveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    // One second of 440 Hz as the intro; the source is the 1 kHz tone.
    const QString Intro = Dir.filePath("intro.wav");
    ASSERT_EQ(vctest::runProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=1:sample_rate=44100", "-ac",
                                            "2", "-y", Intro}),
              0);
    S.PlayIntro = true;
    S.IntroFile = Intro;
    Tone T;
    const DWORD Src = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, ToneProc, &T);
    B.SetBroadcastSource(Src, 0);
    // The encoder program keeps what it is given: 16-bit stereo samples.
    const QString Raw = Dir.filePath("out.raw");
    auto *E = S.CustomEncoders->Add();
    E->CommandLine = "sh -c " + QuoteCommandLineArg("exec cat > " + QuoteCommandLineArg(Raw));
    E->ContentType = QStringLiteral("audio/x-raw");
    Add(QStringLiteral("[IL]:%1").arg(FreePort()), 7);
    B.StartBroadcastOutput(0);
    ASSERT_TRUE(vctest::waitUntil([&] { return NoticeList() == QStringList{"0:0"}; }, 20000))
        << LogLines().join('\n').toStdString();
    // Four seconds of source; the output hears the intro, then the source from its start.
    for (int i = 0; i < 40; i++) {
        ASSERT_TRUE(PullSource(Src, 0.1));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(vctest::waitUntil([&] { return vctest::readFile(Raw).size() >= 4 * 44100 * 3; }, 20000))
        << vctest::readFile(Raw).size();
    B.Shutdown();
    BASS_StreamFree(Src);
    // The left channel as mono.
    const QByteArray Stereo = vctest::readFile(Raw);
    QByteArray Mono;
    for (qsizetype i = 0; i + 4 <= Stereo.size(); i += 4)
        Mono.append(Stereo.constData() + i, 2);
    // The intro alone first.
    const double IntroLevel = Level(Mono, 0.1, 0.8, 440);
    EXPECT_GT(IntroLevel, 0.02);
    EXPECT_LT(Level(Mono, 0.1, 0.8, 1000), 0.1 * IntroLevel);
    // Then the source, rising from nothing to full over one second.
    const double Start = Level(Mono, 1.0, 0.1, 1000), Middle = Level(Mono, 1.45, 0.1, 1000),
                 Full = Level(Mono, 2.2, 0.5, 1000);
    EXPECT_NEAR(Full, 0.5, 0.05);
    EXPECT_LT(Start, 0.1 * Full);
    EXPECT_NEAR(Middle, 0.5 * Full, 0.15 * Full);
    EXPECT_LT(Level(Mono, 1.2, 0.5, 440), 0.1 * IntroLevel);
}

TEST_F(Broadcast, FlacAt48kHzAnnounces1536KbitsAndTitleFailuresAreLogged)
{
    if (!vctest::IcecastServer::available() || !vctest::haveProgram("curl") || !vctest::haveProgram("lame"))
        GTEST_SKIP() << "icecast2, curl or lame missing";
    vctest::IcecastServer Ice;
    ASSERT_NO_FATAL_FAILURE(StartForTwoOfOurs(Ice));
    auto *Flac = AddIcecast(Ice, "/flac", 4);
    Flac->iSampleRate = 48000;
    Flac->iBitrate = 64; // replaced: FLAC's bitrate follows from rate and channels
    AddIcecast(Ice, "/mp3", 0);
    ASSERT_NO_FATAL_FAILURE(StartTwoConnected());
    // The server's view of the FLAC mount: the bitrate it was told.
    QByteArray Status;
    QString FlacBitrate;
    vctest::waitUntil([&] {
        Status.clear();
        vctest::runProgram("curl", {"-s", "-m", "5", QString::fromUtf8(Ice.url("/status-json.xsl"))}, &Status, 10000);
        const QJsonValue Src = QJsonDocument::fromJson(Status).object().value("icestats").toObject().value("source");
        const QJsonArray All = Src.isArray() ? Src.toArray() : QJsonArray{Src};
        for (const QJsonValue &V : All)
            if (V.toObject().value("listenurl").toString().endsWith("/flac"))
                FlacBitrate = V.toObject().value("bitrate").toVariant().toString();
        return !FlacBitrate.isEmpty();
    }, 20000);
    EXPECT_EQ(FlacBitrate, "1536") << Status.toStdString();

    // The server stops answering: the title request fails and says so, once per output.
    const QString Line = QStringLiteral("Warning! Title update failed (Output 2)");
    HeldProcess Server;
    Server.Pid = Ice.serverPid();
    Server.Hold();
    SetCastTitle(QStringLiteral("Held title"), nullptr);
    ASSERT_TRUE(vctest::waitUntil([&] {
        for (const QString &L : LogLines())
            if (L.endsWith(Line))
                return true;
        return false;
    }, 30000)) << LogLines().join('\n').toStdString();
    Server.Release();
    for (const QString &L : LogLines()) {
        if (L.endsWith(Line)) {
            EXPECT_TRUE(QRegularExpression("^\\[W\\d+\\] Warning! Title update failed \\(Output 2\\)$").match(L).hasMatch())
                << L.toStdString();
        }
    }
    StopTitleUpdateThread();
}


TEST_F(Broadcast, Shoutcast2OutputGetsItsTitleAndItsOwnCopyOfThePicture)
{
    if (!vctest::haveProgram("lame"))
        GTEST_SKIP() << "lame missing";
    vctest::Receiver Rx;
    Rx.user = "dj";
    Rx.password = "pw";
    ASSERT_TRUE(Rx.Start());
    Mix M;
    B.SetBroadcastSource(M.Chan, 0);
    auto *O = Add(QStringLiteral("127.0.0.1:%1,3").arg(Rx.port), 0);
    O->sPassword = QStringLiteral("dj:pw");
    B.StartBroadcastOutput(0);
    ASSERT_TRUE(vctest::waitUntil([&] { return NoticeList() == QStringList{"0:0"}; }, 20000))
        << LogLines().join('\n').toStdString();
    EXPECT_EQ(Rx.loginSid, "3");

    // A photo-like JPEG over 600 KB goes as a 400 x 400 PNG album picture.
    QImage Photo(1600, 1200, QImage::Format_RGB32);
    uint32_t Seed = 12345;
    for (int y = 0; y < Photo.height(); y++)
        for (int x = 0; x < Photo.width(); x++) {
            Seed = Seed * 1103515245u + 12345u;
            Photo.setPixel(x, y, qRgb(int(Seed >> 24), int(Seed >> 16) & 255, (x + y) & 255));
        }
    QByteArray Jpeg;
    QBuffer Buf(&Jpeg);
    Buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(Photo.save(&Buf, "JPG", 95));
    ASSERT_GT(Jpeg.size(), 600 * 1024);
    auto Packages = [&](uint16_t Type) {
        std::lock_guard G(Rx.lock);
        std::vector<std::string> Out;
        for (const vctest::MetaPackage &P : Rx.meta)
            if (P.type == Type)
                Out.push_back(P.Whole());
        return Out;
    };
    SetBroadcastArtwork(Jpeg);
    SetCastTitle(QStringLiteral("First \u00e9"), nullptr);
    ASSERT_TRUE(vctest::waitUntil([&] { return !Packages(0x4101).empty() && !Packages(0x3902).empty(); }, 20000))
        << LogLines().join('\n').toStdString();
    EXPECT_NE(Packages(0x3902).front().find("<TIT2>First \xC3\xA9</TIT2>"), std::string::npos);
    const std::string Png = Packages(0x4101).front();
    const QImage Sent = QImage::fromData(QByteArray(Png.data(), qsizetype(Png.size())), "PNG");
    EXPECT_EQ(Sent.size(), QSize(400, 400));

    // 20 MB: an empty picture clears the server's.
    QByteArray Huge(20 * 1024 * 1024, '\x01');
    Huge.replace(0, 3, QByteArray("\xFF\xD8\xFF", 3));
    SetBroadcastArtwork(Huge);
    SetCastTitle(QStringLiteral("Second"), nullptr);
    ASSERT_TRUE(vctest::waitUntil([&] { return Packages(0x4101).size() == 2; }, 20000));
    EXPECT_EQ(Packages(0x4101).back(), "");
    // The stream itself comes in data frames alongside.
    EXPECT_TRUE(vctest::waitUntil([&] {
        std::lock_guard G(Rx.lock);
        return !Rx.data.empty();
    }, 20000));
    {
        std::lock_guard G(Rx.lock);
        EXPECT_EQ(Rx.framingError, "");
    }
    StopTitleUpdateThread();
}

} // namespace
